#pragma once

#include <QStringList>

// ListView_BeyannameListesi: column 0 holds the caption SiraNo, columns 1 to 8 the sub-items BIndir
// to VergiDairesi; the row identifier has no column and rides along as Qt::UserRole data of column 0.
enum ListColumn
{
    ColSiraNo,
    ColBIndir,
    ColTIndir,
    ColAdSoyadUnvan,
    ColDurumu,
    ColTuru,
    ColDonemi,
    ColVergiNo,
    ColVergiDairesi,
    ListColumnCount
};

// The column captions, exactly as the list shows them (with their own spaces).
QStringList ListColumnCaptions();
