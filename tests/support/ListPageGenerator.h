#pragma once

#include <QString>
#include <QStringList>

// Declaration list pages as the browser serialises them, in the list or the archive layout, for the
// list tests and the parser benchmark.
struct ListPageOptions
{
    bool archive = false;
    int rows = 100;
    int pageSize = 25;
    // Every n-th row (n > 0) has the status "Iptal" instead of "Onaylandı".
    int cancelledEvery = 0;
    // Irregular pages: identifiers that are prefixes of one another, repeated on later pages,
    // listed in the script table without a row, cells missing or empty, status spellings, marker
    // case, rows without their end, names with character references. The seed picks the irregularities.
    bool irregular = false;
    quint32 seed = 1;
    bool counter = true;
};

// One whole document per result page, each with its page counter "first - last / total".
QStringList GenerateListPages(const ListPageOptions& options);

// The counter cell the pages carry, as the load reads it.
QString PageCounter(int first, int last, int total);
