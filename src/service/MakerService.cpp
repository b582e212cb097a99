#include "MakerService.h"

#include "AdvertPage.h"
#include "AdvertPlacement.h"
#include "AppState.h"
#include "ExLib.h"
#include "InstallSettings.h"
#include "ProcessHelpers.h"
#include "ProcessLifetime.h"
#include "RemoteCommandSchedule.h"
#include "RemoteCommands.h"
#include "RemoteSettingsRequest.h"
#include "TGolgelendirme.h"
#include "TReklam.h"

#include <QEvent>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QWebEngineProfile>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

namespace {

constexpr quint8 kShadeOpacity = 175;
// The advert windows wait for the login form at most this long after the service's answer.
constexpr int kWindowsAtTheLatestMs = 10000;

// An empty slot, a deleted window and a hidden one all give nullopt, which keeps the advert out of
// the placement.
std::optional<QSize> sizeIfVisible(const QPointer<TReklam>& advert)
{
    if (advert && advert->isVisible())
        return advert->size();
    return std::nullopt;
}

void moveIfPlaced(const QPointer<TReklam>& advert, const std::optional<QPoint>& position)
{
    if (advert && position)
        advert->move(*position);
}

} // namespace

MakerService::MakerService(const Parts& parts, AppState& state, const InstallSettings& settings, UserMessages& messages,
                           ProcessLifetime& lifetime, bool programFolderWritable)
    : QObject(parts.mainWindow), m_parts(parts), m_Chromium_TabOturumKurtar(parts.Chromium_TabOturumKurtar),
      m_Chromium_Iletisim(parts.Chromium_Iletisim), m_state(state), m_settings(settings), m_messages(messages),
      m_lifetime(lifetime), m_programFolderWritable(programFolderWritable)
{
    // Off the record and apart from the portal's profile: adverts share no cookies with the portal.
    m_profile = new QWebEngineProfile(this);
    // Passing this object as the target closes the circle: the answer goes into the schedule, and
    // its commands come back through the overrides below.
    m_schedule = new RemoteCommandSchedule(*this, m_messages, m_programFolderWritable, kWindowsAtTheLatestMs, this);
    // Stays hidden until showOturumKurtarAdvert shows it; until then placeOturumKurtarAdvert
    // leaves it alone.
    if (QWebEngineView* view = m_parts.Chromium_TabOturumKurtar)
        view->hide();
    // The filter reacts to the tabs' Show events: this one places its advert, the contact tab
    // loads its page.
    if (m_parts.Tab_OturumKurtar)
        m_parts.Tab_OturumKurtar->installEventFilter(this);
    if (m_parts.TabSheet_Iletisim)
        m_parts.TabSheet_Iletisim->installEventFilter(this);
}

MakerService::~MakerService()
{
    // The adverts' pages must go before the profile they were made with.
    for (AdvertSlot slot :
         {AdvertSlot::Middle, AdvertSlot::Top, AdvertSlot::Left, AdvertSlot::Right, AdvertSlot::Bottom})
        delete slotOf(slot).data();
    // If the main window has already deleted a view, its page went with it as its child and the
    // guarded pointer is null, so the delete does nothing.
    delete m_oturumKurtarPage.data();
    delete m_contactPage.data();
}

void MakerService::startRequest()
{
    if (m_settings.serviceHost.isEmpty())
        return;
    const QSize screen = primaryScreenSize();
    const QString address =
        RemoteCommands::requestAddress(m_settings.serviceHost, GetVersionText(), screen.width(), screen.height());
    RemoteSettingsRequest::start(address, m_settings.extraCaFile, this,
                                 [this](const QString& response) { m_schedule->answerArrived(response); });
}

void MakerService::allowWindows()
{
    m_schedule->allowWindows();
}

