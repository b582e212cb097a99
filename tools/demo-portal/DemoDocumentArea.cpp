/*
 * Serves the documents and the session check, and builds the links, file names and small PDFs they
 * use. registerRoutes() makes one FaultDice and one DeadlineDay, which the /belge handler keeps
 * across requests. Unless the portal has a chaos, which then takes over, answerDocument() tries
 * the busy answers, the outage, the ended session, the request check and the single-document
 * faults in that order, then waits, rolls a fault and sends the document. Documents sent whole are
 * counted, and that count starts the outage, the session's end and the holding of later requests.
 */
#include "DemoDocumentArea.h"

#include "DemoHtml.h"
#include "DemoLoginArea.h"
#include "DemoPortal.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

const QStringList kFaults = {u"documentStatus500"_s, u"documentNoDisposition"_s, u"documentRedirect"_s,
                             u"documentTimeout"_s, u"documentTruncated"_s};

// Decides which answers fail; seeded, so a run with the same options fails the same answers.
class FaultDice
{
public:
    explicit FaultDice(const DemoPortalOptions& options) : m_random(20170101)
    {
        for (const QString& fault : kFaults) {
            if (options.hasFault(fault))
                m_faults.append(fault);
        }
        m_percent = options.documentFaultPercent;
    }

    // The fault for the next answer; empty for a good answer.
    QString roll()
    {
        const std::lock_guard lock(m_mutex);
        // bounded(100) gives 0 to 99: at 30 percent, 0 to 29 fail; 0 means no answer fails and 100
        // all of them. Without enabled faults nothing is drawn.
        if (m_faults.isEmpty() || int(m_random.bounded(100)) >= m_percent)
            return QString();
        return m_faults.at(int(m_random.bounded(qsizetype(m_faults.size()))));
    }

private:
    std::mutex m_mutex;
    QRandomGenerator m_random;
    QStringList m_faults;
    int m_percent = 100;
};

// The deadline-day faults: a busy portal, an outage and a session that ends, counted over the
// document answers.
class DeadlineDay
{
public:
    explicit DeadlineDay(const DemoPortalOptions& options) : m_options(options) {}

    // Answers 503 with Retry-After while the busy answers last; true when it did.
    bool answeredBusy(httplib::Response& response)
    {
        {
            // Check and count share one lock, so parallel requests cannot get more than
            // busyAnswers busy answers; with 2, the third request goes on.
            const std::lock_guard lock(m_mutex);
            if (m_busyAnswered >= m_options.busyAnswers)
                return false;
            ++m_busyAnswered;
        }
        response.status = 503;
        response.set_header("Retry-After", m_options.busyRetryAfter.toStdString());
        response.set_content("<html><body>Sistem yoğun</body></html>", "text/html");
        return true;
    }

    // A request that slipped in between the outage's start and the listener's close: its connection
    // ends without a complete answer, as it would with the network gone. True when it did.
    bool answeredCutOff(httplib::Response& response)
    {
        {
            const std::lock_guard lock(m_mutex);
            if (m_outageUntil.hasExpired())
                return false;
        }
        response.set_header("Connection", "close");
        response.set_content_provider(1024, "application/pdf",
                                      [](size_t, size_t, httplib::DataSink&) { return false; });
        return true;
    }

    // Whether the login page stands in for a document of this ended session.
    bool endedSession(DemoPortal& portal, const QString& token) const
    {
        // A token counts as ended here if this class ended it and the portal has it closed; one
        // closed elsewhere gets the plain 403.
        const std::lock_guard lock(m_mutex);
        return m_options.sessionEndsAfterDocuments >= 0 && m_endedTokens.contains(token) &&
               !portal.isSessionOpen(token);
    }

    // Whether document requests are held now: heldAfterDocuments documents have been served.
    bool holding() const
    {
        const std::lock_guard lock(m_mutex);
        return m_options.heldAfterDocuments >= 0 && m_served >= m_options.heldAfterDocuments;
    }

    // After a document was answered: the outage or the session's end may begin now.
    void documentServed(DemoPortal& portal, const QString& token)
    {
        // The flags are set under the lock and acted on after it, so the portal is not called with
        // m_mutex held. m_served grows by one per call, so each equality holds at most once: with
        // outageAfterDocuments = 3 the outage starts with the third document.
        bool outage = false;
        bool sessionEnds = false;
        {
            const std::lock_guard lock(m_mutex);
            ++m_served;
            outage = m_served == m_options.outageAfterDocuments && m_options.outageMs > 0;
            sessionEnds = m_served == m_options.sessionEndsAfterDocuments;
            if (sessionEnds)
                m_endedTokens.insert(token);
            // Set before the listener is told to close, so that a request arriving in between is
            // caught by answeredCutOff().
            if (outage)
                m_outageUntil = QDeadlineTimer(m_options.outageMs);
        }
        if (sessionEnds)
            portal.closeSession(token);
        if (outage)
            portal.server().refuseConnectionsFor(m_options.outageMs);
    }

private:
    const DemoPortalOptions& m_options;
    mutable std::mutex m_mutex;
    int m_busyAnswered = 0;
    int m_served = 0;
    QSet<QString> m_endedTokens;
    QDeadlineTimer m_outageUntil; // expired until an outage begins
};

