#pragma once

#include "RetrySchedule.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class PortalBrowsersUi;
class PortalPage;
struct Pacing;

// Keeps trying the portal's start page in the main page until it is there. A completed start
// address that is not the start page (no connection, a name that does not resolve, a busy or
// maintenance page) leaves the window as it is, tells the user in the main page's notice line why
// and when the next try comes, and loads the start page again: after the first pause, each next
// pause doubled up to the longest, for as long as the program runs.
class StartPageWatch : public QObject
{
    Q_OBJECT

public:
    StartPageWatch(PortalPage* mainPage, const QString& startAddress, PortalBrowsersUi& ui, const Pacing& pacing,
                   QObject* parent = nullptr);

    // For the main page's completed start address: true when it is the portal's start page (the
    // notice goes, the tries stop); otherwise the user is told and the next try is planned.
    bool isStartPageShown();
    // The main page completed another address: the user went elsewhere, so no more tries.
    void stop();
    // The reload button while a try is planned: the try comes at once.
    bool tryNowIfWaiting();

private:
    void tryAgain();
    void tellUnreachable(const QString& reason, int pauseMs);

    QPointer<PortalPage> m_mainPage;
    QString m_startAddress;
    PortalBrowsersUi& m_ui;
    RetrySchedule m_schedule;
    // Failed tries since the start page was last there.
    int m_failures = 0;
    QTimer m_retry;
    // True from a try until its page has been judged: an engine that reports one failed load
    // twice does not skip a pause.
    bool m_tryPending = true;
};
