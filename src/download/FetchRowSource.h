#pragma once

#include "DeclarationRow.h"

#include <QString>
#include <optional>

// Where a document fetch learns what it needs of the main window: the list row that a stored
// document is named after and the storage folder text.
class FetchRowSource
{
public:
    virtual ~FetchRowSource() = default;

    // The first selected row of the declaration list, scrolled fully into view; none when no row is
    // selected.
    virtual std::optional<DeclarationRow> currentRow() = 0;

    // The storage folder text: ends with a separator and may hold the placeholder "$YIL".
    virtual QString storageFolder() const = 0;

    // How messages name the row a document belongs to: " (Sıra No 07, NAME)"; empty without a row.
    static QString label(const std::optional<DeclarationRow>& row)
    {
        if (!row)
            return QString();
        return QStringLiteral(" (Sıra No ") + row->SiraNo + QStringLiteral(", ") + row->AdSoyadUnvan + QLatin1Char(')');
    }
};