// A request with a token the portal does not know.
void answerInvalidSession(httplib::Response& response)
{
    response.status = 403;
    response.set_content(DemoHtml::utf8(DemoHtml::invalidSessionPage()), "text/html; charset=utf-8");
}

// A document request of a session that has ended, answered as the options say.
void answerEndedSession(const QString& how, httplib::Response& response)
{
    if (how == u"redirect"_s) {
        response.set_redirect("/index.html");
    } else if (how == u"403"_s) {
        answerInvalidSession(response);
    } else if (how == u"401"_s) {
        response.status = 401;
        response.set_content(DemoHtml::utf8(DemoHtml::notice(u"Yetkisiz erişim."_s)), "text/html; charset=utf-8");
    } else {
        // As the portal does once a session has ended: its login page instead of the document.
        response.set_content(DemoHtml::utf8(DemoLoginArea::loginPage()), "text/html; charset=utf-8");
    }
}

// The faults of single documents and the busy page; true when one answered.
bool answeredFault(DemoPortal& portal, const QString& kind, const QString& oid, httplib::Response& response)
{
    const DemoPortalOptions& options = portal.options();
    if (!oid.isEmpty() && oid == options.alwaysFailingOid &&
        (options.alwaysFailingKind.isEmpty() || kind == options.alwaysFailingKind)) {
        response.status = 500;
        response.set_content("<html><body>Sunucu hatası</body></html>", "text/html");
        return true;
    }
    if (!oid.isEmpty() && oid == options.missingOid) {
        response.status = 404;
        response.set_content(DemoHtml::utf8(DemoHtml::notice(u"Belge bulunamadı."_s)), "text/html; charset=utf-8");
        return true;
    }
    // No status is set, so this goes out as 200 and the client has to tell it from a document by
    // its content.
    if (options.busyPageAnswers > 0 && portal.takeFaultAnswer(u"busyPage"_s, options.busyPageAnswers)) {
        response.set_content(DemoHtml::utf8(DemoHtml::page(
                                 u"e-Beyanname"_s, {},
                                 u"<p>Sistem yoğunluğu nedeniyle işleminiz şu anda gerçekleştirilemiyor. Lütfen daha "
                                 u"sonra tekrar deneyiniz.</p>\n"_s)),
                             "text/html; charset=utf-8");
        return true;
    }
    return false;
}

void answerDocument(DemoPortal& portal, FaultDice& dice, DeadlineDay& deadlineDay, const httplib::Request& request,
                    httplib::Response& response)
{
    const QString kind = QString::fromStdString(request.get_param_value("tur"));
    const QString oid = QString::fromStdString(request.get_param_value("oid"));
    const QString token = QString::fromStdString(request.get_param_value("TOKEN"));
    if (deadlineDay.answeredBusy(response) || deadlineDay.answeredCutOff(response))
        return;
    // Must precede the check below, which would give a closed token a 403 whatever
    // sessionEndAnswer says.
    if (deadlineDay.endedSession(portal, token)) {
        answerEndedSession(portal.options().sessionEndAnswer, response);
        return;
    }
    if ((kind != u"BYN"_s && kind != u"THK"_s) || oid.isEmpty() || !portal.isSessionOpen(token)) {
        answerInvalidSession(response);
        return;
    }
    if (answeredFault(portal, kind, oid, response))
        return;
    const DemoPortalOptions& options = portal.options();
    // takeFaultAnswer() is reached only while holding, so earlier requests do not use up the held
    // answers. A held request is then answered as usual, with documentLatencyMs on top.
    if (deadlineDay.holding() && portal.takeFaultAnswer(u"held"_s, options.heldAnswers))
        portal.server().pause(options.heldMs);
    if (options.documentLatencyMs > 0)
        portal.server().pause(options.documentLatencyMs);

    // Rolled after the refusals, so rejected requests take no draw and leave the sequence of
    // faults as it was.
    const QString fault = dice.roll();
    if (fault == u"documentStatus500"_s) {
        response.status = 500;
        response.set_content("<html><body>Sunucu hatası</body></html>", "text/html");
        return;
    }
    if (fault == u"documentRedirect"_s) {
        response.set_redirect("/index.html");
        return;
    }
    if (fault == u"documentTimeout"_s) {
        portal.server().pause(options.documentStallMs);
        return;
    }

    const std::string name = DemoDocumentArea::fileName(kind, oid).toStdString();
    const QString title = (kind == u"BYN"_s ? u"Beyanname "_s : u"Tahakkuk "_s) + oid;
    auto body = std::make_shared<std::string>(DemoDocumentArea::pdf(title).toStdString());
    if (fault != u"documentNoDisposition"_s)
        response.set_header("Content-Disposition", "attachment; filename=" + name);
    if (fault == u"documentTruncated"_s) {
        // Announces the whole body and ends the connection after half of it.
        response.set_content_provider(body->size(), "application/pdf",
                                      [body](size_t offset, size_t, httplib::DataSink& sink) {
                                          const size_t half = body->size() / 2;
                                          if (offset >= half)
                                              return false;
                                          sink.write(body->data() + offset, half - offset);
                                          return true;
                                      });
        return;
    }
    response.set_content(*body, "application/pdf");
    // Failed, refused and truncated answers returned earlier, so they do not bring the outage or
    // the session's end closer.
    deadlineDay.documentServed(portal, token);
}

} // namespace

