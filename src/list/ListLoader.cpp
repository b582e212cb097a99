#include "ListLoader.h"

#include "AccumulatedPages.h"
#include "DeclarationRows.h"
#include "DocumentPage.h"
#include "ExLib.h"
#include "ListLoaderUi.h"
#include "ListText.h"
#include "Pacing.h"
#include "ProcessHelpers.h"
#include "RetrySchedule.h"
#include "RowIds.h"
#include "SessionEndMarkers.h"
#include "SupportPages.h"
#include "UserMessages.h"

#include <QDateTime>
#include <algorithm>
#include <optional>

namespace {

const QString kPageCounter = QStringLiteral("<TD><B><FONT size=2>");
const QString kWaitNotice = QStringLiteral("Lütfen Bekleyiniz..");
const QString kFirstPage = QStringLiteral("İlk Sayfa");
const QString kNextPage = QStringLiteral("Sonraki Sayfa");

const QString kWindowTitleClass = QStringLiteral("alphacube_title title_window top_draggable\"");
const QString kHint = QStringLiteral("Vergi Kimlik Numarası kolonunda bulunan mükelllef Ad Soyad");

ListPageKind pageKindOf(const QString& html)
{
    const QString t1 = kWindowTitleClass + QStringLiteral(">Paket İçeriği:");
    const QString t2 = kWindowTitleClass + QStringLiteral(">Beyanname Listesi</DIV>");
    const QString t3 = kWindowTitleClass + QStringLiteral(">Arşiv Beyanname Listesi<");
    if (html.contains(t1) && html.contains(kHint))
        return ListPageKind::PackageContents;
    if (html.contains(t2) && html.contains(kHint))
        return ListPageKind::DeclarationList;
    if (html.contains(t1) && html.contains(QStringLiteral("id=paketIcerik")))
        return ListPageKind::PackageArchive;
    if (html.contains(t3))
        return ListPageKind::ArchiveList;
    return ListPageKind::None;
}

// The texts of the counter "first - last / total" after its marker at p, found once for every reader.
struct CounterTexts
{
    QString first;
    QString shownTo;
    QString total;
    bool hasParts = false; // both the "-" and the "/" after the marker
};

CounterTexts counterTexts(const QString& page, int p)
{
    const int a = FindCharFrom(p + 1, page, u'-');
    const int b = FindCharFrom(a + 2, page, u'/');
    // The total follows the first "/" after the marker, as the portal's own counter has it.
    const int c = FindCharFrom(p + 1, page, u'/');
    const int d = FindCharFrom(c + 2, page, u'<');
    return {TrimBlanks(CopyRange(page, p + int(kPageCounter.size()), a - 1)), TrimBlanks(CopyRange(page, a + 1, b - 1)),
            TrimBlanks(CopyRange(page, c + 1, d - 1)), a != 0 && b != 0};
}

// The last page is shown when the counter's shown-to number reads the same as its total.
bool counterAtEnd(const QString& page, int p)
{
    const CounterTexts texts = counterTexts(page, p);
    return texts.shownTo == texts.total;
}

// The total of the page's counter as a number; -1 without a counter or a number.
int counterTotal(const QString& page)
{
    const int p = FindForward(1, page, kPageCounter);
    bool ok = false;
    const int total = p ? counterTexts(page, p).total.toInt(&ok) : -1;
    return ok && total >= 0 ? total : -1;
}

// The numbers of the counter "first - last / total" after its marker.
struct PageCounter
{
    int first = 0;
    int shownTo = 0;
    int total = 0;
};

std::optional<PageCounter> readCounter(const QString& page)
{
    const int p = FindForward(1, page, kPageCounter);
    if (!p)
        return std::nullopt;
    const CounterTexts texts = counterTexts(page, p);
    bool firstOk = false;
    bool shownToOk = false;
    bool totalOk = false;
    const PageCounter counter{texts.first.toInt(&firstOk), texts.shownTo.toInt(&shownToOk),
                              texts.total.toInt(&totalOk)};
    if (!texts.hasParts || !firstOk || !shownToOk || !totalOk || counter.first < 1 || counter.shownTo < counter.first ||
        counter.total < 0)
        return std::nullopt;
    return counter;
}

// "Sayfa 2 / 3" for the result page shown. The page size is the first page's, the one page that is
// surely full when there are more; empty until it is known.
QString pageProgressText(const QString& page, int& pageSize)
{
    const std::optional<PageCounter> counter = readCounter(page);
    if (!counter)
        return {};
    if (pageSize == 0 && counter->first == 1)
        pageSize = counter->shownTo;
    if (pageSize == 0)
        return {};
    const int pages = std::max(1, (counter->total + pageSize - 1) / pageSize);
    return QStringLiteral("Sayfa %1 / %2").arg(std::min(pages, (counter->first - 1) / pageSize + 1)).arg(pages);
}

// A result page shows the list's counter, or the wait notice while the portal fetches it; anything
// else in the list's window (the portal's busy or error text, or nothing) is no result page.
bool showsNoList(const QString& page)
{
    return !page.contains(kPageCounter) && !page.contains(kWaitNotice);
}

} // namespace

