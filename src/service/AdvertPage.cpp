#include "AdvertPage.h"

AdvertPage::AdvertPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent)
{
    connect(this, &QWebEnginePage::loadFinished, this, [this] { m_ownLoad = false; });
}

QWebEnginePage* AdvertPage::createWindow(WebWindowType)
{
    // A throw-away page catches the first address of the new window and is gone after it.
    auto* catcher = new QWebEnginePage(profile(), this);
    connect(catcher, &QWebEnginePage::urlChanged, this, [this, catcher](const QUrl& url) {
        if (url.isEmpty())
            return;
        catcher->disconnect(this);
        catcher->deleteLater();
        emit newWindowAddress(url);
    });
    return catcher;
}

bool AdvertPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (isMainFrame) {
        // Only the program loads addresses "typed"; links and scripts of the page never do.
        if (type == NavigationTypeRedirect) {
            if (m_ownLoad)
                m_ownRedirects.insert(url);
        } else {
            m_ownLoad = type == NavigationTypeTyped;
        }
    }
    return true;
}
