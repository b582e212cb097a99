#include "FileReplacement.h"

#include "AppError.h"
#include "WriteFailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kCopyPiece = 1 << 16;

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Keeps the last item of each target, in the order of their first appearance.
QList<FileReplacement::Item> lastPerTarget(const QList<FileReplacement::Item>& items)
{
    QList<FileReplacement::Item> kept;
    for (const FileReplacement::Item& item : items) {
        const auto same = std::find_if(kept.begin(), kept.end(),
                                       [&](const FileReplacement::Item& k) { return k.target == item.target; });
        if (same == kept.end())
            kept.append(item);
        else
            *same = item;
    }
    return kept;
}

// The folders that must be made for this folder to exist, the outermost first.
QStringList missingFolders(const QString& folder)
{
    QStringList missing;
    for (QString at = QDir::cleanPath(folder); !QFileInfo::exists(at); at = QFileInfo(at).path()) {
        missing.prepend(at);
        if (QFileInfo(at).path() == at)
            break;
    }
    return missing;
}

// Writes the source completely under the new file's name; a replaced program must stay runnable, so
// the new file takes the old one's permissions. The folders it makes join `madeFolders`.
void writeNewFile(const FileReplacement::Item& item, QStringList& madeFolders)
{
    const QString name = FileReplacement::newFileName(item.target);
    const auto fail = [&](const QString& reason) {
        throw AppError(u"Yeni dosya hazırlanamadı: \"%1\" (%2)"_s.arg(shown(item.target), reason));
    };
    if (QFileInfo(item.target).isDir())
        fail(u"hedef bir klasör"_s);
    const QString folder = QFileInfo(item.target).absolutePath();
    const QStringList missing = missingFolders(folder);
    if (!QDir().mkpath(folder))
        fail(u"klasör oluşturulamadı"_s);
    madeFolders += missing;
    QFile source(item.source);
    if (!source.open(QIODevice::ReadOnly))
        fail(source.errorString());
    // Straight after the failing call, before anything else sets another error code.
    const auto failWriting = [&](const QString& systemText) {
        fail(WriteFailure::diagnose(folder, source.size(), SystemError::last(systemText)).reason());
    };
    // Unbuffered, so that a disk that runs full fails the write itself rather than a last flush
    // whose failure Qt 6.4's QSaveFile would commit regardless.
    QSaveFile out(name);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        failWriting(out.errorString());
    for (QByteArray piece = source.read(kCopyPiece); !piece.isEmpty(); piece = source.read(kCopyPiece)) {
        if (out.write(piece) != piece.size())
            failWriting(out.errorString());
    }
    if (source.error() != QFile::NoError)
        fail(source.errorString());
    if (!out.commit())
        failWriting(out.errorString());
    if (QFile::exists(item.target))
        QFile::setPermissions(name, QFile::permissions(item.target));
}

// Frees a name this replacement uses (left over from a run that was cut off).
bool freeName(const QString& name)
{
    return !QFileInfo::exists(name) || QFile::remove(name);
}

struct Moved
{
    QString target;
    bool hadOld = false;
};

// Puts the old files of the replaced targets back, the last replaced first; what cannot be put back
// is named in the reason.
QString restore(const QList<Moved>& moved)
{
    QStringList lost;
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
        // The new file goes, whether it was moved in or not.
        const QString old = FileReplacement::oldFileName(it->target);
        if (it->hadOld && !QFileInfo::exists(old)) {
            lost << shown(it->target);
            continue;
        }
        QFile::remove(it->target);
        if (it->hadOld && !QFile::rename(old, it->target))
            lost << shown(it->target);
    }
    return lost.isEmpty() ? u" Kurulumdaki dosyalar eski haline getirildi."_s
                          : u" Eski haline getirilemeyen dosyalar: "_s + lost.join(u", "_s);
}

} // namespace

namespace FileReplacement {

QString newFileName(const QString& target)
{
    return target + u".kandil-new"_s;
}

QString oldFileName(const QString& target)
{
    return target + u".kandil-old"_s;
}

void replaceAll(const QList<Item>& items, const std::function<void()>& beforeMove)
{
    const QList<Item> work = lastPerTarget(items);
    QStringList madeFolders;
    // After a failure: the new files and the folders made for them go.
    const auto removeNewFiles = [&] {
        for (const Item& item : work)
            QFile::remove(newFileName(item.target));
        for (auto folder = madeFolders.crbegin(); folder != madeFolders.crend(); ++folder)
            QDir().rmdir(*folder);
    };
    try {
        for (const Item& item : work)
            writeNewFile(item, madeFolders);
    } catch (const AppError&) {
        removeNewFiles();
        throw;
    }

    QList<Moved> moved;
    for (const Item& item : work) {
        if (beforeMove)
            beforeMove();
        const QString old = oldFileName(item.target);
        const bool hadOld = QFileInfo::exists(item.target);
        QString failure;
        if (hadOld && !freeName(old)) {
            failure = u"eski dosyanın yedeği için \"%1\" boşaltılamadı"_s.arg(shown(old));
        } else if (hadOld && !QFile::rename(item.target, old)) {
            failure = u"eski dosya kenara alınamadı"_s;
        } else {
            moved.append({item.target, hadOld});
            if (!QFile::rename(newFileName(item.target), item.target))
                failure = u"yeni dosya yerine taşınamadı"_s;
        }
        if (!failure.isEmpty()) {
            const QString restored = restore(moved);
            removeNewFiles();
            throw AppError(u"Dosya yerine konamadı: \"%1\" (%2).%3"_s.arg(shown(item.target), failure, restored));
        }
    }
    // Every new file is in place: only now do the old ones go.
    for (const Moved& m : std::as_const(moved)) {
        if (m.hadOld)
            QFile::remove(oldFileName(m.target));
    }
}

} // namespace FileReplacement
