#pragma once

#include <QPointer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>

class PortalProfile;

// A browser page of the portal (the main, pop-up and download pages). It turns the engine's
// callbacks into the events the main window handles: before-navigate with a way to cancel, a new
// window routed into another page, the script's request to close the window (the page is kept),
// and document complete.
class PortalPage : public QWebEnginePage
{
    Q_OBJECT

public:
    PortalPage(PortalProfile& profile, QObject* parent = nullptr);

    // The page that the next new window of this page opens in; none refuses new windows.
    void setNewWindowTarget(PortalPage* target) { m_newWindowTarget = target; }
    PortalPage* newWindowTarget() const { return m_newWindowTarget; }

    // True between the start and the end of a load.
    bool isLoading() const { return m_loading; }

    // How the engine ended a load: whether it succeeded, and its error (a network error, or the
    // HTTP status in HttpStatusCodeDomain).
    struct LoadEnd
    {
        bool ok = false;
        QWebEngineLoadingInfo::ErrorDomain errorDomain = QWebEngineLoadingInfo::NoErrorDomain;
        int errorCode = 0;
    };
    // The end of the load whose documentComplete is being handled.
    const LoadEnd& completedLoad() const { return m_completedLoad; }

    // True while a before-navigate or new-window handler runs: the engine is held then and answers
    // no script until the handler returns.
    static bool InsideEngineCallback() { return s_engineCallbackDepth > 0; }

signals:
    // Every navigation the engine asks about, frames included; a handler sets *cancel to stop it.
    // Connect directly: the answer is needed before the call returns. The engine is held until the
    // handler returns, so a handler must not wait for a page (no scripts run meanwhile).
    void beforeNavigate(const QUrl& url, bool* cancel);
    // A script or the user opens a new window; emitted before the window is routed into the target
    // page, so a handler may still change the target. The engine is held as for beforeNavigate.
    void newWindowRequested(QWebEnginePage::WebWindowType type);
    // A document finished loading (also after a failed load), with its address; delivered through
    // the event loop, so handlers may run scripts in the page and wait for them.
    void documentComplete(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    PortalProfile& m_profile;
    QPointer<PortalPage> m_newWindowTarget;
    bool m_loading = false;
    LoadEnd m_lastLoadEnd;
    LoadEnd m_completedLoad;
    static inline int s_engineCallbackDepth = 0;
};
