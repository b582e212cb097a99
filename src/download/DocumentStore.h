#pragma once

#include "DocumentOutcome.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

class FetchRowSource;
struct Pacing;

// Stores a document the portal gave: during a bulk run under its systematic name in the storage
// folder, written whole or not at all; otherwise under the server's own name in the temporary folder,
// for its user alone, and handed to the desktop unless it is a program or script. Why a file could
// not be written is told in the user's words.
class DocumentStore
{
public:
    // Hands a stored document to the desktop for showing.
    using Opener = std::function<void(const QString& path)>;

    DocumentStore(FetchRowSource& rows, const Pacing& pacing, Opener opener);

    // The folder single mode stores into, ending with a separator (default: the temporary folder).
    void setTempFolder(const QString& folder) { m_tempFolder = folder; }
    void setOpener(Opener opener) { m_opener = std::move(opener); }

    // Bulk mode, for the row in progress. The outcome holds the stored file, or the message of the
    // failure (RunStop::Disk when the storage folder refuses); nothing when the file was gone right
    // after it was written, so that the document is fetched again.
    std::optional<DocumentOutcome> storeBulk(const QString& serverFileName, const QByteArray& body);
    // Single mode; the outcome holds the message of a failure, else nothing.
    DocumentOutcome storeSingle(const QString& serverFileName, const QByteArray& body);

private:
    FetchRowSource& m_rows;
    const Pacing& m_pacing;
    QString m_tempFolder;
    Opener m_opener;
};
