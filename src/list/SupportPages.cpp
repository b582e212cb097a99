#include "SupportPages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace {

constexpr QFile::Permissions kPrivateFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions kPrivateFile = QFile::ReadOwner | QFile::WriteOwner;

bool makePrivateFolder(const QString& path)
{
    return (QDir(path).exists() || QDir().mkdir(path)) && QFile::setPermissions(path, kPrivateFolder);
}

bool writePrivateFile(const QString& path, QStringView text, QString& error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit() ||
        !QFile::setPermissions(path, kPrivateFile)) {
        error = file.errorString();
        return false;
    }
    return true;
}

// A second incomplete load within the same second gets a folder of its own.
QString newFolderName(const QString& parent, const QDateTime& at)
{
    const QString base = parent + u"liste-"_s + at.toString(u"yyyyMMdd-HHmmss"_s);
    QString name = base;
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = base + u'-' + QString::number(n);
    return name;
}

} // namespace

SupportPages::Saved SupportPages::save(const QString& dataFolder, const QList<QStringView>& resultPages,
                                       const QString& endingPage, const QDateTime& at)
{
    Saved saved;
    const QString parent = dataFolder + u"Destek/"_s;
    if (!QDir().mkpath(parent) || !makePrivateFolder(parent)) {
        saved.error = u"Klasör oluşturulamadı: "_s + QDir::toNativeSeparators(parent);
        return saved;
    }
    const QString folder = newFolderName(parent, at);
    if (!QDir().mkdir(folder) || !makePrivateFolder(folder)) {
        saved.error = u"Klasör oluşturulamadı: "_s + QDir::toNativeSeparators(folder);
        return saved;
    }
    for (qsizetype i = 0; i < resultPages.size(); ++i) {
        const QString name = u"/sayfa-%1.html"_s.arg(i + 1, 3, 10, QLatin1Char('0'));
        if (!writePrivateFile(folder + name, resultPages.at(i), saved.error))
            return saved;
    }
    if (!endingPage.isNull() && !writePrivateFile(folder + u"/bitiren-sayfa.html"_s, endingPage, saved.error))
        return saved;
    saved.folder = QDir::toNativeSeparators(folder);
    return saved;
}
