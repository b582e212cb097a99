#include "PortalPage.h"

#include "PortalProfile.h"

#include <QWebEngineCertificateError>

PortalPage::PortalPage(PortalProfile& profile, QObject* parent)
    : QWebEnginePage(profile.profile(), parent), m_profile(profile)
{
    connect(this, &QWebEnginePage::certificateError, this,
            [this](QWebEngineCertificateError error) { m_profile.handleCertificateError(error); });
    connect(this, &QWebEnginePage::loadStarted, this, [this] { m_loading = true; });
    connect(this, &QWebEnginePage::loadFinished, this, [this](bool) {
        m_loading = false;
        emit documentComplete(url());
    });
}

bool PortalPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool)
{
    bool cancel = false;
    emit beforeNavigate(url, &cancel);
    return !cancel;
}

QWebEnginePage* PortalPage::createWindow(WebWindowType type)
{
    emit newWindowRequested(type);
    return m_newWindowTarget.data();
}
