#include "AdvertPage.h"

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
