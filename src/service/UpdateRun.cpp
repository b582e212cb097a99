/*
 * Downloads the files named in an update list, checks each one's signature and only then replaces
 * installed files. run splits the list, and fetchAndVerify handles one "address|destination" item
 * at a time, recording its temporary file in m_downloads. A failure in that first pass throws
 * before the installation is touched. The second pass hands the non-empty downloads to
 * FileReplacement in one call. The temporary files are cleaned up after success and failure alike,
 * and the hooks carry progress and pauses to the caller.
 */
#include "UpdateRun.h"

#include "AppError.h"
#include "ExLib.h"
#include "FileReplacement.h"
#include "HttpClient.h"
#include "RemoteCommands.h"
#include "UpdateSignature.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

using namespace Qt::StringLiterals;

namespace {

// A signature is a few dozen bytes; anything much larger is not one.
constexpr qsizetype kMaxSignatureText = 4096;
// The files of an update are the program, its libraries and resources: a few dozen megabytes today.
// The cap leaves room for years of growth while keeping a runaway answer from filling the disk.
constexpr qint64 kMaxUpdateFileBytes = 256 * 1024 * 1024;

// The accept value the updater's client has always sent.
void prepare(HttpClient& client, qint64 maxBodyBytes)
{
    client.setConnectTimeout(30000);
    client.setReadTimeout(30000);
    client.setAccept(u"text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"_s);
    client.setMaxBodyBytes(maxBodyBytes);
}

} // namespace

QStringList UpdateRun::DownloadList(const QString& UpdateInfo)
{
    QString text = UpdateInfo;
    // A semicolon counts as a line break: "a;b" gives two lines, and "a;;b" gives an empty one
    // between them, which run skips.
    text.replace(u';', u'\r');
    QStringList lines;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch != u'\r' && ch != u'\n') {
            current.append(ch);
            continue;
        }
        lines.append(current);
        current.clear();
        // A carriage return and line feed together are one break, so the feed is stepped over.
        if (ch == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
    }
    // Text after the last break is a line only when there is some: "a" followed by a break gives
    // one line, not two.
    if (!current.isEmpty())
        lines.append(current);
    return lines;
}

QString UpdateRun::expandDestination(const QString& destination, const QString& AppPath, const QString& AppExe)
{
    QString expanded = destination;
    expanded.replace(u"%AppDir%"_s, AppPath, Qt::CaseInsensitive);
    expanded.replace(u"%AppExe%"_s, AppExe, Qt::CaseInsensitive);
    // AppPath may end with a backslash and the destination continue with another; collapsing pairs
    // turns "C:\Kandil\\x.dll" into "C:\Kandil\x.dll".
    return expanded.replace(u"\\\\"_s, u"\\"_s);
}

void UpdateRun::run(const QString& UpdateInfo)
{
    const QStringList lines = DownloadList(UpdateInfo);
    try {
        if (!lines.isEmpty()) {
            m_hooks.listStarted(int(lines.size()));
            pause(m_pacing.updaterListRead);
            for (int I = 0; I < lines.size(); ++I) {
                // Reported before the blank test, because listStarted counted blank lines too and
                // the index has to match that count.
                m_hooks.itemStarted(I);
                const QString item = TrimBlanks(lines.at(I));
                if (item.isEmpty())
                    continue;
                pause(m_pacing.updaterItem);
                fetchAndVerify(item);
            }
        }
    } catch (...) {
        // Covers the files already verified as well as the one that failed; the bare throw then
        // passes the same exception on to the caller.
        for (const Download& download : std::as_const(m_downloads))
            QFile::remove(download.temporaryFile);
        throw;
    }
    // Every file is authentic: only now is anything of the installation touched.
    const auto removeDownloads = qScopeGuard([this] {
        // Runs however the rest of run ends, also when replaceAll throws.
        for (const Download& download : std::as_const(m_downloads))
            QFile::remove(download.temporaryFile);
    });
    QList<FileReplacement::Item> items;
    for (const Download& download : std::as_const(m_downloads)) {
        // An empty download replaces nothing.
        if (QFileInfo(download.temporaryFile).size() > 0)
            items.append({download.temporaryFile, download.target});
    }
    FileReplacement::replaceAll(items, [this] { pause(m_pacing.updaterReplaceStep); });
}

void UpdateRun::fetchAndVerify(const QString& item)
{
    const QString address = RemoteCommands::field(item, 0);
    const QString destination =
        expandDestination(RemoteCommands::field(item, 1), m_settings.AppPath, m_settings.AppExe);
    // Without a usable key nothing could be checked, so nothing is downloaded.
    if (const QString problem = UpdateSignature::keyProblem(m_settings.publicKey); !problem.isEmpty())
        throw AppError(problem);
    QString reason;
    // The target is built from this relative path rather than from the list's text, and verify
    // gets the same path, so the place checked is the place written.
    const std::optional<QString> relative =
        UpdateSignature::relativeDestination(m_settings.AppPath, destination, &reason);
    if (!relative)
        throw AppError(reason);

    Download download;
    download.temporaryFile = MakeTempFileName(u".tmp"_s);
    download.target = QDir::toNativeSeparators(m_settings.AppPath + *relative);
    // Listed before the download so that a failure removes its partial file too.
    m_downloads.append(download);
    downloadInto(address, download.temporaryFile);
    const QByteArray signature = fetchSignature(address);
    const QString problem = UpdateSignature::verify(m_settings.publicKey, *relative,
                                                    UpdateSignature::fileDigest(download.temporaryFile), signature);
    if (!problem.isEmpty())
        throw AppError(problem);
}

void UpdateRun::downloadInto(const QString& address, const QString& temporaryFile)
{
    QFile file(temporaryFile);
    // Opened before the request, so an unwritable temporary file fails without a connection.
    if (!file.open(QIODevice::WriteOnly))
        throw AppError(u"\"%1\": %2"_s.arg(temporaryFile, file.errorString()));
    HttpClient Client(m_settings.extraCaFile);
    prepare(Client, kMaxUpdateFileBytes);
    bool begun = false;
    Client.get(address, file, [this, &begun](qint64 received, qint64 announced) {
        // The announced size is known only with the first progress report, so ClientWorkBegin is
        // raised there, once and ahead of the first ClientWork.
        if (!begun) {
            begun = true;
            m_hooks.ClientWorkBegin(announced);
        }
        m_hooks.ClientWork(received);
    });
    // A transfer without a progress report still gets its begin, with -1 for an unknown size, so
    // that the end below is paired.
    if (!begun)
        m_hooks.ClientWorkBegin(-1);
    m_hooks.ClientWorkEnd();
    // Closing flushes buffered data; fetchAndVerify reads the file back for its digest right after
    // this call.
    file.close();
}

QByteArray UpdateRun::fetchSignature(const QString& address)
{
    HttpClient client(m_settings.extraCaFile);
    prepare(client, kMaxSignatureText);
    try {
        // No progress callback is passed, so fetching the signature does not move the download
        // bar.
        return client.get(address + u".sig"_s).body;
    } catch (const AppError& error) {
        throw AppError(u"İmza dosyası alınamadı: "_s + error.text());
    }
}

void UpdateRun::pause(int milliseconds)
{
    // The pause hook may be left unset; the other hooks are called without such a test and have to
    // be set.
    if (m_hooks.pause)
        m_hooks.pause(milliseconds);
}
