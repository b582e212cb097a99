/*
 * Answers the service's requests from text and files held in memory and notes each one it handles.
 * The same handlers can run on several servers at once: the constructor puts them on the object's
 * own plain server, and DemoPortal adds them to its HTTPS one. The answer, the files and the
 * request record are therefore shared between threads, and a mutex guards them. Routes are tried
 * in the order they were added, so the catch-all for files must stay last.
 */
#include "DemoService.h"

#include "DemoHtml.h"
#include "DemoServer.h"

#include <chrono>

using namespace Qt::StringLiterals;

DemoService::DemoService() : m_server(std::make_unique<httplib::Server>())
{
    registerRoutes(*m_server);
}

DemoService::~DemoService()
{
    stop();
}

bool DemoService::start(int port)
{
    m_port = DemoServer::listenOnLoopback(*m_server, port, m_thread);
    return m_port > 0;
}

void DemoService::stop()
{
    // stop() has to come before join(), since the thread serves until told to end. After a stop,
    // or without a successful start, nothing is joinable, so the destructor can call this again.
    if (m_thread.joinable()) {
        m_server->stop();
        m_thread.join();
    }
}

QString DemoService::host() const
{
    return u"127.0.0.1:%1"_s.arg(m_port);
}

QString DemoService::origin() const
{
    return u"http://"_s + host();
}

void DemoService::setAnswer(const QString& text)
{
    const std::lock_guard lock(m_mutex);
    m_answer = text;
}

// The path is the whole request path, "/kandil/" included, as the lookup compares it exactly. An
// empty signature leaves an entry already at path + ".sig" as it is.
void DemoService::addFile(const QString& path, const QByteArray& content, const QByteArray& signature)
{
    const std::lock_guard lock(m_mutex);
    m_files.insert(path, content);
    if (!signature.isEmpty())
        m_files.insert(path + u".sig"_s, signature);
}

QStringList DemoService::receivedTargets(const QString& pathPrefix) const
{
    const std::lock_guard lock(m_mutex);
    QStringList matching;
    for (const QString& target : m_received) {
        if (target.startsWith(pathPrefix))
            matching.append(target);
    }
    return matching;
}

QStringList DemoService::receivedAcceptValues(const QString& pathPrefix) const
{
    const std::lock_guard lock(m_mutex);
    QStringList matching;
    for (qsizetype i = 0; i < m_received.size(); ++i) {
        // record() adds to both lists under one lock, so the entries at index i belong to the same
        // request.
        if (m_received.at(i).startsWith(pathPrefix))
            matching.append(m_receivedAccept.at(i));
    }
    return matching;
}

void DemoService::record(const httplib::Request& request)
{
    const std::lock_guard lock(m_mutex);
    m_received.append(QString::fromStdString(request.target));
    m_receivedAccept.append(QString::fromStdString(request.get_header_value("Accept")));
}

// One arg() call fills every %1, so the address for TOP becomes the origin plus
// /kandil/reklam/ust.html, which the advert route below answers with advertPage("ust").
QString DemoService::sampleAnswer(const QString& origin)
{
    const QString pages = origin + u"/kandil/reklam/"_s;
    // The last line never takes effect, so the answer ends with one that needs none.
    return u"BANNER.MIDDLE:%1orta.html|5|400x300\r\n"
           u"BANNER.TOP:%1ust.html|600x60\r\n"
           u"BANNER.LEFT:%1sol.html|120x400\r\n"
           u"BANNER.RIGHT:%1sag.html|120x400\r\n"
           u"BANNER.BUTTOM:%1alt.html|600x60\r\n"
           u"BANNER.OTURUMKURTAR:%1oturumkurtar.html|353x343\r\n"
           u"END"_s.arg(pages);
}

QString DemoService::advertPage(const QString& name)
{
    const QString body =
        u"<div style=\"font: 14px sans-serif; padding: 8px\"><b>Kandil</b> – %1 reklamı. "
        u"<a id=\"link\" href=\"https://www.example.com/kandil\">Ayrıntılar</a></div>\n"_s.arg(DemoHtml::escape(name));
    return DemoHtml::page(u"Reklam"_s, {}, body);
}

void DemoService::registerRoutes(httplib::Server& server)
{
    server.Get("/kandil/kandil.php", [this](const httplib::Request& request, httplib::Response& response) {
        record(request);
        QString answer;
        {
            const std::lock_guard lock(m_mutex);
            answer = m_answer;
        }
        response.set_content(answer.toStdString(), "text/plain; charset=utf-8");
    });
    // An advert address that moves on to the advert page, as trackers and https upgrades do.
    server.Get(R"(/kandil/reklam/yonlendir/([A-Za-z0-9_-]+))",
               [this](const httplib::Request& request, httplib::Response& response) {
                   record(request);
                   // The target has no host, so the client stays on whichever server it asked;
                   // yonlendir/ust leads to ust.html, and following it adds a second recorded
                   // request.
                   response.set_redirect("/kandil/reklam/" + std::string(request.matches[1]) + ".html");
               });
    server.Get(R"(/kandil/reklam/([A-Za-z0-9_-]+)\.html)",
               [this](const httplib::Request& request, httplib::Response& response) {
                   record(request);
                   response.set_content(DemoHtml::utf8(advertPage(QString::fromStdString(request.matches[1]))),
                                        "text/html; charset=utf-8");
               });
    server.Get(R"(/kandil/.*)", [this](const httplib::Request& request, httplib::Response& response) {
        record(request);
        QByteArray content;
        bool found = false;
        {
            const std::lock_guard lock(m_mutex);
            // request.path leaves out the query, so a file is found whatever follows the question
            // mark. The iterator is valid only while the lock is held, hence the copy.
            const auto it = m_files.constFind(QString::fromStdString(request.path));
            found = it != m_files.constEnd();
            if (found)
                content = it.value();
        }
        if (!found) {
            response.status = 404;
            return;
        }
        response.set_content(content.toStdString(), "application/octet-stream");
    });
}