ListLoader::ListLoader(AppState& state, DocumentPage& popupPage, ListLoaderUi& ui, UserMessages& messages,
                       const Pacing& pacing, Hooks hooks)
    : m_state(state), m_page(popupPage), m_ui(ui), m_messages(messages), m_pacing(pacing), m_hooks(std::move(hooks)),
      m_dumpFolder(GetAppFolder())
{
    if (!m_hooks.wait)
        m_hooks.wait = WaitWithMessages;
    if (!m_hooks.terminating)
        m_hooks.terminating = [] { return false; };
}

void ListLoader::setWalkLimits(int maxStepsWithoutNewPage, int maxPages)
{
    m_maxStepsWithoutNewPage = maxStepsWithoutNewPage;
    m_maxPages = maxPages;
}

bool ListLoader::DetectListPage()
{
    const QString html = m_page.documentHtml();
    m_state.CurrentPageKind = ListPageKind::None;
    if (html.isEmpty())
        return false;
    dump(QStringLiteral("eGIB_CheckHTML.html"), html);
    m_state.CurrentPageKind = pageKindOf(html);
    return m_state.CurrentPageKind != ListPageKind::None;
}

void ListLoader::controllerTick()
{
    if (m_state.ListLoadInProgress)
        return;
    const bool listShown = DetectListPage();
    m_ui.setLoadButtonEnabled(listShown);
    m_ui.setLoadPanelVisible(listShown);
}

void ListLoader::load()
{
    const QString firstPage = m_page.documentHtml();
    if (firstPage.isEmpty()) {
        m_messages.showMessage(QStringLiteral("HATA: Sayfa içeriği alınamadı!"));
        return;
    }
    const ListPageKind kind = m_state.CurrentPageKind;
    if (kind == ListPageKind::None)
        return;

    m_ui.setControllerTimerActive(false);
    m_ui.setLoadButtonEnabled(false);
    m_ui.setBrowserInputEnabled(false);
    m_ui.showLoadProgress(QStringLiteral("Liste okunuyor..."));
    m_hooks.wait(m_pacing.listLoadStart);
    m_ui.setLoadButtonEnabled(false);
    m_ui.clearList();

    Walk walk;
    RowsRead rows;
    QString shortfall;
    try {
        if (firstPage.contains(kPageCounter)) {
            walk = CollectListPages(firstPage);
            if (walk.end == WalkEnd::Terminated)
                return;
        } else {
            walk.pages.add(firstPage);
            walk.text = firstPage;
        }
        m_page.clickByTitle(kFirstPage);

        const ListMarkup markup(kind, walk.text);
        const QStringList ids = collectRowIds(kind, walk.text, markup);
        rows = CountRowsRead(kind, walk.text, ids, markup);
        shortfall = shortfallReason(walk, rows.seen, rows.read);
        if (ids.isEmpty() && shortfall.isEmpty())
            m_messages.showMessage(QStringLiteral("Hiç bir kayıt bulunamadı!"));
        else if (!ids.isEmpty())
            m_ui.appendRows(BuildDeclarationRows(kind, walk.text, ids, markup));
    } catch (...) {
        // A page that lost its document (or a dump that cannot be written) must not leave the
        // button, the timer and the browser switched off for the rest of the session.
        m_state.ListLoadInProgress = false;
        restoreControls();
        throw;
    }

    restoreControls();
    showTabs();
    const int shown = walk.total >= 0 ? walk.total : rows.seen;
    m_ui.showLoadCount(
        QStringLiteral("Portal %1 satır gösterdi; %2 onaylı beyanname listelendi.").arg(shown).arg(m_ui.rowCount()));
    if (!shortfall.isEmpty())
        m_messages.showMessage(incompleteMessage(walk, rows.seen, rows.read, shortfall));
}

