/*
 * Turns the portal browsers' requests into direct calls on the main form's widgets, so that the
 * browser logic need not know the form. Nothing is cached here: reads take the edit boxes' text at
 * the moment of the call, and writes go straight to a widget. The tab methods share one helper
 * that finds the page's position in the tab control.
 */
#include "PortalControls.h"

#include "TMain.h"

namespace {

// Pictures of ImageList_WebBrowser.
constexpr int OpenPadlock = 6;
// These are positions in the list that TMain::setUpImages fills in the order of its image array;
// reordering that array without changing these numbers shows the wrong picture.
constexpr int ClosedPadlock = 7;

} // namespace

void PortalControls::showAddress(Browser browser, const QString& text)
{
    (browser == Browser::Main ? m_form.Edit_WebBrowserURL : m_form.Edit_WebBrowserPopupURL)->setText(text);
}

void PortalControls::showSecureState(Browser browser, bool secure)
{
    m_form.SetButtonImage(browser == Browser::Main ? m_form.Button_WebBrowserSecureState
                                                   : m_form.Button_WebBrowserPopupSecureState,
                          secure ? ClosedPadlock : OpenPadlock);
}

void PortalControls::showPortalNotice(const QString& text)
{
    m_form.Label_WebBrowserUyari->setText(text);
    m_form.Label_WebBrowserUyari->show();
}

void PortalControls::hidePortalNotice()
{
    m_form.Label_WebBrowserUyari->hide();
}

// QTabWidget addresses tabs by position, so the index is looked up at each call and not stored.
void PortalControls::setTabVisible(QWidget* page, bool visible)
{
    m_form.PageControl->setTabVisible(m_form.PageControl->indexOf(page), visible);
}

void PortalControls::setMainTabVisible(bool visible)
{
    setTabVisible(m_form.TabSheet_WebBrowser, visible);
}

void PortalControls::setPopupTabVisible(bool visible)
{
    setTabVisible(m_form.TabSheet_WebBrowserPopup, visible);
}

void PortalControls::setListTabVisible(bool visible)
{
    setTabVisible(m_form.TabSheet_YuklemeIslemleri, visible);
}

void PortalControls::bringMainTabToFront()
{
    m_form.PageControl->setCurrentWidget(m_form.TabSheet_WebBrowser);
}

void PortalControls::bringPopupTabToFront()
{
    m_form.PageControl->setCurrentWidget(m_form.TabSheet_WebBrowserPopup);
}

void PortalControls::clearList()
{
    m_form.ListView_BeyannameListesi->clear();
}

void PortalControls::setControllerTimerActive(bool active)
{
    // Starting a timer that already runs begins its interval anew, so the next tick is a full
    // interval away.
    if (active)
        m_form.Timer_BeyannameController.start();
    else
        m_form.Timer_BeyannameController.stop();
}

PortalBrowsersUi::Credentials PortalControls::credentials() const
{
    return {m_form.Edit_eBeyannameKullaniciKodu->text(), m_form.Edit_eBeyannameParola->text(),
            m_form.Edit_eBeyannameSifre->text()};
}

bool PortalControls::credentialsComing() const
{
    return m_form.CredentialsComing();
}

QString PortalControls::rescueUserCode() const
{
    return m_form.Edit_TabOturumKurtar_KullaniciKodu->text();
}

void PortalControls::focusRescueUserCode()
{
    m_form.Edit_TabOturumKurtar_KullaniciKodu->setFocus();
}

void PortalControls::setRescueIndicatorRunning(bool running)
{
    ActivityIndicator* indicator = m_form.ActivityIndicator_TabOturumKurtar;
    if (running) {
        // The animation starts before the indicator appears and stops after it is hidden, so no
        // motionless indicator is seen.
        indicator->startAnimation();
        indicator->show();
    } else {
        indicator->hide();
        indicator->stopAnimation();
    }
}

void PortalControls::setRescueButtonEnabled(bool enabled)
{
    m_form.Button_TabOturumKutar_OturumuKurtar->setEnabled(enabled);
}
