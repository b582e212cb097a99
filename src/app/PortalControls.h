/*
 * Implements the PortalBrowsersUi interface on top of one TMain, so that the browser code talks to
 * an interface and not to the form. It holds no state besides the reference to that form.
 */
#pragma once

#include "PortalBrowsersUi.h"

class QWidget;
class TMain;

// The portal browsers' controls on the main window.
class PortalControls : public PortalBrowsersUi
{
public:
    // Only binds the reference and touches no widget, so it may run before the form's widgets
    // exist. The form has to outlive this object.
    explicit PortalControls(TMain& form) : m_form(form) {}

    void showAddress(Browser browser, const QString& text) override;
    void showSecureState(Browser browser, bool secure) override;
    void showPortalNotice(const QString& text) override;
    void hidePortalNotice() override;
    void setMainTabVisible(bool visible) override;
    void setPopupTabVisible(bool visible) override;
    void setListTabVisible(bool visible) override;
    void bringMainTabToFront() override;
    void bringPopupTabToFront() override;
    void clearList() override;
    void setControllerTimerActive(bool active) override;
    Credentials credentials() const override;
    bool credentialsComing() const override;
    QString rescueUserCode() const override;
    void focusRescueUserCode() override;
    void setRescueIndicatorRunning(bool running) override;
    void setRescueButtonEnabled(bool enabled) override;

private:
    void setTabVisible(QWidget* page, bool visible);

    TMain& m_form;
};
