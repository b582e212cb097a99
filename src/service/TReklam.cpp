/*
 * Shows an advert in a borderless browser window and holds the browser on that advert's page.
 * Showing the window loads AdvertURL, so AdvertURL, AdvertCloseAble and AdvertTime have to be set
 * before. For a closable advert the main window is disabled and a one-second timer counts down
 * until the button works; pressing it hides shade and advert and enables the main window again.
 * Address changes and new-window addresses both pass through applyAddressRule.
 */
#include "TReklam.h"

#include "AdvertPage.h"
#include "TGolgelendirme.h"

#include <QDesktopServices>
#include <QPushButton>
#include <QShowEvent>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

namespace {

constexpr int kButtonMargin = 10;

// The browser reports addresses in normal form ("http://host" comes back as "http://host/"), so both
// sides are compared in that form, in lower case.
QString comparableAddress(const QString& address)
{
    QUrl url(address);
    // Text that is not a valid URL is compared as it stands, apart from letter case.
    if (!url.isValid())
        return address.toLower();
    if (!url.host().isEmpty() && url.path().isEmpty())
        url.setPath(u"/"_s);
    // Dot segments are resolved too, so the paths "/a/../b" and "/b" count as equal.
    return url.toString(QUrl::NormalizePathSegments).toLower();
}

bool isWebAddress(const QString& address)
{
    return address.startsWith(u"http://"_s, Qt::CaseInsensitive) ||
           address.startsWith(u"https://"_s, Qt::CaseInsensitive);
}

} // namespace

TReklam::AddressAction TReklam::addressAction(const QString& newAddress, const QString& advertAddress)
{
    const QString address = comparableAddress(newAddress);
    // The constructor loads "about:blank" before the advert; without this case that first page
    // would already count as leaving the advert.
    if (address == u"about:blank"_s || address == comparableAddress(advertAddress))
        return AddressAction::Keep;
    return isWebAddress(newAddress) ? AddressAction::ReloadAndOpen : AddressAction::Reload;
}

void TReklam::applyAddressRule(QWebEngineView* browser, const QUrl& newAddress, const QString& advertAddress)
{
    const auto* page = qobject_cast<const AdvertPage*>(browser->page());
    // A redirect of the advert's own load is let through; otherwise a redirecting advert would be
    // reloaded again and again. On a page that is not an AdvertPage the rule applies without this
    // exception.
    if (page && page->isRedirectOfOwnLoad(newAddress))
        return;
    const AddressAction action = addressAction(newAddress.toString(), advertAddress);
    if (action == AddressAction::Keep)
        return;
    browser->stop();
    // This load reports an address change as well, which addressAction answers with Keep, so the
    // rule does not loop.
    browser->load(QUrl(advertAddress));
    if (action == AddressAction::ReloadAndOpen)
        QDesktopServices::openUrl(newAddress);
}

TReklam::TReklam(QWidget* mainWindow, QWebEngineProfile* profile, TGolgelendirme* shade)
    : QWidget(mainWindow, Qt::Window | Qt::FramelessWindowHint), m_mainWindow(mainWindow), m_shade(shade)
{
    setObjectName(u"TReklam"_s);
    setWindowTitle(u"Reklam"_s);
    resize(275, 70);

    Chromium = new QWebEngineView(this);
    Chromium->setObjectName(u"Chromium"_s);
    auto* page = new AdvertPage(profile, Chromium);
    page->setBackgroundColor(Qt::white);
    Chromium->setPage(page);
    Chromium->setGeometry(rect());
    Chromium->setUrl(QUrl(u"about:blank"_s));
    connect(page, &QWebEnginePage::urlChanged, this, &TReklam::ChromiumAddressChange);
    connect(page, &AdvertPage::newWindowAddress, this, &TReklam::ChromiumAddressChange);

    Button_CloseWindow = new QPushButton(u"KAPAT"_s, this);
    Button_CloseWindow->setObjectName(u"Button_CloseWindow"_s);
    Button_CloseWindow->setGeometry(188, 4, 73, 33);
    Button_CloseWindow->hide();
    connect(Button_CloseWindow, &QPushButton::clicked, this, &TReklam::Button_CloseWindowClick);

    Timer_CloseController.setObjectName(u"Timer_CloseController"_s);
    Timer_CloseController.setInterval(1000);
    connect(&Timer_CloseController, &QTimer::timeout, this, &TReklam::Timer_CloseControllerTimer);
}

void TReklam::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimized
    // window; they must not reload the advert or restart the countdown.
    if (!event->spontaneous())
        FormShow();
}

void TReklam::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Qt holds back resize events of a hidden widget until it is shown, so the constructor's early
    // resize does not get here while Chromium is still null.
    Chromium->setGeometry(rect());
    if (Button_CloseWindow->isVisible())
        placeCloseButton();
}

void TReklam::FormShow()
{
    Chromium->load(QUrl(AdvertURL));
    if (!AdvertCloseAble)
        return;
    m_mainWindow->setEnabled(false);
    // Disabling a window disables the windows it owns too; the adverts themselves stay usable.
    for (TReklam* advert : m_mainWindow->findChildren<TReklam*>(Qt::FindDirectChildrenOnly))
        advert->setEnabled(true);
    Timer_CloseController.start();
    Button_CloseWindow->setEnabled(false);
    m_closeCountdown = AdvertTime;
    placeCloseButton();
    Button_CloseWindow->show();
    Button_CloseWindow->raise();
}

void TReklam::placeCloseButton()
{
    Button_CloseWindow->move(width() - Button_CloseWindow->width() - kButtonMargin, kButtonMargin);
}

void TReklam::Timer_CloseControllerTimer()
{
    // With AdvertTime 3 the ticks show 3 and 2; the third writes 1, counts down to 0 and at once
    // replaces the text with "KAPAT". The button thus opens after three seconds, and with 0 or 1
    // on the first tick.
    Button_CloseWindow->setText(QString::number(m_closeCountdown));
    --m_closeCountdown;
    if (m_closeCountdown < 1) {
        Timer_CloseController.stop();
        Button_CloseWindow->setEnabled(true);
        Button_CloseWindow->setText(u"KAPAT"_s);
    }
}

void TReklam::Button_CloseWindowClick()
{
    if (m_shade && m_shade->isVisible())
        m_shade->hide();
    hide();
    m_mainWindow->setEnabled(true);
}

void TReklam::ChromiumAddressChange(const QUrl& url)
{
    applyAddressRule(Chromium, url, AdvertURL);
}