void ListLoader::restoreControls()
{
    m_ui.showLoadProgress({});
    m_ui.setLoadButtonEnabled(true);
    m_ui.setControllerTimerActive(true);
    m_ui.setBrowserInputEnabled(true);
}

void ListLoader::showTabs()
{
    m_ui.setListTabVisible(false);
    m_ui.bringPopupTabToFront();
    if (m_ui.rowCount() > 0) {
        m_ui.setListTabVisible(true);
        m_ui.bringListTabToFront();
    }
}

// Why the rows listed are not all the portal shows; empty when they are. The rows of the pages read
// are listed all the same, and the user must know what is missing.
QString ListLoader::shortfallReason(const Walk& walk, int rowsSeen, int rowsRead) const
{
    switch (walk.end) {
    case WalkEnd::PageWithoutList:
        return QStringLiteral("Portal bir sonuç sayfası yerine listesiz bir sayfa gösterdi (sistem yoğunluğu ya da "
                              "hata uyarısı) ve sayfa birkaç denemede düzelmedi.");
    case WalkEnd::SessionEnded:
        return QStringLiteral("Portal oturumu sona erdi. Portala yeniden giriş yapıp listeyi açın ve \"Beyanname / "
                              "Tahakkuk Yükle.\" ile yeniden yükleyin.");
    case WalkEnd::Stuck:
        return QStringLiteral("Listenin sonraki sayfasına geçilemedi.");
    case WalkEnd::TooManyPages:
        return QStringLiteral("Liste %1 sayfaya ulaştığı için okuma durduruldu.").arg(m_maxPages);
    case WalkEnd::Done:
    case WalkEnd::Terminated:
        break;
    }
    if (rowsRead == 0 && (walk.total > 0 || rowsSeen > 0))
        return QStringLiteral("Sayfadaki satırlar okunamadı; portalın sayfa düzeni değişmiş olabilir.");
    if (rowsRead < rowsSeen)
        return QStringLiteral("%1 satırın bilgileri okunamadı; portalın sayfa düzeni değişmiş olabilir.")
            .arg(rowsSeen - rowsRead);
    return {};
}

// The pages the portal sent are kept for support; the message names where.
QString ListLoader::incompleteMessage(const Walk& walk, int rowsSeen, int rowsRead, const QString& reason) const
{
    const int shown = walk.total >= 0 ? walk.total : rowsSeen;
    const SupportPages::Saved saved =
        SupportPages::save(m_dumpFolder, walk.pages.pages(), walk.endingPage, QDateTime::currentDateTime());
    const QString where = saved.folder.isEmpty()
                              ? QStringLiteral(" Sayfalar destek için kaydedilemedi: ") + saved.error
                              : QStringLiteral(" Portalın gönderdiği sayfalar destek için kaydedildi: ") + saved.folder;
    return QStringLiteral("Liste eksik yüklendi: portal %1 satır gösteriyor, %2 satır okunabildi.")
               .arg(shown)
               .arg(rowsRead) +
           QStringLiteral("\r\r") + reason + where;
}

void ListLoader::waitUntilIdle()
{
    while (m_page.isBusy())
        m_hooks.wait(m_pacing.busyPoll);
}

