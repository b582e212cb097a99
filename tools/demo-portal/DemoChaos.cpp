/*
 * Turns a seed into misbehaving answers to document requests. The constructor draws the
 * portal-wide episodes once, while plan() draws a document's behaviour afresh from the seed and
 * its key, so no plan is stored. answer() takes a request through a fixed order: a running
 * episode, the check of kind and session, the document's own failure, then the document itself.
 * Counters, record and served bytes are shared between requests under m_mutex, which is released
 * before a pause or a call into the portal.
 */
#include "DemoChaos.h"

#include "DemoDocumentArea.h"
#include "DemoHtml.h"
#include "DemoLoginArea.h"
#include "DemoPortal.h"

#include <QDateTime>
#include <QRandomGenerator64>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

using Failure = DemoChaos::Failure;

// Failure::None is left out, so a plan drawn as failing gets a real failure. plan() picks by
// index: adding, removing or moving an entry changes what existing seeds do.
const QList<Failure> kFailures = {
    Failure::ConnectionEnds,
    Failure::ShortBody,
    Failure::Silence,
    Failure::Status500,
    Failure::Status502,
    Failure::Status503,
    Failure::Status504,
    Failure::Status403,
    Failure::Status404,
    Failure::Status410,
    Failure::DispatchRedirect,
    Failure::Status304,
    Failure::RedirectWithoutLocation,
    Failure::ErrorPage,
    Failure::ErrorPageWithDisposition,
    Failure::BusyPage,
    Failure::PdfWithoutDisposition,
    Failure::DispositionWithoutName,
};

// The forms a good answer's Content-Disposition takes on real servers; %1 is the file name.
const QStringList kDispositions = {
    u"attachment; filename=%1"_s,
    u"attachment; filename=\"%1\""_s,
    u"attachment;filename=%1"_s,
    u"inline; filename=\"%1\""_s,
    u"attachment; filename=\"belgeler/%1\""_s,
    u"attachment; filename=\"%1\"; filename*=UTF-8''%1"_s,
};

// FNV-1a, so that a document's plan depends on the seed and its name alone, in every process.
quint64 mixedSeed(quint64 seed, const QString& key)
{
    quint64 hash = 14695981039346656037ULL ^ seed;
    for (const char byte : key.toUtf8()) {
        // Where char is signed, a byte above 127 would sign-extend and flip the upper 56 bits; the
        // cast keeps the hash the same on every platform.
        hash ^= quint8(byte);
        hash *= 1099511628211ULL;
    }
    return hash;
}

// Both ends can come up: bounded() leaves out its limit, hence the + 1, and between(random, 1, 3)
// gives 1, 2 or 3. high must not be below low.
int between(QRandomGenerator64& random, int low, int high)
{
    return low + int(random.bounded(quint64(high - low + 1)));
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

void htmlAnswer(httplib::Response& response, int status, const QString& page)
{
    response.status = status;
    response.set_content(DemoHtml::utf8(page), "text/html; charset=utf-8");
}

QString portalPage(const QString& text)
{
    return DemoHtml::page(u"e-Beyanname"_s, {}, u"<p>"_s + text + u"</p>\n"_s);
}

// A front-end's own page while the server behind it is down, as nginx writes it.
void gatewayPage(httplib::Response& response, int status)
{
    const std::string title = status == 502 ? "502 Bad Gateway" : "504 Gateway Time-out";
    response.status = status;
    response.set_content("<html>\r\n<head><title>" + title + "</title></head>\r\n<body>\r\n<center><h1>" + title +
                             "</h1></center>\r\n<hr><center>nginx</center>\r\n</body>\r\n</html>\r\n",
                         "text/html");
}

// The status and headers of a document, then the connection ends after `sent` bytes of it.
void endConnectionAfter(httplib::Response& response, const QByteArray& body, qsizetype sent)
{
    // A shared copy, because the provider runs after the handler has returned and the plan's body
    // is gone.
    auto bytes = std::make_shared<QByteArray>(body.left(sent));
    response.set_header("Connection", "close");
    // Announces the full length but provides less. For a body of 1000 bytes and sent = 500, the
    // call at offset 0 writes 500 bytes and the call at offset 500 returns false, which makes
    // httplib drop the connection. With sent = 0 the first call already returns false, so the
    // client gets headers alone.
    response.set_content_provider(size_t(body.size()), "application/pdf",
                                  [bytes](size_t offset, size_t, httplib::DataSink& sink) {
                                      if (offset >= size_t(bytes->size()))
                                          return false;
                                      sink.write(bytes->constData() + offset, size_t(bytes->size()) - offset);
                                      return true;
                                  });
}

void redirect(httplib::Response& response, const std::string& location)
{
    response.set_redirect(location);
}

} // namespace

