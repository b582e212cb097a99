#pragma once

#include "DeclarationRow.h"

#include <QList>
#include <QString>
#include <QStringList>

// The list as tab-separated text that a spreadsheet program reads as a table: every value trimmed
// and followed by a tab, every line ended by CR LF.
void AppendExportLine(QString& text, const QStringList& values);

// Rows that are not (yet) in a list view, under the list's column captions.
QString DeclarationRowsToText(const QList<DeclarationRow>& rows);
