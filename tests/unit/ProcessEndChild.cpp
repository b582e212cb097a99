// A child process for the process-ending tests. PROCESS_END_MODE chooses what it does (the mode
// comes from the environment because a restarted copy gets no arguments); PROCESS_END_DIR is a
// folder for its marker files. Markers go to stdout, one a line.
#include "ProcessHelpers.h"
#include "ProcessLifetime.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#ifdef KANDIL_WEB_ENGINE
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#endif
#include <cstdio>
#include <thread>

namespace {

void mark(const char* text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

// Says so when the teardown deletes it, with how many event passes saw the termination request.
class TeardownWitness : public QObject
{
public:
    int passesAfterRequest = 0;

    ~TeardownWitness() override { std::printf("teardown passes-after-request=%d\n", passesAfterRequest); }
};

QString markerPath(const char* name)
{
    return QDir(qEnvironmentVariable("PROCESS_END_DIR")).filePath(QLatin1String(name));
}

void touch(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
}

// A termination request arrives while WaitWithMessages(2000) runs, made on the window thread or on
// a worker.
void terminateDuringWait(ProcessLifetime& lifetime, TeardownWitness* witness, bool fromWorker)
{
    auto* passes = new QTimer(witness);
    passes->setInterval(0);
    QObject::connect(passes, &QTimer::timeout, witness, [&lifetime, witness] {
        if (lifetime.terminationRequested())
            ++witness->passesAfterRequest;
    });
    passes->start();
    QTimer::singleShot(50, witness, [&lifetime, fromWorker] {
        if (fromWorker)
            std::thread([&lifetime] { lifetime.requestTermination(); }).detach();
        else
            lifetime.requestTermination();
    });
    QTimer::singleShot(0, [] {
        mark("waiting");
        WaitWithMessages(2000);
        mark("after-wait");
    });
}

#ifdef KANDIL_WEB_ENGINE
// Quits while browser views are loading, one on the default profile and one on an off-the-record
// profile that is registered before its page, as the portal does.
void quitWithBrowsers(ProcessLifetime& lifetime)
{
    auto* profile = new QWebEngineProfile();
    lifetime.registerForTeardown(profile);
    auto* portalView = new QWebEngineView();
    portalView->setPage(new QWebEnginePage(profile, portalView));
    lifetime.registerForTeardown(portalView);
    auto* plainView = new QWebEngineView();
    lifetime.registerForTeardown(plainView);
    const QUrl page(QStringLiteral("data:text/html,<html><body><p>Kandil</p></body></html>"));
    portalView->setUrl(page);
    plainView->setUrl(page);
    portalView->show();
    plainView->show();
    QObject::connect(portalView, &QWebEngineView::loadFinished, [&lifetime] {
        mark("loaded");
        std::fprintf(stderr, "quitting\n");
        std::fflush(stderr);
        lifetime.quit();
    });
}
#endif

// The first copy restarts itself; the copy it starts leaves a marker and quits.
void restartOnce(ProcessLifetime& lifetime)
{
    QTimer::singleShot(0, [&lifetime] {
        if (QFile::exists(markerPath("first"))) {
            touch(markerPath("second"));
            lifetime.quit();
        }
        touch(markerPath("first"));
        lifetime.restart();
    });
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ProcessLifetime lifetime;
    auto* witness = new TeardownWitness;
    lifetime.registerForTeardown(witness);

    const QString mode = qEnvironmentVariable("PROCESS_END_MODE");
    if (mode == QLatin1String("terminate-during-wait"))
        terminateDuringWait(lifetime, witness, false);
    else if (mode == QLatin1String("terminate-from-worker-during-wait"))
        terminateDuringWait(lifetime, witness, true);
#ifdef KANDIL_WEB_ENGINE
    else if (mode == QLatin1String("quit-with-browsers"))
        quitWithBrowsers(lifetime);
#endif
    else if (mode == QLatin1String("restart"))
        restartOnce(lifetime);
    else
        return 2;
    app.exec();
    mark("loop-ended");
    lifetime.end();
}
