#pragma once

#include "DemoCertificates.h"
#include "DemoChaos.h"
#include "DemoPortalOptions.h"
#include "DemoServer.h"
#include "DemoService.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>

// The stand-in for the e-Beyanname portal and the maker's service: an HTTPS server on loopback whose
// routes come in areas (login and session, lists, documents, service), each registered by a class of
// its own. Tests read what it received through server().
class DemoPortal
{
public:
    explicit DemoPortal(DemoPortalOptions options = {});

    bool start(int port = 0) { return m_server.start(port); }
    void stop() { m_server.stop(); }

    DemoServer& server() { return m_server; }
    httplib::Server& http() { return m_server.http(); }
    const DemoPortalOptions& options() const { return m_options; }
    const DemoCertificates& certificates() const { return m_certificates; }
    // The maker's service: its routes are on this server too; start() it for its plain HTTP server.
    DemoService& service() { return m_service; }

    QString host() const { return m_server.host(); } // for Portal/Host
    QString origin() const { return m_server.origin(); }
    bool writeCaPem(const QString& path) const { return m_certificates.writeCaPem(path); }

    // Sessions: a token is handed out at login and ends with a logout.
    QString openSession(const QString& userCode);
    bool isSessionOpen(const QString& token) const;
    QString sessionUser(const QString& token) const;
    // Ends the session with this token; true when there was one.
    bool closeSession(const QString& token);
    // Ends every session of this user code; the number ended.
    int closeSessionsOf(const QString& userCode);
    // The user codes whose sessions a logout request named, in order (also when none was open).
    QStringList logoutUserCodes() const;
    void recordLogout(const QString& userCode);

    // The chaos mode's answers and records; null unless the options name a chaos seed.
    DemoChaos* chaos() { return m_chaos.get(); }

    // The deadline-day faults: counts the answers given under a name; true while fewer than `times`
    // were given (-1: always), and that answer is then counted.
    bool takeFaultAnswer(const QString& name, int times);

private:
    DemoPortalOptions m_options;
    DemoCertificates m_certificates;
    std::unique_ptr<DemoChaos> m_chaos;
    DemoService m_service; // before the server, so the server stops first
    DemoServer m_server;
    mutable std::mutex m_mutex;
    QHash<QString, QString> m_sessions; // token -> user code
    QStringList m_logoutUserCodes;
    QHash<QString, int> m_faultAnswers;
};
