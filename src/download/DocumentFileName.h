#pragma once

#include <QString>

// The systematic name under which the bulk run stores a document: built from the server's file name
// and the list row the run is working on.

// The fields of the list row that a stored document is named after.
struct DocumentRowFields
{
    QString AdSoyadUnvan;
    QString Donemi;
    QString VergiNo;
};

// The pieces of the name, each as the naming rule derives it.
struct DocumentNamePieces
{
    QString A; // first "_" piece of the server's name
    QString B; // third "_" piece
    QString K; // document kind: "Beyanname" or "Tahakkuk" for the portal's names
    QString E; // extension
    QString P; // period with "_" for "-" and "/"
    QString Y; // year, the second "_" piece of P
    QString N; // taxpayer name filtered and cut to 15 characters
    QString V; // tax number
};

DocumentNamePieces BuildDocumentNamePieces(const QString& serverFileName, const DocumentRowFields& row);

// B_P_N_V_A_K.E
QString BuildDocumentFileName(const DocumentNamePieces& pieces);

// The path bulk mode stores to: the storage folder text (which may hold "$YIL") followed by the file
// name, with the path replacements applied. Whatever the server and the row contain, the result
// names one file directly inside the folder (inside its year folder when the folder holds "$YIL").
QString BuildBulkFilePath(const QString& storageFolder, const QString& serverFileName, const DocumentRowFields& row);
