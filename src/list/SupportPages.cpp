#include "SupportPages.h"

#include "ExLib.h"
#include "PrivateFiles.h"
#include "WriteFailure.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <utility>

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

const QStringList kSetKinds = {u"liste"_s, u"belge"_s};

// A second set within the same second, of either kind, gets a number of its own, so that the names
// tell the sets' order.
QString newFolderName(const QString& parent, const QString& kind, const QDateTime& at)
{
    const QString stamp = at.toString(u"yyyyMMdd-HHmmss"_s);
    QString suffix;
    const auto taken = [&] {
        return std::any_of(kSetKinds.cbegin(), kSetKinds.cend(), [&](const QString& each) {
            return QFileInfo::exists(parent + each + u'-' + stamp + suffix);
        });
    };
    for (int n = 2; taken(); ++n)
        suffix = u'-' + QString::number(n);
    return parent + kind + u'-' + stamp + suffix;
}

// The time a set's folder name tells, with its number within the second, so that names sort by
// age whatever their kind; empty for a folder that is no set of ours.
QString ageKey(const QString& name)
{
    static const QRegularExpression setName(u"^(?:"_s + kSetKinds.join(u'|') + u")-(\\d{8}-\\d{6})(?:-(\\d{1,6}))?$"_s);
    const QRegularExpressionMatch match = setName.match(name);
    if (!match.hasMatch())
        return QString();
    return match.captured(1) + match.captured(2).rightJustified(6, u'0');
}

// Leaves the newest `kept` sets under the parent folder, other folders untouched.
void dropOldSets(const QString& parent, int kept)
{
    QList<QPair<QString, QString>> sets; // age key, name
    for (const QString& name : QDir(parent).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString key = ageKey(name);
        if (!key.isEmpty())
            sets.append({key, name});
    }
    std::sort(sets.begin(), sets.end());
    for (qsizetype i = 0; i + kept < sets.size(); ++i)
        QDir(parent + sets.at(i).second).removeRecursively();
}

} // namespace

SupportPages::Saved SupportPages::makeSet(const QString& dataFolder, const QString& kind, const QDateTime& at)
{
    Saved saved;
    const QString parent = dataFolder + u"Destek/"_s;
    if (!PrivateFiles::makeFolder(parent)) {
        saved.error = u"Klasör oluşturulamadı: "_s + QDir::toNativeSeparators(parent);
        return saved;
    }
    dropOldSets(parent, kNewestKept - 1);
    const QString folder = newFolderName(parent, kind, at);
    if (!PrivateFiles::makeFolder(folder)) {
        saved.error = u"Klasör oluşturulamadı: "_s + QDir::toNativeSeparators(folder);
        return saved;
    }
    saved.folder = folder;
    return saved;
}

SupportPages::Saved SupportPages::save(const QString& dataFolder, const QList<QStringView>& resultPages,
                                       const QString& endingPage, const QDateTime& at)
{
    Saved saved = makeSet(dataFolder, u"liste"_s, at);
    if (saved.folder.isEmpty())
        return saved;
    const QString folder = std::exchange(saved.folder, QString());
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

SupportPages::Saved SupportPages::saveAnswer(const QString& dataFolder, const QString& page, const QDateTime& at)
{
    Saved saved = makeSet(dataFolder, u"belge"_s, at);
    if (saved.folder.isEmpty())
        return saved;
    const QString folder = std::exchange(saved.folder, QString());
    if (writePrivateFile(folder + u"/cevap.html"_s, page, saved.error))
        saved.folder = QDir::toNativeSeparators(folder);
    return saved;
}