ListLoader::Walk ListLoader::CollectListPages(const QString& pressedOn)
{
    Walk walk;
    walk.total = counterTotal(pressedOn);
    m_page.clickByTitle(kFirstPage);
    waitUntilIdle();
    m_hooks.wait(m_pacing.listPageSettle);
    m_state.ListLoadInProgress = true;

    int stepsWithoutNewPage = 0;
    int pageSize = 0;
    for (;;) {
        if (m_hooks.terminating()) {
            walk.end = WalkEnd::Terminated;
            return walk;
        }
        QString page = m_page.documentHtml();
        // The list was there when the load began, so a page without it is the portal's trouble, which
        // often passes, unless it says that the session is over. The walk never clicks on such a page:
        // the click could skip a result page.
        if (showsNoList(page) && !SessionEndMarkers::shownIn(page))
            page = readAgainUntilListShows(page);
        if (m_hooks.terminating()) {
            walk.end = WalkEnd::Terminated;
            return walk;
        }
        if (showsNoList(page)) {
            walk.end = SessionEndMarkers::shownIn(page) ? WalkEnd::SessionEnded : WalkEnd::PageWithoutList;
            walk.endingPage = page;
            break;
        }
        const bool added = walk.pages.add(page);
        stepsWithoutNewPage = added ? 0 : stepsWithoutNewPage + 1;
        if (const QString progress = pageProgressText(page, pageSize); !progress.isEmpty())
            m_ui.showLoadProgress(progress);

        const int p = FindForward(1, page, kPageCounter);
        const bool noticeShown = p == 0;
        if (p) {
            if (const int total = counterTotal(page); total >= 0)
                walk.total = total;
            if (counterAtEnd(page, p))
                break;
        }
        if (stepsWithoutNewPage >= m_maxStepsWithoutNewPage) {
            walk.end = WalkEnd::Stuck;
            walk.endingPage = page;
            break;
        }
        if (walk.pages.pageCount() >= m_maxPages) {
            walk.end = WalkEnd::TooManyPages;
            walk.endingPage = page;
            break;
        }

        m_hooks.wait(1);
        // The notice stands for the page the last click asked for. Clicking again could land on that
        // page if it arrives in the meantime and skip it unread; so while the notice shows, the walk
        // only reads again.
        if (!noticeShown)
            m_page.clickByTitle(kNextPage);
        waitUntilIdle();
        m_hooks.wait(m_pacing.listPageSettle);
    }
    m_state.ListLoadInProgress = false;
    walk.text = walk.pages.text();
    return walk;
}

// Looks at the page again after growing pauses until it shows the list (or its wait notice) again.
QString ListLoader::readAgainUntilListShows(QString page)
{
    // Each pause twice the one before: 2, 4, 8 s as the program is paced.
    const RetrySchedule schedule(m_pacing.listPageRecheck, m_pacing.listPageRecheck << (kPageRechecks - 1));
    for (int look = 1;
         look <= kPageRechecks && showsNoList(page) && !SessionEndMarkers::shownIn(page) && !m_hooks.terminating();
         ++look) {
        m_hooks.wait(schedule.pauseMs(look));
        waitUntilIdle();
        page = m_page.documentHtml();
    }
    return page;
}

// Keeps the text for the download run and writes the debug dumps around the collection.
QStringList ListLoader::collectRowIds(ListPageKind kind, const QString& text, const ListMarkup& markup)
{
    if (text.isEmpty())
        return {};
    m_state.StoredListHtml = text;
    if (IsArchiveKind(kind)) {
        dump(QStringLiteral("eGIB_ArsivReportHTML.html"), text);
        if (m_state.DebugMode)
            dump(QStringLiteral("eGIB_ArsivReportBList.html"), StatusCellLines(text));
    } else {
        dump(QStringLiteral("eGIB_ReportHTML.html"), text);
    }
    const QStringList ids = CollectRowIds(kind, text, markup);
    if (m_state.DebugMode)
        dump(QStringLiteral("eGIB_Arsiv_bList.html"), ids.join(QStringLiteral("\r\n")));
    return ids;
}

void ListLoader::dump(const QString& fileName, const QString& text)
{
    if (m_state.DebugMode)
        SaveTextFile(m_dumpFolder + fileName, text, FileRights::OwnerOnly); // the list's names and tax numbers
}
