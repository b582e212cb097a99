#include "DemoServer.h"

#include <QDateTime>
#include <chrono>

QString ReceivedRequest::header(const QString& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

namespace {

// A port the server binds is its own alone. httplib's default (SO_REUSEPORT on Linux, SO_REUSEADDR on
// Windows) lets a second server bind a port that one listens on, and the connections then go to
// either: a test's server that frees its port for an outage could take another test's port when it
// listens again, and answer that test's requests. SO_REUSEADDR on Linux only lets a port be bound
// again while its closed connections linger.
void ownPortOnly(socket_t socket)
{
    int yes = 1;
#ifdef _WIN32
    setsockopt(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof(yes));
#else
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
#endif
}

// A socket bound to the loopback port and not listening: a connection to it is refused, as to a
// server that is down, and a server that asks for a free port is not given this one meanwhile.
socket_t holdPort(int port)
{
    const socket_t socket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (socket == INVALID_SOCKET)
        return socket;
    ownPortOnly(socket);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        httplib::detail::close_socket(socket);
        return INVALID_SOCKET;
    }
    return socket;
}

} // namespace

DemoServer::DemoServer(const DemoCertificates& certificates, const QStringList& dnsNames,
                       const QStringList& ipAddresses)
{
    const DemoCertificates::Leaf leaf = certificates.issue(dnsNames, ipAddresses);
    m_server = std::make_unique<httplib::SSLServer>(
        [&certificates, leaf](SSL_CTX& context) { return certificates.configureServer(context, leaf); });
    // Like a web server in front of the portal, it keeps a connection open for many requests, not
    // only the library's default of five.
    m_server->set_keep_alive_max_count(1000);
    // Headers and body go out in separate writes; without this a kept connection waits for the
    // client's delayed acknowledgement before the body, some 40 ms an answer.
    m_server->set_tcp_nodelay(true);
    m_server->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
        ReceivedRequest received;
        received.receivedAtMs = QDateTime::currentMSecsSinceEpoch();
        received.method = QString::fromStdString(request.method);
        received.target = QString::fromStdString(request.target);
        received.remoteAddress = QString::fromStdString(request.remote_addr);
        for (const auto& [key, value] : request.headers)
            received.headers.append({QString::fromStdString(key), QString::fromStdString(value)});
        {
            const std::lock_guard lock(m_mutex);
            m_received.append(received);
        }
        if (m_latencyMs > 0)
            pause(m_latencyMs);
        return httplib::Server::HandlerResponse::Unhandled;
    });
}

DemoServer::~DemoServer()
{
    stop();
}

bool DemoServer::start(int port)
{
    if (!m_server->is_valid())
        return false;
    m_port = listenOnLoopback(*m_server, port, m_thread);
    return m_port > 0;
}

int DemoServer::listenOnLoopback(httplib::Server& server, int port, std::thread& thread)
{
    server.set_socket_options(ownPortOnly);
    const int bound =
        port > 0 ? (server.bind_to_port("127.0.0.1", port) ? port : -1) : server.bind_to_any_port("127.0.0.1");
    if (bound <= 0)
        return -1;
    thread = std::thread([&server] { server.listen_after_bind(); });
    while (!server.is_running() && thread.joinable())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return bound;
}

void DemoServer::stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_stopping.notify_all();
    // The outage's thread ends its pause at once and does not listen again.
    {
        const std::lock_guard outageLock(m_outageMutex);
        if (m_outage.joinable())
            m_outage.join();
    }
    if (m_thread.joinable()) {
        m_server->stop();
        m_thread.join();
    }
}

void DemoServer::refuseConnectionsFor(int ms)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_outageUnderWay || m_stopped)
            return;
        m_outageUnderWay = true;
    }
    // A handler cannot stop the server it runs in (the stop waits for it): the outage has a thread.
    const std::lock_guard outageLock(m_outageMutex);
    if (m_outage.joinable())
        m_outage.join(); // the last outage's thread, long done
    m_outage = std::thread([this, ms] {
        m_server->stop();
        if (m_thread.joinable())
            m_thread.join();
        const socket_t held = holdPort(m_port);
        pause(ms);
        if (held != INVALID_SOCKET)
            httplib::detail::close_socket(held);
        {
            const std::lock_guard lock(m_mutex);
            m_outageUnderWay = false;
            if (m_stopped)
                return;
        }
        // stop() joins this thread before it stops the server, so it also ends this new listening.
        listenOnLoopback(*m_server, m_port, m_thread);
    });
}

QString DemoServer::host() const
{
    return QStringLiteral("localhost:%1").arg(m_port);
}

QString DemoServer::origin() const
{
    return QStringLiteral("https://") + host();
}

QList<ReceivedRequest> DemoServer::receivedRequests() const
{
    const std::lock_guard lock(m_mutex);
    return m_received;
}

QList<ReceivedRequest> DemoServer::receivedRequests(const QString& pathPrefix) const
{
    QList<ReceivedRequest> matching;
    for (const ReceivedRequest& request : receivedRequests()) {
        if (request.target.startsWith(pathPrefix))
            matching.append(request);
    }
    return matching;
}

void DemoServer::clearReceivedRequests()
{
    const std::lock_guard lock(m_mutex);
    m_received.clear();
}

void DemoServer::pause(int ms)
{
    std::unique_lock lock(m_mutex);
    m_stopping.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopped; });
}