// One generator serves the three episodes in turn, and a drawn episode takes extra numbers from
// it, so changing a chance, a range or the order here changes what existing seeds mean. An episode
// that is not drawn keeps request number 0, which no request has.
DemoChaos::DemoChaos(quint64 seed, int heldMs, int silenceMs, int outageMs)
    : m_seed(seed), m_heldMs(heldMs), m_silenceMs(silenceMs)
{
    QRandomGenerator64 random(seed);
    if (random.bounded(100) < 35) {
        m_episodes.outageAtRequest = between(random, 1, 20);
        m_episodes.outageMs = between(random, outageMs / 4, outageMs);
        // The number is cast straight to the enum: a new OutageForm needs a higher limit here, as
        // a new SessionEnd does below.
        m_episodes.outageForm = OutageForm(random.bounded(3));
    }
    if (random.bounded(100) < 20) {
        m_episodes.busyFromRequest = between(random, 1, 20);
        m_episodes.busyRequests = between(random, 1, 3);
    }
    if (random.bounded(100) < 25) {
        m_episodes.sessionEndsAtRequest = between(random, 1, 30);
        m_episodes.sessionEnd = SessionEnd(random.bounded(5));
    }
}

// Builds its own generator per call, so it needs no lock and gives the same plan however often a
// document is asked for. The filler after the PDF is one line starting with '%', a comment in PDF
// syntax, so it changes the size without adding content.
DemoChaos::DocumentPlan DemoChaos::plan(const QString& kind, const QString& oid) const
{
    QRandomGenerator64 random(mixedSeed(m_seed, documentKey(kind, oid)));
    DocumentPlan plan;
    // 0 to 54 never fails, 55 to 84 fails the first times and 85 to 99 always: 55, 30 and 15 in a
    // hundred.
    const int persistence = int(random.bounded(100));
    if (persistence >= 55) {
        plan.failure = kFailures.at(int(random.bounded(quint64(kFailures.size()))));
        plan.persistence = persistence < 85 ? Persistence::FirstTimes : Persistence::Always;
        plan.failingTimes = between(random, 1, 3);
    }
    const int delivery = int(random.bounded(100));
    plan.delivery = delivery < 70 ? Delivery::Whole : delivery < 85 ? Delivery::Held : Delivery::Trickle;
    // qMax keeps the range valid when m_heldMs is 0; the pause is then 1 ms.
    plan.heldMs = between(random, 1, qMax(1, m_heldMs));
    plan.fileName = DemoDocumentArea::fileName(kind, oid);
    // One arg() call replaces both %1 marks of the filename* form. The name is plain ASCII, so it
    // needs no percent-encoding there.
    plan.disposition = kDispositions.at(int(random.bounded(quint64(kDispositions.size())))).arg(plan.fileName);
    // Documents of different sizes, from a few hundred bytes to some tens of kilobytes.
    plan.body = DemoDocumentArea::pdf((kind == u"BYN"_s ? u"Beyanname "_s : u"Tahakkuk "_s) + oid) + '%' +
                QByteArray(between(random, 0, 40000), 'k') + '\n';
    return plan;
}

