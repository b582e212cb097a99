#pragma once

#include "DemoCertificates.h"

#include <QList>
#include <QPair>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <httplib.h>
#include <memory>
#include <mutex>
#include <thread>

// One request as the server received it.
struct ReceivedRequest
{
    QString method;
    QString target; // path and query, exactly as sent
    QString remoteAddress;
    QList<QPair<QString, QString>> headers; // names as sent, in the order httplib keeps them
    qint64 receivedAtMs = 0;                // when it came in, in milliseconds since the epoch

    // The value of the first header with this name (letter case ignored); empty when absent.
    QString header(const QString& name) const;
};

// An HTTPS server on loopback on a free port, with a certificate from the given CA for "localhost"
// and 127.0.0.1 (or other names). Handlers are registered on http() before start(); the server
// records every request it receives, for tests to read from any thread.
class DemoServer
{
public:
    explicit DemoServer(const DemoCertificates& certificates,
                        const QStringList& dnsNames = {QStringLiteral("localhost")},
                        const QStringList& ipAddresses = {QStringLiteral("127.0.0.1")});
    ~DemoServer();
    DemoServer(const DemoServer&) = delete;
    DemoServer& operator=(const DemoServer&) = delete;

    httplib::Server& http() { return *m_server; }

    // Binds 127.0.0.1 on a free port (or the given one) and serves on a thread of its own.
    bool start(int port = 0);
    void stop();

    int port() const { return m_port; }

    // Binds a server to loopback (port 0: a free one) and serves it on its own thread; the port, or
    // -1 when it cannot be bound. Shared by the portal's HTTPS server and the plain service server.
    static int listenOnLoopback(httplib::Server& server, int port, std::thread& thread);
    QString host() const;   // "localhost:PORT"
    QString origin() const; // "https://localhost:PORT"

    QList<ReceivedRequest> receivedRequests() const;
    QList<ReceivedRequest> receivedRequests(const QString& pathPrefix) const;
    void clearReceivedRequests();

    // Waits in a handler (latency, time-out faults) but returns at once when the server stops.
    void pause(int ms);
    // A pause before every answer.
    void setLatency(int ms) { m_latencyMs = ms; }
    // From now on, for the given time, connections are refused (the listening socket is closed and
    // open connections end), as when the network is gone; then the server listens again on its port.
    // Callable from a handler; an outage already under way is not extended.
    void refuseConnectionsFor(int ms);

private:
    std::unique_ptr<httplib::SSLServer> m_server;
    std::thread m_thread;
    std::thread m_outage;
    std::mutex m_outageMutex; // guards m_outage
    bool m_outageUnderWay = false;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_stopping;
    bool m_stopped = false;
    std::atomic_int m_latencyMs = 0;
    QList<ReceivedRequest> m_received;
};
