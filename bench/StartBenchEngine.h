#pragma once

#include <QCoreApplication>
#include <QHostAddress>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>

// What the engine-only programs of StartBench share with Kandil's start: the event dispatcher and
// the shared drawing context, and trust in the demo portal's certificate (on loopback only; the
// programs are benchmarks and never talk to anything else).
namespace StartBenchEngine {

inline void prepare()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qputenv("QT_NO_GLIB", "1");
}

inline void trustLoopback(QWebEnginePage* page)
{
    QObject::connect(page, &QWebEnginePage::certificateError, page, [](QWebEngineCertificateError error) {
        const QString host = error.url().host();
        if (host == QLatin1String("localhost") || QHostAddress(host).isLoopback())
            error.acceptCertificate();
        else
            error.rejectCertificate();
    });
}

} // namespace StartBenchEngine