QString DemoChaos::describe(const QStringList& documents) const
{
    QStringList parts;
    if (m_episodes.outageAtRequest > 0)
        parts << u"outage (form %1) of %2 ms at request %3"_s.arg(int(m_episodes.outageForm))
                     .arg(m_episodes.outageMs)
                     .arg(m_episodes.outageAtRequest);
    if (m_episodes.busyFromRequest > 0)
        parts << u"busy for %1 requests from request %2"_s.arg(m_episodes.busyRequests).arg(m_episodes.busyFromRequest);
    if (m_episodes.sessionEndsAtRequest > 0)
        parts << u"session ends (form %1) at request %2"_s.arg(int(m_episodes.sessionEnd))
                     .arg(m_episodes.sessionEndsAtRequest);
    for (const QString& document : documents) {
        // Splits at the first colon alone, so an oid may hold colons: "BYN:a:b" gives "BYN" and
        // "a:b".
        const DocumentPlan plan = this->plan(document.section(u':', 0, 0), document.section(u':', 1));
        if (plan.persistence == Persistence::Never)
            continue;
        parts << document + u' ' + failureName(plan.failure) +
                     (plan.persistence == Persistence::Always ? u" always"_s : u" %1 times"_s.arg(plan.failingTimes));
    }
    return parts.isEmpty() ? u"no faults"_s : parts.join(u"; "_s);
}

QString DemoChaos::history() const
{
    const QList<Answered> answers = answered();
    QStringList parts;
    for (const Answered& answer : answers)
        parts << u"+%1 %2 %3%4"_s.arg(answer.atMs - answers.first().atMs)
                     .arg(answer.document, answer.answer, answer.episode ? u"*"_s : QString());
    return parts.join(u", "_s);
}

// A session that has already ended stays ended: episodeAnswer() checks the ended token without
// looking at m_calm, so the client needs a new token to get documents.
void DemoChaos::calm()
{
    const std::lock_guard lock(m_mutex);
    m_calm = true;
    // An outage of refused connections runs its course; the other forms end now.
    if (m_episodes.outageForm != OutageForm::Refused)
        m_outageUntilMs = 0;
}

void DemoChaos::answer(DemoPortal& portal, const httplib::Request& request, httplib::Response& response)
{
    const QString kind = QString::fromStdString(request.get_param_value("tur"));
    const QString oid = QString::fromStdString(request.get_param_value("oid"));
    const QString token = QString::fromStdString(request.get_param_value("TOKEN"));
    const QString document = documentKey(kind, oid);
    int requestNumber = 0;
    {
        // Counts every document request, even with a bad token or kind, since the episodes start
        // by this number.
        const std::lock_guard lock(m_mutex);
        requestNumber = ++m_requests;
    }
    const QString episode = episodeAnswer(portal, requestNumber, token, response);
    if (!episode.isEmpty()) {
        record(document, episode, true);
        return;
    }
    // Comes after the episodes, since a session ended by one is closed in the portal and would
    // otherwise get this 403 in place of its sessionEnd answer.
    if ((kind != u"BYN"_s && kind != u"THK"_s) || oid.isEmpty() || !portal.isSessionOpen(token)) {
        htmlAnswer(response, 403, portalPage(u"Oturum geçersiz."_s));
        record(document, u"invalidSession"_s, false);
        return;
    }
    const DocumentPlan plan = this->plan(kind, oid);
    int times = 0;
    bool calm = false;
    {
        const std::lock_guard lock(m_mutex);
        // operator[] starts a new document at 0, so its first ask counts as 1. Requests answered
        // by an episode or refused do not get here and so do not use up failing times.
        times = ++m_timesAsked[document];
        calm = m_calm;
    }
    if (!calm && answeredFailure(portal, plan, times, response)) {
        record(document, failureName(plan.failure), false);
        return;
    }
    serveDocument(portal, plan, response);
    {
        const std::lock_guard lock(m_mutex);
        m_served.insert(document, plan.body);
    }
    record(document, u"document"_s, false);
}

