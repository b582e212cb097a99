#pragma once

#include <QWebEnginePage>

// The page of an advert browser. A link that asks for a new window reports its address through
// newWindowAddress instead of opening a window, so the advert's address rule decides what happens.
class AdvertPage : public QWebEnginePage
{
    Q_OBJECT

public:
    AdvertPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

signals:
    void newWindowAddress(const QUrl& url);

protected:
    QWebEnginePage* createWindow(WebWindowType type) override;
};
