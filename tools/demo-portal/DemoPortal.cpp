/*
 * Builds the portal and holds the state its request handlers share: open sessions, logout records
 * and fault counters. Handlers run on server threads, so the methods on that state each lock
 * m_mutex themselves; it is not recursive, so none may call another while holding it.
 */
#include "DemoPortal.h"

#include "DemoDocumentArea.h"
#include "DemoListArea.h"
#include "DemoLoginArea.h"

#include <QRandomGenerator>

DemoPortal::DemoPortal(DemoPortalOptions options) : m_options(std::move(options)), m_server(m_certificates)
{
    m_server.setLatency(m_options.latencyMs);
    if (m_options.chaosSeed != 0)
        m_chaos = std::make_unique<DemoChaos>(m_options.chaosSeed, m_options.chaosHeldMs, m_options.chaosSilenceMs,
                                              m_options.chaosOutageMs);
    DemoLoginArea::registerRoutes(*this);
    DemoDocumentArea::registerRoutes(*this);
    DemoListArea::registerRoutes(*this);
    m_service.registerRoutes(m_server.http());
}

QString DemoPortal::openSession(const QString& userCode)
{
    QString token;
    // Four 32-bit numbers, each padded to 8 hex digits (0x1F becomes 0000001F), give a token of
    // exactly 32 characters.
    for (int i = 0; i < 4; ++i)
        token += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0')).toUpper();
    const std::lock_guard lock(m_mutex);
    m_sessions.insert(token, userCode);
    return token;
}

bool DemoPortal::isSessionOpen(const QString& token) const
{
    const std::lock_guard lock(m_mutex);
    return m_sessions.contains(token);
}

QString DemoPortal::sessionUser(const QString& token) const
{
    const std::lock_guard lock(m_mutex);
    return m_sessions.value(token);
}

bool DemoPortal::closeSession(const QString& token)
{
    const std::lock_guard lock(m_mutex);
    return m_sessions.remove(token) > 0;
}

int DemoPortal::closeSessionsOf(const QString& userCode)
{
    const std::lock_guard lock(m_mutex);
    return int(m_sessions.removeIf([&userCode](auto it) { return it.value() == userCode; }));
}

QStringList DemoPortal::logoutUserCodes() const
{
    const std::lock_guard lock(m_mutex);
    return m_logoutUserCodes;
}

void DemoPortal::recordLogout(const QString& userCode)
{
    const std::lock_guard lock(m_mutex);
    m_logoutUserCodes.append(userCode);
}

bool DemoPortal::takeFaultAnswer(const QString& name, int times)
{
    const std::lock_guard lock(m_mutex);
    // A name seen for the first time starts at 0. With times 2 the calls give true, true, false;
    // with 0 the first is already false; a negative value skips the limit.
    int& given = m_faultAnswers[name];
    if (times >= 0 && given >= times)
        return false;
    ++given;
    return true;
}