// Decides under the lock and acts after it, so the portal is not called with m_mutex held. When
// episodes overlap, the ended session wins over the outage and the outage over the busy spell.
QString DemoChaos::episodeAnswer(DemoPortal& portal, int request, const QString& token, httplib::Response& response)
{
    bool outageBegins = false;
    bool inOutage = false;
    bool busy = false;
    bool sessionEnds = false;
    bool ended = false;
    {
        const std::lock_guard lock(m_mutex);
        if (!m_calm && request == m_episodes.outageAtRequest) {
            outageBegins = true;
            m_outageUntilMs = nowMs() + m_episodes.outageMs;
        }
        inOutage = nowMs() < m_outageUntilMs;
        // Starting at 4 for 3 requests, this covers 4, 5 and 6.
        busy = !m_calm && m_episodes.busyFromRequest > 0 && request >= m_episodes.busyFromRequest &&
               request < m_episodes.busyFromRequest + m_episodes.busyRequests;
        if (!m_calm && request == m_episodes.sessionEndsAtRequest && m_endedToken.isEmpty()) {
            sessionEnds = true;
            m_endedToken = token;
        }
        // Compared by token, so a new login with another token is served while the old one keeps
        // getting the ended answer.
        ended = !m_endedToken.isEmpty() && token == m_endedToken;
        if (ended && m_sessionEndedAt == 0)
            m_sessionEndedAt = request;
    }
    if (sessionEnds)
        portal.closeSession(token);
    if (ended) {
        switch (m_episodes.sessionEnd) {
        case SessionEnd::LoginPage:
            htmlAnswer(response, 200, DemoLoginArea::loginPage());
            break;
        case SessionEnd::StartPageRedirect:
            redirect(response, "/index.html");
            break;
        case SessionEnd::LoginDispatchRedirect:
            redirect(response, "/dispatch?cmd=LOGIN");
            break;
        // The .invalid domain is reserved and does not resolve, so following this redirect fails
        // without reaching a real host.
        case SessionEnd::OtherHostRedirect:
            redirect(response, "https://giris.example.invalid/oturum-acin");
            break;
        case SessionEnd::Forbidden:
            htmlAnswer(response, 403, portalPage(u"Oturum geçersiz."_s));
            break;
        }
        return u"sessionEnded"_s;
    }
    if (inOutage) {
        switch (m_episodes.outageForm) {
        case OutageForm::Refused:
            // This request's connection ends with the network; the next ones find no listener.
            endConnectionAfter(response, DemoDocumentArea::pdf(u"-"_s), 0);
            // Left to the request that starts the outage; repeating it for overlapping requests
            // would ask for the full time again.
            if (outageBegins)
                portal.server().refuseConnectionsFor(m_episodes.outageMs);
            break;
        case OutageForm::GatewayPages:
            gatewayPage(response, request % 2 == 0 ? 502 : 504);
            break;
        case OutageForm::ConnectionsEnd:
            endConnectionAfter(response, DemoDocumentArea::pdf(u"-"_s), 0);
            break;
        }
        return u"outage"_s;
    }
    if (busy) {
        htmlAnswer(response, 503, portalPage(DemoHtml::busyText()));
        // Request 6 carries Retry-After, 7 and 8 do not, so a client has to cope with both.
        if (request % 3 == 0)
            response.set_header("Retry-After", "1");
        return u"busy"_s;
    }
    return QString();
}

bool DemoChaos::answeredFailure(DemoPortal& portal, const DocumentPlan& plan, int times, httplib::Response& response)
{
    // times counts from 1: with failingTimes = 2 the first and second ask fail and the third is
    // served.
    if (plan.persistence == Persistence::Never ||
        (plan.persistence == Persistence::FirstTimes && times > plan.failingTimes))
        return false;
    switch (plan.failure) {
    case Failure::None:
        return false;
    case Failure::ConnectionEnds:
        endConnectionAfter(response, plan.body, 0);
        break;
    case Failure::ShortBody:
        response.set_header("Content-Disposition", plan.disposition.toStdString());
        endConnectionAfter(response, plan.body, plan.body.size() / 2);
        break;
    case Failure::Silence:
        // The handler itself waits, so not even the status line leaves before the silence is over.
        portal.server().pause(m_silenceMs);
        endConnectionAfter(response, plan.body, 0);
        break;
    case Failure::Status500:
        htmlAnswer(response, 500, portalPage(u"Sunucu hatası"_s));
        break;
    case Failure::Status502:
        gatewayPage(response, 502);
        break;
    case Failure::Status503:
        htmlAnswer(response, 503, portalPage(DemoHtml::busyText()));
        break;
    case Failure::Status504:
        gatewayPage(response, 504);
        break;
    case Failure::Status403:
        htmlAnswer(response, 403, portalPage(u"Bu belgeyi görüntüleme yetkiniz yok."_s));
        break;
    case Failure::Status404:
        htmlAnswer(response, 404, portalPage(u"Belge bulunamadı."_s));
        break;
    case Failure::Status410:
        htmlAnswer(response, 410, portalPage(u"Belge artık sunulmuyor."_s));
        break;
    case Failure::DispatchRedirect:
        redirect(response, "/dispatch?cmd=IMAJ_GORUNTULE&goruntuTip=1");
        break;
    case Failure::Status304:
        response.status = 304;
        break;
    case Failure::RedirectWithoutLocation:
        response.status = 302;
        break;
    case Failure::ErrorPage:
        htmlAnswer(response, 200, portalPage(u"Beyanname görüntülenirken bir hata oluştu."_s));
        break;
    case Failure::ErrorPageWithDisposition:
        response.set_header("Content-Disposition", plan.disposition.toStdString());
        // The first ask labels the HTML as HTML, the second as PDF: neither the type nor the file
        // name can be relied on, so the client has to look at the bytes.
        response.set_content(DemoHtml::utf8(portalPage(u"Beyanname görüntülenirken bir hata oluştu."_s)),
                             times % 2 == 0 ? "application/pdf" : "text/html; charset=utf-8");
        break;
    case Failure::BusyPage:
        htmlAnswer(response, 200, portalPage(DemoHtml::busyText()));
        break;
    case Failure::PdfWithoutDisposition:
        response.set_content(plan.body.toStdString(), "application/pdf");
        break;
    case Failure::DispositionWithoutName:
        response.set_header("Content-Disposition", "attachment");
        response.set_content(plan.body.toStdString(), "application/pdf");
        break;
    }
    return true;
}