void DemoDocumentArea::registerRoutes(DemoPortal& portal)
{
    // Shared pointers let the stored handler keep both after this function returns, so their
    // counts run across requests. The portal is captured by reference and must outlive its
    // handlers.
    auto dice = std::make_shared<FaultDice>(portal.options());
    auto deadlineDay = std::make_shared<DeadlineDay>(portal.options());
    portal.http().Get("/belge",
                      [&portal, dice, deadlineDay](const httplib::Request& request, httplib::Response& response) {
                          if (DemoChaos* chaos = portal.chaos())
                              chaos->answer(portal, request, response);
                          else
                              answerDocument(portal, *dice, *deadlineDay, request, response);
                      });
    // documentScript() compares this text with "acik" exactly; any other word sends the user to
    // the login page.
    portal.http().Get("/oturum", [&portal](const httplib::Request& request, httplib::Response& response) {
        const QString token = QString::fromStdString(request.get_param_value("TOKEN"));
        response.set_content(portal.isSessionOpen(token) ? "acik" : "kapali", "text/plain");
    });
}

QString DemoDocumentArea::documentScript(bool asksForSession)
{
    // Relies on the page to define sessionToken. With asksForSession the script asks /oturum
    // first, past the browser's cache so that an old "acik" is not reused, and an ended session
    // leads to the login page; otherwise the document's address opens directly and the user sees
    // whatever /belge answers.
    return u"<script>\nvar oturumSorulur = "_s + (asksForSession ? u"true"_s : u"false"_s) + uR"~(;
function belgeAc(tur, oid) {
  var adres = "/belge?tur=" + tur + "&oid=" + encodeURIComponent(oid) + "&TOKEN=" + encodeURIComponent(sessionToken);
  if (!oturumSorulur) {
    window.open(adres, "_blank");
    return;
  }
  fetch("/oturum?TOKEN=" + encodeURIComponent(sessionToken), { cache: "no-store" })
    .then(function (cevap) { return cevap.text(); })
    .then(function (durum) {
      if (durum === "acik")
        window.open(adres, "_blank");
      else
        window.location.href = "/giris.html";
    });
}
function beyannameGoruntule(oid) { belgeAc("BYN", oid); }
function tahakkukGoruntule(oid) { belgeAc("THK", oid); }
</script>
)~"_s;
}

// Must match the address belgeAc() builds. An '&' in the token becomes %26 and stays part of it;
// kind goes in as it is, so it has to be plain.
QString DemoDocumentArea::documentTarget(const QString& kind, const QString& oid, const QString& token)
{
    return u"/belge?tur="_s + kind + u"&oid="_s + QString::fromLatin1(QUrl::toPercentEncoding(oid)) + u"&TOKEN="_s +
           QString::fromLatin1(QUrl::toPercentEncoding(token));
}

// For kind BYN, oid "70-00/ş1" gives "70001_1_KDV1_201701_000001_BYN.pdf". isLetterOrNumber()
// accepts ş, so the 0x80 test is what keeps the name ASCII. Different oids can share a name, such
// as "70-00" and "7000".
QString DemoDocumentArea::fileName(const QString& kind, const QString& oid)
{
    QString safeOid;
    for (const QChar ch : oid) {
        if (ch.isLetterOrNumber() && ch.unicode() < 0x80)
            safeOid += ch;
    }
    return safeOid + u"_1_KDV1_201701_000001_"_s + kind + u".pdf"_s;
}

QByteArray DemoDocumentArea::pdf(const QString& text)
{
    QByteArray escaped;
    // toLatin1() turns characters outside Latin-1 into '?'. Parentheses delimit a PDF string and
    // the backslash escapes, so "a(b)" is written "a\(b\)".
    for (const char ch : text.toLatin1()) {
        if (ch == '(' || ch == ')' || ch == '\\')
            escaped += '\\';
        escaped += ch;
    }
    // Starts 72 points from the left and, on the 792-point page, 72 below the top. F1 has to match
    // the font name in the page's resources.
    const QByteArray stream = "BT /F1 18 Tf 72 720 Td (" + escaped + ") Tj ET";
    // An object's number is its place plus one, and the "2 0 R" references rely on that, so
    // entries cannot be moved alone. /Length counts the escaped stream without the line break
    // before endstream.
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> "
        "/Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended; the header line is 9 bytes, so the first offset is
        // 9.
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // A reader finds entries by size, so each must be 20 bytes: 10 digits, space, 5 digits, space,
    // letter, space, line feed.
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}
