// The list page reading of both layouts: markup index, row identifiers, rows, and a few keys taken
// from the page itself, as a load reads an accumulated text; the values cut out carry character
// references to decode.

#include "DeclarationRows.h"
#include "FuzzInput.h"
#include "HtmlReferences.h"
#include "ListMarkup.h"
#include "ListParser.h"
#include "RowIds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = FuzzText(data, size);
    // A reference is never shorter than what it stands for: decoding never lengthens a text.
    FUZZ_ASSERT(DecodeHtmlReferences(text).size() <= text.size(), "decoding lengthened a text");
    for (const ListPageKind kind : {ListPageKind::DeclarationList, ListPageKind::ArchiveList}) {
        const ListMarkup markup(kind, text);
        const QStringList ids = CollectRowIds(kind, text, markup);
        BuildDeclarationRows(kind, text, ids, markup);
        // Keys that are not identifiers of the page: pieces of the text of every length.
        ListParser parser(kind, text, markup);
        RowCells cells;
        for (qsizetype length = 0; length <= qMin<qsizetype>(text.size(), 24); length += 3)
            parser.parseRow(text.left(length), cells);
    }
    return 0;
}
