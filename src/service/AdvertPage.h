#pragma once

#include <QSet>
#include <QUrl>
#include <QWebEnginePage>

// The page of an advert browser. A link that asks for a new window reports its address through
// newWindowAddress instead of opening a window, so the advert's address rule decides what happens.
// Where the advert's own address redirects (to https, to a tracker's final page) the page remembers
// the targets: they are the advert's own page too, or reloading the advert would never settle.
class AdvertPage : public QWebEnginePage
{
    Q_OBJECT

public:
    AdvertPage(QWebEngineProfile* profile, QObject* parent);

    // True for an address that a load of ours was redirected to.
    bool isRedirectOfOwnLoad(const QUrl& url) const { return m_ownRedirects.contains(url); }

signals:
    void newWindowAddress(const QUrl& url);

protected:
    QWebEnginePage* createWindow(WebWindowType type) override;
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    // The main frame's navigation under way began with a load() of ours and has not finished; script
    // navigations after that are reported as redirects too, but belong to the page.
    bool m_ownLoad = false;
    QSet<QUrl> m_ownRedirects;
};