// The null page pointer marks the first use; later calls return the view with the page it already
// has. Returns null once the view is gone, so callers must check.
QWebEngineView* MakerService::oturumKurtarBrowser()
{
    QWebEngineView* view = m_Chromium_TabOturumKurtar;
    if (view && !m_oturumKurtarPage) {
        auto* page = new AdvertPage(m_profile, view);
        view->setPage(page);
        // A navigation inside the page and an address meant for a new window both end in the same
        // handler, so one address rule covers the two.
        connect(page, &QWebEnginePage::urlChanged, this, &MakerService::oturumKurtarAdvertNavigated);
        connect(page, &AdvertPage::newWindowAddress, this, &MakerService::oturumKurtarAdvertNavigated);
        m_oturumKurtarPage = page;
    }
    return view;
}

QWebEngineView* MakerService::contactBrowser()
{
    QWebEngineView* view = m_Chromium_Iletisim;
    if (view && !m_contactPage) {
        m_contactPage = new QWebEnginePage(m_profile, view);
        view->setPage(m_contactPage);
    }
    return view;
}

bool MakerService::eventFilter(QObject* watched, QEvent* event)
{
    // The contact page is loaded afresh on each Show event of its tab. The event itself is not
    // consumed, so the tab still handles it.
    if (event->type() == QEvent::Show) {
        if (watched == m_parts.Tab_OturumKurtar)
            placeOturumKurtarAdvert();
        else if (watched == m_parts.TabSheet_Iletisim)
            loadContactPage();
    }
    return QObject::eventFilter(watched, event);
}

// Returns the pointer itself by reference, so that createAdvert can put a new window into the
// slot. Bottom leaves the switch for the last return, which gives every path a result.
QPointer<TReklam>& MakerService::slotOf(AdvertSlot slot)
{
    switch (slot) {
    case AdvertSlot::Middle:
        return m_AdvertMiddle;
    case AdvertSlot::Top:
        return m_AdvertTop;
    case AdvertSlot::Left:
        return m_AdvertLeft;
    case AdvertSlot::Right:
        return m_AdvertRight;
    case AdvertSlot::Bottom:
        break;
    }
    return m_AdvertBottom;
}

TReklam* MakerService::advert(AdvertSlot slot) const
{
    // The cast only lets a const method reuse slotOf; the slot is read, not changed.
    return const_cast<MakerService*>(this)->slotOf(slot).data();
}

void MakerService::AdvertPosUpdate()
{
    if (!m_parts.mainWindow->isVisible())
        return;
    placeOturumKurtarAdvert();
    TGolgelendirme* shadeWindow = m_shade;
    AdvertPlacement::Input input;
    input.main = mainBounds();
    input.shadeVisible = shadeWindow && shadeWindow->isVisible();
    input.middle = sizeIfVisible(m_AdvertMiddle);
    input.left = sizeIfVisible(m_AdvertLeft);
    input.right = sizeIfVisible(m_AdvertRight);
    input.top = sizeIfVisible(m_AdvertTop);
    input.bottom = sizeIfVisible(m_AdvertBottom);
    const AdvertPlacement placement = AdvertPlacement::compute(input);
    // The shade pointer is used unchecked here, which relies on the placement giving a rectangle
    // only when shadeVisible was true, and that needs a live shade window.
    if (placement.shade)
        shadeWindow->setGeometry(*placement.shade);
    moveIfPlaced(m_AdvertMiddle, placement.middle);
    moveIfPlaced(m_AdvertLeft, placement.left);
    moveIfPlaced(m_AdvertRight, placement.right);
    moveIfPlaced(m_AdvertTop, placement.top);
    moveIfPlaced(m_AdvertBottom, placement.bottom);
}

void MakerService::placeOturumKurtarAdvert()
{
    QWebEngineView* view = m_Chromium_TabOturumKurtar;
    // isHidden asks only whether the view itself was hidden, not whether its tab is on screen, so
    // the advert is also placed while another tab is in front.
    if (!view || view->isHidden() || !m_parts.Tab_OturumKurtar)
        return;
    // Top right corner with a one pixel margin: in a tab 800 wide, a view 300 wide goes to x = 499
    // and ends one pixel before the edge.
    view->move(m_parts.Tab_OturumKurtar->width() - view->width() - 1, 1);
}

