#pragma once

#include <QString>

// One line of the declaration list: the caption and the nine sub-items, in the order in which the
// list view, the export and the download run address them.
struct DeclarationRow
{
    QString SiraNo;
    QString BIndir;
    QString TIndir;
    QString AdSoyadUnvan;
    QString Durumu;
    QString Turu;
    QString Donemi;
    QString VergiNo;
    QString VergiDairesi;
    QString RowId;

    friend bool operator==(const DeclarationRow&, const DeclarationRow&) = default;
};
