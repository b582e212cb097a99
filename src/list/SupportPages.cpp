#include "SupportPages.h"

#include "ExLib.h"
#include "PrivateFiles.h"
#include "WriteFailure.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// As read: the page's text in UTF-8, its lines as they came.
bool writePrivateFile(const QString& path, QStringView text, QString& error)
{
    const QByteArray bytes = text.toUtf8();
    SystemError systemError;
    if (WriteFileWhole(path, bytes, FileRights::OwnerOnly, &systemError))
        return true;
    error = WriteFailure::diagnose(QFileInfo(path).path(), bytes.size(), systemError).reason();
    return false;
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
    if (!PrivateFiles::makeFolder(parent)) {
        saved.error = u"Klasör oluşturulamadı: "_s + QDir::toNativeSeparators(parent);
        return saved;
    }
    const QString folder = newFolderName(parent, at);
    if (!PrivateFiles::makeFolder(folder)) {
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