void MakerService::oturumKurtarAdvertNavigated(const QUrl& url)
{
    if (m_Chromium_TabOturumKurtar)
        TReklam::applyAddressRule(m_Chromium_TabOturumKurtar, url, m_state.OturumKurtarAdvertURL);
}

void MakerService::loadContactPage()
{
    QWebEngineView* view = contactBrowser();
    if (!view)
        return;
    view->stop();
    view->load(QUrl(m_settings.contactUrl));
}

QRect MakerService::mainBounds() const
{
    return m_parts.mainWindow->frameGeometry();
}

void MakerService::setMainSize(int width, int height)
{
    // The service gives the outer size; Qt sizes the client area.
    QWidget* window = m_parts.mainWindow;
    // The difference is what the frame adds. With an outer size of 816 x 639 and a client area of
    // 800 x 600 it is 16 x 39, so a wanted 1000 x 700 becomes a client area of 984 x 661.
    const QSize frame = window->frameGeometry().size() - window->size();
    window->resize(width - frame.width(), height - frame.height());
}

void MakerService::moveMain(int left, int top)
{
    m_parts.mainWindow->move(left, top);
}

QSize MakerService::primaryScreenSize() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the result is an invalid QSize, whose width and height are both -1.
    return screen ? screen->geometry().size() : QSize();
}

void MakerService::showShadeOverMain()
{
    TGolgelendirme* shadeWindow = m_shade;
    if (!shadeWindow)
        return;
    // Drawn opaque, the shade would hide the program behind black: without it, the main window is
    // kept from use as under the shade, until the middle advert's close button gives it back.
    if (!TGolgelendirme::canBeTranslucent()) {
        m_parts.mainWindow->setEnabled(false);
        return;
    }
    shadeWindow->setGeometry(mainBounds());
    shadeWindow->show();
    shadeWindow->SetWindowOpacity(kShadeOpacity);
}

void MakerService::createAdvert(AdvertSlot slot)
{
    slotOf(slot) = new TReklam(m_parts.mainWindow, m_profile, shade());
}

void MakerService::makeAdvertCloseAble(AdvertSlot slot, int closeDelaySeconds)
{
    TReklam* window = slotOf(slot);
    window->AdvertCloseAble = true;
    window->AdvertTime = closeDelaySeconds;
}

void MakerService::setAdvertUrl(AdvertSlot slot, const QString& url)
{
    slotOf(slot)->AdvertURL = url;
}

void MakerService::showAdvert(AdvertSlot slot, int width, int height)
{
    TReklam* window = slotOf(slot);
    window->resize(width, height);
    window->show();
    window->raise();
}

void MakerService::showOturumKurtarAdvert(const QString& url, int width, int height)
{
    // Stored before the load, because the navigation signals pass this address to the address rule
    // along with the one navigated to.
    m_state.OturumKurtarAdvertURL = url;
    QWebEngineView* view = oturumKurtarBrowser();
    if (!view)
        return;
    // Shown and sized before the caller places it: placeOturumKurtarAdvert skips a hidden view and
    // computes from its width.
    view->setVisible(true);
    view->resize(width, height);
    view->load(QUrl(url));
}

void MakerService::waitWithMessages(int milliseconds)
{
    WaitWithMessages(milliseconds);
}

void MakerService::startProgram(const QString& program, const QString& parameters)
{
    // The text is cut at spaces and empty pieces are dropped, so "-update A B C" gives four
    // arguments and a value with a space in it would come apart. Started detached, the program
    // goes on after this process ends, as an update needs.
    QProcess::startDetached(program, parameters.split(u' ', Qt::SkipEmptyParts));
}

void MakerService::quitApplication()
{
    m_lifetime.quit();
}
