#include "PortalPage.h"

#include "PortalProfile.h"

#include <QWebEngineCertificateError>

PortalPage::PortalPage(PortalProfile& profile, QObject* parent)
    : QWebEnginePage(profile.profile(), parent), m_profile(profile)
{
    connect(this, &QWebEnginePage::certificateError, this,
            [this](QWebEngineCertificateError error) { m_profile.handleCertificateError(error); });
    connect(this, &QWebEnginePage::loadStarted, this, [this] { m_loading = true; });
    // How the load ended, its HTTP status included; read when the end is handled.
    connect(this, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
            m_lastLoadEnd = {info.status() == QWebEngineLoadingInfo::LoadSucceededStatus, info.errorDomain(),
                             info.errorCode()};
    });
    connect(this, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        m_loading = false;
        // The engine reports the load from inside one of its own tasks, and it runs no further task
        // (script answers included) until that one returns. Handlers run scripts and wait for their
        // answers, so they get the event from the event loop instead.
        QMetaObject::invokeMethod(
            this,
            // The load's end is read here: the engine tells it (loadingChanged) after loadFinished.
            [this, address = url(), ok] {
                m_completedLoad = m_lastLoadEnd;
                m_completedLoad.ok = ok;
                emit documentComplete(address);
            },
            Qt::QueuedConnection);
    });
}

namespace {

struct EngineCallbackScope
{
    explicit EngineCallbackScope(int& depth) : depth(depth) { ++depth; }
    ~EngineCallbackScope() { --depth; }
    int& depth;
};

} // namespace

bool PortalPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool)
{
    const EngineCallbackScope scope(s_engineCallbackDepth);
    bool cancel = false;
    emit beforeNavigate(url, &cancel);
    return !cancel;
}

QWebEnginePage* PortalPage::createWindow(WebWindowType type)
{
    const EngineCallbackScope scope(s_engineCallbackDepth);
    emit newWindowRequested(type);
    return m_newWindowTarget.data();
}
