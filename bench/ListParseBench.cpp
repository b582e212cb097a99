// Loads generated declaration lists the way the load button does (page walk, row identifiers,
// parsing and the status filter) against a page that answers at once, and compares the time with
// one plain linear search pass over the same accumulated text.

#include "AccumulatedPages.h"
#include "AppState.h"
#include "DeclarationRows.h"
#include "ExLib.h"
#include "ListLoader.h"
#include "ListMarkup.h"
#include "ListPageGenerator.h"
#include "Pacing.h"
#include "ProcessorTime.h"
#include "RecordingListUi.h"
#include "RowIds.h"
#include "ScriptedListPage.h"
#include "UserMessages.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <functional>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Says a load's messages on the output: a benchmark has nobody to click them away.
class PrintedMessages : public UserMessages
{
public:
    void showMessage(const QString& text) override { std::printf("message: %s\n", qPrintable(text)); }
    bool askYesNo(const QString& text) override
    {
        showMessage(text);
        return false;
    }
};

// A plain linear search: every position tried in turn, as a simple find loop does.
qsizetype plainSearch(const QString& text, const QString& pattern)
{
    const auto* begin = text.constData();
    const auto* end = begin + text.size();
    const auto* found = std::search(begin, end, pattern.constData(), pattern.constData() + pattern.size());
    return found == end ? -1 : found - begin;
}

struct Figures
{
    qsizetype chars = 0;
    int rows = 0;
    double load = 0, walk = 0, markup = 0, ids = 0, parse = 0, plainPass = 0, indexOfPass = 0, append = 0;
};

Figures measure(bool archive, int rows)
{
    ListPageOptions options;
    options.archive = archive;
    options.rows = rows;
    options.pageSize = 25;
    options.cancelledEvery = 10;
    const QStringList pages = GenerateListPages(options);
    const ListPageKind kind = archive ? ListPageKind::ArchiveList : ListPageKind::DeclarationList;

    Figures f;
    const int runs = 7;
    f.load = bestOf(runs, [&] {
        AppState state;
        state.CurrentPageKind = kind;
        ScriptedListPage page;
        page.showPages(pages);
        RecordingListUi ui;
        PrintedMessages messages;
        const Pacing pacing;
        ListLoader loader(state, page, ui, messages, pacing, {[](int) {}, [] { return false; }});
        loader.load();
        f.rows = ui.rowCount();
        f.chars = state.StoredListHtml.size();
    });

    // The floor of any load: the pages appended into one fresh text, nothing else.
    f.append = bestOf(runs, [&] {
        QString joined;
        for (const QString& p : pages) {
            joined.append(u'\r');
            joined.append(p);
        }
    });

    QString text;
    f.walk = bestOf(runs, [&] {
        AccumulatedPages accumulated;
        for (const QString& p : pages)
            accumulated.add(p);
        text = accumulated.text();
    });
    f.markup = bestOf(runs, [&] { ListMarkup(kind, text); });
    const ListMarkup markup(kind, text);
    QStringList ids;
    f.ids = bestOf(runs, [&] { ids = CollectRowIds(kind, text, markup); });
    f.parse = bestOf(runs, [&] { BuildDeclarationRows(kind, text, ids, markup); });

    const QString missing =
        (archive ? QStringLiteral("<TD id=durumTD") : QStringLiteral("<TR id=row")) + QStringLiteral("999999999");
    qsizetype sink = 0;
    f.plainPass = bestOf(runs, [&] { sink += plainSearch(text, missing); });
    f.indexOfPass = bestOf(runs, [&] { sink += FindForward(1, text, missing); });
    if (sink == 42)
        std::puts("");
    return f;
}

} // namespace

int main(int argc, char** argv)
{
#ifdef __GLIBC__
    // Texts above 32 MB would otherwise get fresh pages from the system on every run, and on a
    // virtual machine the first touch of each page costs more than the whole parse; the figures are
    // meant to show the work of the load, so large blocks stay in the heap between runs.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
    QCoreApplication app(argc, argv);

    std::printf("Declaration list load: page walk + row identifiers + parsing + status filter, 25 rows a page.\n"
                "Times are processor time of the thread, best of 7 runs.\n"
                "plain pass: one std::search over the whole text for a row marker that is not there;\n"
                "indexOf pass: the same with FindForward (Qt's skip-ahead search).\n\n");
    std::printf("%-8s %7s %7s %9s %9s %8s %8s %8s %8s %8s %9s %11s %7s %7s\n", "layout", "rows", "listed", "chars",
                "load ms", "append", "walk", "markup", "ids", "parse", "plain ms", "indexOf ms", "ratio", "ratio2");
    for (const bool archive : {false, true}) {
        double first = 0;
        for (const int rows : {2000, 5000, 20000}) {
            const Figures f = measure(archive, rows);
            if (rows == 2000)
                first = f.load;
            std::printf("%-8s %7d %7d %9lld %9.2f %8.2f %8.2f %8.2f %8.2f %8.2f %9.2f %11.2f %7.2f %7.2f\n",
                        archive ? "archive" : "list", rows, f.rows, static_cast<long long>(f.chars), f.load, f.append,
                        f.walk, f.markup, f.ids, f.parse, f.plainPass, f.indexOfPass, f.load / f.plainPass,
                        f.load / f.indexOfPass);
            if (rows == 20000)
                std::printf("%-8s time(20000)/time(2000) = %.2f\n", archive ? "archive" : "list", f.load / first);
        }
    }
    std::printf("\nappend: the pages appended into one fresh text (what any load must at least do); walk: the\n"
                "same with the page-duplicate test; markup: the one indexing pass over the text; ids: row\n"
                "identifiers; parse: rows parsed and filtered.\n"
                "ratio: load / plain pass; ratio2: load / indexOf pass.\n");
    return 0;
}
