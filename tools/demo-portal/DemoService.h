#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <httplib.h>
#include <memory>
#include <mutex>
#include <thread>

// The maker's service side of the demo: "/kandil/kandil.php" answers with a command text set by the
// test or the demo, small advert pages live under "/kandil/reklam/", and update files with their
// ".sig" signatures under the paths added below "/kandil/". Kandil asks the service over plain HTTP, so this runs its
// own plain server on loopback; the same routes can also be put on the portal's HTTPS server.
class DemoService
{
public:
    DemoService();
    ~DemoService();
    DemoService(const DemoService&) = delete;
    DemoService& operator=(const DemoService&) = delete;

    // Binds 127.0.0.1 on a free port (or the given one) and serves on a thread of its own.
    bool start(int port = 0);
    void stop();

    QString host() const;   // "127.0.0.1:PORT", for Service/Host
    QString origin() const; // "http://127.0.0.1:PORT"

    // The body "/kandil/kandil.php" answers with (UTF-8); empty answers with an empty body.
    void setAnswer(const QString& text);
    // Serves content at a path below "/kandil/" (for example "/kandil/guncelleme/Kandil"); a non-empty
    // signature text is served at path + ".sig".
    void addFile(const QString& path, const QByteArray& content, const QByteArray& signature = {});

    // The targets (path and query) of the requests received whose path starts with the prefix.
    QStringList receivedTargets(const QString& pathPrefix = {}) const;
    // The Accept values of the same requests, in the same order (empty where none was sent).
    QStringList receivedAcceptValues(const QString& pathPrefix = {}) const;

    // Puts the service's routes on another server (the portal's HTTPS one).
    void registerRoutes(httplib::Server& server);

    // An answer that shows every kind of advert, with pages from the given origin.
    static QString sampleAnswer(const QString& origin);

    // A small advert page with a link out, named after the advert's place.
    static QString advertPage(const QString& name);

private:
    void record(const httplib::Request& request);

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    QString m_answer;
    QHash<QString, QByteArray> m_files;
    QStringList m_received;
    QStringList m_receivedAccept;
};
