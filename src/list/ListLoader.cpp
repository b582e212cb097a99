#include "ListLoader.h"

#include "AccumulatedPages.h"
#include "DeclarationRows.h"
#include "DocumentPage.h"
#include "ExLib.h"
#include "ListLoaderUi.h"
#include "ListText.h"
#include "Pacing.h"
#include "ProcessHelpers.h"
#include "RowIds.h"
#include "UserMessages.h"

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

// The counter "first - last / total" after its marker at p: the last page is shown when the
// shown-to number reads the same as the total.
bool counterAtEnd(const QString& page, int p)
{
    const int a = FindCharFrom(p + 1, page, u'-');
    const int b = FindCharFrom(a + 2, page, u'/');
    const QString shownTo = TrimBlanks(CopyRange(page, a + 1, b - 1));
    const int c = FindCharFrom(p + 1, page, u'/');
    const int d = FindCharFrom(c + 2, page, u'<');
    const QString total = TrimBlanks(CopyRange(page, c + 1, d - 1));
    return shownTo == total;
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
    m_hooks.wait(m_pacing.listLoadStart);
    m_ui.setLoadButtonEnabled(false);
    m_ui.clearList();

    Walk walk{firstPage, WalkEnd::Done};
    try {
        if (firstPage.contains(kPageCounter)) {
            walk = CollectListPages();
            if (walk.end == WalkEnd::Terminated)
                return;
        }
        m_page.clickByTitle(kFirstPage);

        const ListMarkup markup(kind, walk.text);
        const QStringList ids = collectRowIds(kind, walk.text, markup);
        if (ids.isEmpty())
            m_messages.showMessage(QStringLiteral("Hiç bir kayıt bulunamadı!"));
        else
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
    if (walk.end != WalkEnd::Done)
        m_messages.showMessage(walkEndMessage(walk));
}

void ListLoader::restoreControls()
{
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

// The list shown may lack the pages that could not be read; the user must know that.
QString ListLoader::walkEndMessage(const Walk& walk) const
{
    const QString kept = QStringLiteral(" Okunan sayfalardaki beyannameler listelendi; liste eksik olabilir.");
    if (walk.end == WalkEnd::TooManyPages)
        return QStringLiteral("Liste %1 sayfaya ulaştığı için okuma durduruldu.").arg(m_maxPages) + kept;
    return QStringLiteral("Listenin sonraki sayfasına geçilemedi.") + kept;
}

void ListLoader::waitUntilIdle()
{
    while (m_page.isBusy())
        m_hooks.wait(m_pacing.busyPoll);
}

ListLoader::Walk ListLoader::CollectListPages()
{
    AccumulatedPages pages;
    m_page.clickByTitle(kFirstPage);
    waitUntilIdle();
    m_hooks.wait(m_pacing.listPageSettle);
    m_state.ListLoadInProgress = true;

    Walk walk;
    int stepsWithoutNewPage = 0;
    for (;;) {
        if (m_hooks.terminating()) {
            walk.end = WalkEnd::Terminated;
            return walk;
        }
        const QString page = m_page.documentHtml();
        const bool added = pages.add(page);
        stepsWithoutNewPage = added ? 0 : stepsWithoutNewPage + 1;

        bool done;
        bool noticeShown = false;
        if (const int p = FindForward(1, page, kPageCounter)) {
            done = counterAtEnd(page, p);
        } else {
            noticeShown = page.contains(kWaitNotice);
            done = !noticeShown;
        }
        if (done)
            break;
        if (stepsWithoutNewPage >= m_maxStepsWithoutNewPage) {
            walk.end = WalkEnd::Stuck;
            break;
        }
        if (pages.pageCount() >= m_maxPages) {
            walk.end = WalkEnd::TooManyPages;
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
    walk.text = pages.text();
    return walk;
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