void DemoChaos::serveDocument(DemoPortal& portal, const DocumentPlan& plan, httplib::Response& response)
{
    response.set_header("Content-Disposition", plan.disposition.toStdString());
    if (plan.delivery == Delivery::Held)
        portal.server().pause(plan.heldMs);
    if (plan.delivery != Delivery::Trickle) {
        response.set_content(plan.body.toStdString(), "application/pdf");
        return;
    }
    // The provider outlives this call, so it shares ownership of a copy; portal is captured by
    // reference and has to outlast the sending.
    auto body = std::make_shared<QByteArray>(plan.body);
    response.set_content_provider(
        size_t(body->size()), "application/pdf", [body, &portal](size_t offset, size_t, httplib::DataSink& sink) {
            constexpr size_t kPiece = 512;
            // httplib calls again with the next offset until the announced size is reached: 1300
            // bytes go as 512, 512 and 276.
            sink.write(body->constData() + offset, qMin(kPiece, size_t(body->size()) - offset));
            portal.server().pause(1);
            return true;
        });
}

void DemoChaos::record(const QString& document, const QString& answer, bool episode)
{
    // Takes the lock itself, and std::mutex is not recursive, so callers must not hold it. Entries
    // stand in the order the answers were made, which can differ from the request numbers.
    const std::lock_guard lock(m_mutex);
    m_answered.append({nowMs(), document, answer, episode});
}

QList<DemoChaos::Answered> DemoChaos::answered() const
{
    const std::lock_guard lock(m_mutex);
    return m_answered;
}

QHash<QString, QByteArray> DemoChaos::served() const
{
    const std::lock_guard lock(m_mutex);
    return m_served;
}

int DemoChaos::sessionEndedAtRequest() const
{
    const std::lock_guard lock(m_mutex);
    return m_sessionEndedAt;
}

// Looks the name up by the enum's number, so the list must follow the order of Failure, None
// first; a new value without a name here shifts later names or reads past the end.
QString DemoChaos::failureName(Failure failure)
{
    static const QStringList names = {
        u"None"_s,
        u"ConnectionEnds"_s,
        u"ShortBody"_s,
        u"Silence"_s,
        u"Status500"_s,
        u"Status502"_s,
        u"Status503"_s,
        u"Status504"_s,
        u"Status403"_s,
        u"Status404"_s,
        u"Status410"_s,
        u"DispatchRedirect"_s,
        u"Status304"_s,
        u"RedirectWithoutLocation"_s,
        u"ErrorPage"_s,
        u"ErrorPageWithDisposition"_s,
        u"BusyPage"_s,
        u"PdfWithoutDisposition"_s,
        u"DispositionWithoutName"_s,
    };
    return names.at(int(failure));
}
