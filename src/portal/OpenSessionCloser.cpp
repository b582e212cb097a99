#include "OpenSessionCloser.h"

#include "ExLib.h"
#include "HttpClient.h"
#include "PortalAddresses.h"
#include "ProcessHelpers.h"
#include "ProcessLifetime.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <memory>
#include <thread>

namespace {

// One record a call, shared by the caller and the worker; whoever finishes last releases it.
struct SessionCloseJob
{
    std::atomic_bool ThreadDone = false;
    QString KullaniciKodu;
    QString PortalHost;
    QString ExtraCaFile;
    QPointer<QWidget> Popup;
};

// Runs a step on the window thread and blocks until it has run.
void onWindowThread(const std::function<void()>& step)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), step, Qt::BlockingQueuedConnection);
}

void closeSession(const std::shared_ptr<SessionCloseJob>& job)
{
    onWindowThread([job] {
        if (job->Popup)
            job->Popup->setEnabled(false);
    });
    try {
        HttpClient client(job->ExtraCaFile);
        client.get(PortalAddresses(job->PortalHost).LogoutAddress(job->KullaniciKodu));
    } catch (const std::exception&) {
        // The portal's answer changes nothing here: the close is tried once and never reported.
    }
    onWindowThread([job] {
        if (job->Popup)
            job->Popup->setEnabled(true);
    });
    job->ThreadDone = true;
}

} // namespace

void OpenSessionCloser::EBeyanname_AcikOturumKapat(bool wait, const QString& userCode, const QString& portalHost,
                                                   const QString& extraCaFile, QWidget* popupBrowser,
                                                   const ProcessLifetime& lifetime)
{
    auto job = std::make_shared<SessionCloseJob>();
    job->KullaniciKodu = userCode;
    job->PortalHost = portalHost;
    job->ExtraCaFile = extraCaFile;
    job->Popup = popupBrowser;
    if (TrimBlanks(userCode).isEmpty())
        return;
    std::thread(closeSession, job).detach();
    if (!wait)
        return;
    while (!lifetime.terminationRequested() && !job->ThreadDone)
        WaitWithMessages(1);
}
