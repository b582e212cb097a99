#include "DocumentStore.h"

#include "DocumentFileName.h"
#include "ExLib.h"
#include "FetchRowSource.h"
#include "Pacing.h"
#include "ProcessHelpers.h"
#include "ProgramFileTypes.h"
#include "WriteFailure.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

DocumentRowFields fieldsOf(const DeclarationRow& row)
{
    // The order must follow the members of DocumentRowFields: all three are strings, so a swap
    // would compile and misname the files.
    return {row.AdSoyadUnvan, row.Donemi, row.VergiNo};
}

// "." and ".." name folders, not files.
bool isUsableFileName(const QString& name)
{
    // The number of dots equals the length for ".", ".." and "...", which are refused; "a.pdf" has
    // 1 dot in 5 characters and passes.
    return !name.isEmpty() && name.count(u'.') != name.size();
}

// A document the storage folder refused: told, and the run stops after it.
DocumentOutcome cannotWrite(const QString& message, const QString& folder, const QString& reason)
{
    DocumentOutcome outcome = DocumentOutcome::failedWith(message);
    outcome.stop = DocumentOutcome::RunStop::Disk;
    outcome.unwritableFolder = QDir::toNativeSeparators(folder);
    outcome.writeReason = reason;
    return outcome;
}

} // namespace

DocumentStore::DocumentStore(FetchRowSource& rows, const Pacing& pacing, Opener opener)
    : m_rows(rows), m_pacing(pacing), m_tempFolder(GetTempFolder()), m_opener(std::move(opener))
{
}

std::optional<DocumentOutcome> DocumentStore::storeBulk(const QString& serverFileName, const QByteArray& body)
{
    const std::optional<DeclarationRow> row = m_rows.currentRow();
    if (!row)
        return DocumentOutcome::failedWith(u"Belge kaydedilmedi: listede seçili satır yok."_s);
    const QString label = FetchRowSource::label(row);
    const QString path = BuildBulkFilePath(m_rows.storageFolder(), serverFileName, fieldsOf(*row));
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        const QString reason = WriteFailure::diagnose(folder, body.size(), {}).reason();
        return cannotWrite(u"Belge kaydedilemedi"_s + label + u": klasör oluşturulamadı.\r\r"_s +
                               QDir::toNativeSeparators(folder) + u"\r\r"_s + reason,
                           folder, reason);
    }
    SystemError error;
    if (!WriteFileWhole(path, body, FileRights::Usual, &error)) {
        const WriteFailure failure = WriteFailure::diagnose(folder, body.size(), error);
        const QString message = u"Belge kaydedilemedi"_s + label + u": dosya yazılamadı.\r\r"_s +
                                QDir::toNativeSeparators(path) + u"\r\r"_s +
                                DocumentOutcome::sentence(failure.reason());
        // A file of that name held open by another program (a PDF reader on Windows) fails this
        // document alone: the disk still takes the others.
        if (failure.cause() == WriteFailure::Cause::InUse)
            return DocumentOutcome::failedWith(message);
        return cannotWrite(message, folder, failure.reason());
    }
    WaitWithMessages(m_pacing.storedFileCheck);
    if (!QFile::exists(path))
        return std::nullopt;
    DocumentOutcome stored;
    stored.storedPath = path;
    stored.size = body.size();
    stored.sha256 = QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
    return stored;
}

DocumentOutcome DocumentStore::storeSingle(const QString& serverFileName, const QByteArray& body)
{
    const QString path = m_tempFolder + serverFileName;
    if (!isUsableFileName(serverFileName))
        return DocumentOutcome::failedWith(u"Belge kaydedilemedi: dosya yazılamadı.\r\r"_s +
                                           QDir::toNativeSeparators(path) + u"\r\rGeçersiz dosya adı."_s);
    // The temporary folder is shared by every user of the machine outside Windows: a tax document
    // opened from the page is readable by its user alone.
    SystemError error;
    if (!WriteFileWhole(path, body, FileRights::OwnerOnly, &error))
        return DocumentOutcome::failedWith(
            u"Belge kaydedilemedi: dosya yazılamadı.\r\r"_s + QDir::toNativeSeparators(path) + u"\r\r"_s +
            DocumentOutcome::sentence(WriteFailure::diagnose(m_tempFolder, body.size(), error).reason()));
    WaitWithMessages(m_pacing.openSingleDocument);
    if (QFile::exists(path) && !IsProgramOrScriptFile(serverFileName))
        m_opener(path);
    return {};
}
