/*
 * Checks, without a network, how an answer to a document request is classified. A data function
 * fills a table in which a row holds one simulated answer (address, status, header lines, body,
 * client failure) and the reading expected of it. The test function runs once per row: it copies
 * the row into a DocumentReply, passes it to ReadPortalAnswer with a fixed time, and compares
 * kind, reason or file name, waiting time and kept page. Two small helpers supply the header lines
 * around which the rows are built, so a row spells out just what makes it special.
 */
#include "DemoHtml.h"
#include "DemoLoginArea.h"
#include "PortalAnswer.h"

#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;

using Kind = PortalAnswer::Kind;

// QTest keeps table cells as type-erased values, so the enums used with addColumn and QFETCH are
// registered with Qt's meta-type system. The macro has to stand at global scope, outside the
// unnamed namespace below.
Q_DECLARE_METATYPE(PortalAnswer::Kind)
Q_DECLARE_METATYPE(HttpError::Cause)

namespace {

// A document address of the real portal and one of the demo portal on loopback.
const QUrl kPortalDocument(
    u"https://ebeyanname.gib.gov.tr/dispatch?cmd=IMAJ&subcmd=BEYANNAMEGORUNTULE&beyannameOid=1a2b3c&TOKEN=x"_s);
// The port matters: the redirect rows expect /index.html on this host and port to be the portal's
// own page, and the same path on port 9999 to be another server.
const QUrl kDemoDocument(u"https://localhost:4443/belge?tur=BYN&oid=5001&TOKEN=abc"_s);

// A fixed clock keeps the date form of Retry-After testable. It lies exactly one minute before the
// date in the 429 row; changing either one changes that row's expected 60000 ms.
const QDateTime kNow = QDateTime(QDate(2026, 10, 21), QTime(7, 27), QTimeZone::utc());

// The header lines the demo portal's server (cpp-httplib) sends with an answer of this type.
QStringList demoHeaders(const QString& contentType, const QStringList& more = {})
{
    // The length is a constant 120 whatever body a row has, so the expected readings do not depend
    // on it matching the body.
    return more + QStringList{u"Accept-Ranges: bytes"_s, u"Content-Length: 120"_s, u"Content-Type: "_s + contentType,
                              u"Keep-Alive: timeout=5, max=5"_s};
}

// The header lines a real server (Apache in front of a Java application) sends.
QStringList realHeaders(const QStringList& more = {})
{
    // There is no Content-Type here: a row that needs one passes it in `more`, and the row for a
    // page without a type relies on its absence. Content-Length stays 0 even in rows that have a
    // body.
    return QStringList{u"Date: Wed, 21 Oct 2026 07:27:00 GMT"_s, u"Server: Apache"_s,
                       u"X-Frame-Options: SAMEORIGIN"_s} +
           more + QStringList{u"Content-Length: 0"_s, u"Keep-Alive: timeout=5, max=100"_s, u"Connection: Keep-Alive"_s};
}

QByteArray busyPage()
{
    // The busy-page row looks for the opening words of this text in the kept page, so the two have
    // to change together.
    return QByteArray::fromStdString(
        DemoHtml::utf8(DemoHtml::page(u"e-Beyanname"_s, {},
                                      u"<p>Sistem yoğunluğu nedeniyle işleminiz şu anda gerçekleştirilemiyor. Lütfen "
                                      u"daha sonra tekrar deneyiniz.</p>\n"_s)));
}

} // namespace

// What each answer to a document request is, with the headers and bodies the demo portal and a real
// server send: every row of the reading, and the edges between its rows.
class tst_PortalAnswer : public QObject
{
    Q_OBJECT

private slots:
    // QTest pairs the functions by name: the one ending in _data runs first and the other is then
    // called once for each row it added.
    void answersAreReadForWhatTheyAre_data();
    void answersAreReadForWhatTheyAre();
};

void tst_PortalAnswer::answersAreReadForWhatTheyAre_data()
{
    // Cells are streamed by position, so both helpers below must write them in exactly this order
    // and with these types; the test function fetches them by these names.
    QTest::addColumn<QUrl>("address");
    QTest::addColumn<int>("status"); // 0: no answer
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("failure");        // the client's text
    QTest::addColumn<QString>("passingReason");  // no answer: a cause that passes
    QTest::addColumn<HttpError::Cause>("cause"); // no answer: a cause of ours
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("reason"); // the reason read, or the file name of a document
    // -1 stands for an answer that names no waiting time.
    QTest::addColumn<qint64>("retryAfterMs");
    QTest::addColumn<QString>("pageShows"); // a text of the page kept for support; empty: none kept

    using Cause = HttpError::Cause;
    const QString none;
    // Builds a row in which no HTTP answer arrived: status 0, no header lines, no body, and
    // therefore neither a waiting time nor a page. The cast on -1 is needed because QTest checks
    // the streamed type against the column, and a plain int would not match qint64.
    const auto noAnswer = [&](const char* name, const QString& failure, const QString& passing, Cause cause, Kind kind,
                              const QString& reason) {
        QTest::newRow(name) << kDemoDocument << 0 << QStringList() << QByteArray() << failure << passing << cause
                            << kind << reason << qint64(-1) << none;
    };
    // When a passing reason is set, the kind is Outage and that reason is what is told; the
    // client's English text must not show up in it.
    noAnswer("refused", u"Failed to connect to localhost port 4443 after 0 ms: Connection refused"_s,
             u"bağlantı kurulamadı"_s, Cause::Other, Kind::Outage, u"bağlantı kurulamadı"_s);
    noAnswer("reset", u"Recv failure: Connection reset by peer"_s, u"bağlantı kesildi"_s, Cause::Other, Kind::Outage,
             u"bağlantı kesildi"_s);
    noAnswer("timed out", u"Read timed out: no data for 30000 ms."_s, u"zaman aşımı"_s, Cause::Other, Kind::Outage,
             u"zaman aşımı"_s);
    noAnswer("name not resolved", u"Could not resolve host: ebeyanname.gib.gov.tr"_s, u"sunucu adı çözülemedi"_s,
             Cause::Other, Kind::Outage, u"sunucu adı çözülemedi"_s);
    noAnswer("TLS handshake failed", u"OpenSSL SSL_connect: SSL_ERROR_SYSCALL"_s, u"TLS bağlantısı kurulamadı"_s,
             Cause::Other, Kind::Outage, u"TLS bağlantısı kurulamadı"_s);
    // Causes of ours: told in Turkish, never blamed on the portal.
    noAnswer("certificate not trusted: every document",
             u"SSL certificate problem: unable to get local issuer certificate"_s, none, Cause::Untrusted,
             Kind::LocalForRun, u"portalın güvenlik sertifikası doğrulanamadı"_s);
    noAnswer("extra CA unreadable: every document", u"The extra CA file could not be read: /x/ca.pem"_s, none,
             Cause::TrustSetup, Kind::LocalForRun, u"ek güvenilir sertifika dosyası (Tls/ExtraCaFile) okunamadı"_s);
    // Here the client's own sentence is passed on unchanged, full stop included, which is why the
    // full-stop check in the test function exempts this kind.
    noAnswer("answer past the size bound: this document", u"Sunucunun yanıtı çok uzun: en çok 10 bayt kabul edilir."_s,
             none, Cause::TooLong, Kind::LocalForDocument,
             u"Sunucunun yanıtı çok uzun: en çok 10 bayt kabul edilir."_s);
    // With neither a passing reason nor a specific cause, the reading falls back to the client's
    // text and counts against this document alone.
    noAnswer("another failure of the client", u"Unsupported protocol"_s, none, Cause::Other, Kind::DocumentFailed,
             u"Unsupported protocol"_s);

    // Builds a row in which an HTTP answer did arrive. The passing reason is empty and the cause
    // is Other, so status, header lines and body have to decide the reading.
    const auto row = [&](const char* name, const QUrl& address, int status, const QStringList& headers,
                         const QByteArray& body, Kind kind, const QString& reason, qint64 retryAfterMs = -1,
                         const QString& pageShows = {}) {
        // A status outside 200 to 299 also carries a client failure, for example "HTTP/1.1 503".
        // The expected reasons are worded differently, so a reading that merely echoed this text
        // would fail.
        const QString failure = status >= 200 && status < 300 ? QString() : u"HTTP/1.1 %1"_s.arg(status);
        QTest::newRow(name) << address << status << headers << body << failure << none << Cause::Other << kind << reason
                            << retryAfterMs << pageShows;
    };
    // Body of the 500 row, which names no page text: an HTML body on a server error must still
    // leave the kept page empty.
    const QByteArray errorPage = "<html><body>Sunucu hatası</body></html>";
    const auto htmlUtf8 = [](const QString& text) {
        return QByteArray::fromStdString(DemoHtml::utf8(DemoHtml::page(u"e-Beyanname"_s, {}, text)));
    };
    // Shared by rows of three kinds: a document, an error page and a login page. A file name in
    // the header is thus not enough to make an answer a document.
    const QString dispositionLine = u"Content-Disposition: attachment; filename=5001_1_KDV1_201701_000001_BYN.pdf"_s;

    // Busy.
    row("503 with Retry-After seconds (demo)", kDemoDocument, 503, demoHeaders(u"text/html"_s, {u"Retry-After: 1"_s}),
        {}, Kind::PortalBusy, u"portal yanıt veremiyor (HTTP 503)"_s, 1000);
    // The date is 07:28:00 and kNow is 07:27:00, so the wait is 60 s, or 60000 ms.
    row("429 with Retry-After date (real)", kPortalDocument, 429,
        realHeaders({u"Retry-After: Wed, 21 Oct 2026 07:28:00 GMT"_s}), {}, Kind::PortalBusy,
        u"portal yanıt veremiyor (HTTP 429)"_s, 60000);
    row("408 (real)", kPortalDocument, 408, realHeaders({u"Connection: close"_s}), {}, Kind::PortalBusy,
        u"portal yanıt veremiyor (HTTP 408)"_s);

    // The portal behind a front-end is down: bridged like a dropped connection.
    row("502 from nginx", kPortalDocument, 502,
        {u"Server: nginx"_s, u"Date: Wed, 21 Oct 2026 07:27:00 GMT"_s, u"Content-Type: text/html"_s,
         u"Content-Length: 157"_s, u"Connection: keep-alive"_s},
        {}, Kind::FrontEndDown, u"portalın sunucusuna ulaşılamıyor (HTTP 502)"_s);
    row("504 without a page", kPortalDocument, 504, realHeaders(), {}, Kind::FrontEndDown,
        u"portalın sunucusuna ulaşılamıyor (HTTP 504)"_s);

    // A page instead of this document.
    row("busy page (demo)", kDemoDocument, 200, demoHeaders(u"text/html; charset=utf-8"_s), busyPage(),
        Kind::PageInstead, u"portal belge yerine bir sayfa gönderdi"_s, -1, u"Sistem yoğunluğu nedeniyle"_s);
    // The bytes F0, FE and FD are ğ, ş and ı in ISO-8859-9 and do not form valid UTF-8 here, so
    // the expected text appears only if the charset of the header is used. When editing, note that
    // a hex escape swallows any following hex digit: a letter a to f or a digit right after one
    // would change the byte.
    row("busy page in the Turkish code page (real)", kPortalDocument, 200,
        realHeaders({u"Content-Type: text/html;charset=ISO-8859-9"_s}),
        "<HTML><BODY>Sistem yo\xF0unlu\xF0u nedeniyle i\xFElem yap\xFDlam\xFDyor.</BODY></HTML>", Kind::PageInstead,
        u"portal belge yerine bir sayfa gönderdi"_s, -1, u"Sistem yoğunluğu nedeniyle işlem yapılamıyor"_s);
    // With no Content-Type, the body alone shows that this is a page, and the line break before
    // the doctype must not hide that.
    row("error page without a type (real)", kPortalDocument, 200, realHeaders(),
        "\r\n<!DOCTYPE html><html><body>Beklenmeyen bir hata oluştu.</body></html>", Kind::PageInstead,
        u"portal belge yerine bir sayfa gönderdi"_s, -1, u"Beklenmeyen bir hata"_s);
    row("error page with Content-Disposition: no document", kPortalDocument, 200,
        realHeaders({dispositionLine, u"Content-Type: text/html;charset=UTF-8"_s}),
        "<html><body>Beklenmeyen bir hata oluştu.</body></html>", Kind::PageInstead,
        u"portal belge yerine bir sayfa gönderdi"_s, -1, u"Beklenmeyen bir hata"_s);
    // Both headers claim a PDF, yet the body is HTML and wins. The opposite case is among the
    // documents below: a PDF body sent as text/html is still a document.
    row("error page under the document's name and type: no document", kPortalDocument, 200,
        realHeaders({dispositionLine, u"Content-Type: application/pdf"_s}),
        "<!DOCTYPE html>\n<html><body>Beklenmeyen bir hata oluştu.</body></html>", Kind::PageInstead,
        u"portal belge yerine bir sayfa gönderdi"_s, -1, u"Beklenmeyen bir hata"_s);

    // Session ended.
    row("login page (demo)", kDemoDocument, 200, demoHeaders(u"text/html; charset=utf-8"_s),
        QByteArray::fromStdString(DemoHtml::utf8(DemoLoginArea::loginPage())), Kind::SessionEnded,
        u"portal belge yerine giriş sayfasını gönderdi"_s);
    row("login page with Content-Disposition", kDemoDocument, 200,
        demoHeaders(u"text/html; charset=utf-8"_s, {dispositionLine}),
        QByteArray::fromStdString(DemoHtml::utf8(DemoLoginArea::loginPage())), Kind::SessionEnded,
        u"portal belge yerine giriş sayfasını gönderdi"_s);
    row("session-ended text (real)", kPortalDocument, 200, realHeaders({u"Content-Type: text/html;charset=UTF-8"_s}),
        "<html><body><p>Oturumunuz sona ermi\xC5\x9Ftir. L\xC3\xBCtfen yeniden giri\xC5\x9F yap\xC4\xB1n\xC4\xB1z."
        "</p></body></html>",
        Kind::SessionEnded, u"portal belge yerine giriş sayfasını gönderdi"_s);
    row("session time-out in Turkish capitals", kPortalDocument, 200,
        realHeaders({u"Content-Type: text/html;charset=UTF-8"_s}), htmlUtf8(u"<p>OTURUM ZAMAN AŞIMI</p>"_s),
        Kind::SessionEnded, u"portal belge yerine giriş sayfasını gönderdi"_s);
    row("log in again, in Turkish capitals", kPortalDocument, 200,
        realHeaders({u"Content-Type: text/html;charset=UTF-8"_s}), htmlUtf8(u"<p>LÜTFEN YENİDEN GİRİŞ YAPINIZ</p>"_s),
        Kind::SessionEnded, u"portal belge yerine giriş sayfasını gönderdi"_s);
    row("session not valid (demo's words)", kDemoDocument, 200, demoHeaders(u"text/html; charset=utf-8"_s),
        htmlUtf8(u"<p>Oturum geçersiz.</p>"_s), Kind::SessionEnded, u"portal belge yerine giriş sayfasını gönderdi"_s);
    row("302 to the start page (demo)", kDemoDocument, 302, demoHeaders(u"text/plain"_s, {u"Location: /index.html"_s}),
        {}, Kind::SessionEnded, u"portal belge yerine kendi sayfasına yönlendirdi (HTTP 302)"_s);
    row("302 to the login page (real)", kPortalDocument, 302,
        realHeaders({u"Location: https://ebeyanname.gib.gov.tr/giris.html?durum=oturumBitti"_s}), {},
        Kind::SessionEnded, u"portal belge yerine kendi sayfasına yönlendirdi (HTTP 302)"_s);
    row("303 to the login command", kPortalDocument, 303, realHeaders({u"Location: /dispatch?cmd=LOGIN"_s}), {},
        Kind::SessionEnded, u"portal belge yerine kendi sayfasına yönlendirdi (HTTP 303)"_s);
    // The command is lower-case and not the first parameter, so neither its case nor its place in
    // the query may matter.
    row("302 to the login command, more in the query", kPortalDocument, 302,
        realHeaders({u"Location: /dispatch?durum=1&cmd=login"_s}), {}, Kind::SessionEnded,
        u"portal belge yerine kendi sayfasına yönlendirdi (HTTP 302)"_s);
    // Scheme and letter case of the host differ from the document's address, and it still counts
    // as the portal's own page.
    row("301 to the bare host over http", kPortalDocument, 301,
        realHeaders({u"Location: http://EBEYANNAME.gib.gov.tr/"_s}), {}, Kind::SessionEnded,
        u"portal belge yerine kendi sayfasına yönlendirdi (HTTP 301)"_s);
    row("302 to a login elsewhere", kPortalDocument, 302,
        realHeaders({u"Location: https://giris.gib.gov.tr/sso?geri=ebeyanname"_s}), {}, Kind::SessionEnded,
        u"portal belge yerine başka bir sunucuya yönlendirdi (HTTP 302, https://giris.gib.gov.tr/sso?geri=ebeyanname)"_s);
    // Same host and path as the demo's own start page, but port 9999 instead of 4443. The kind
    // stays SessionEnded; the reason changes and quotes the full address.
    row("302 to the start page of another port", kDemoDocument, 302,
        demoHeaders(u"text/plain"_s, {u"Location: https://localhost:9999/index.html"_s}), {}, Kind::SessionEnded,
        u"portal belge yerine başka bir sunucuya yönlendirdi (HTTP 302, https://localhost:9999/index.html)"_s);
    // On a 403 the body decides: these words mean the session ended, while the 403 row with an
    // empty body further down expects DocumentNotGiven.
    row("403 with the page of an unknown token (demo)", kDemoDocument, 403, demoHeaders(u"text/html; charset=utf-8"_s),
        htmlUtf8(u"<p>Oturum geçersiz.</p>"_s), Kind::SessionEnded, u"portal oturumu tanımadı (HTTP 403)"_s);
    row("401 (demo)", kDemoDocument, 401, demoHeaders(u"text/html; charset=utf-8"_s), {}, Kind::SessionEnded,
        u"portal oturumu tanımadı (HTTP 401)"_s);

    // This document failed.
    row("500 (demo)", kDemoDocument, 500, demoHeaders(u"text/html"_s), errorPage, Kind::DocumentFailed,
        u"sunucu hatası (HTTP 500)"_s);
    row("503 is busy, 505 a server error", kPortalDocument, 505, realHeaders(), {}, Kind::DocumentFailed,
        u"sunucu hatası (HTTP 505)"_s);
    // Like the next row this is a 3xx without Location, but it is no redirect and needs a reason
    // of its own.
    row("304", kPortalDocument, 304, realHeaders(), {}, Kind::DocumentFailed,
        u"sunucu belge yerine \"değişmedi\" cevabı verdi (HTTP 304)"_s);
    row("302 without Location", kPortalDocument, 302, realHeaders(), {}, Kind::DocumentFailed,
        u"portal belge yerine adres vermeden yönlendirdi (HTTP 302)"_s);

    // This document is not given.
    row("a PDF without Content-Disposition", kDemoDocument, 200, demoHeaders(u"application/pdf"_s), "%PDF-1.4",
        Kind::DocumentNotGiven, u"sunucunun cevabında dosya adı yok (\"Content-Disposition\" başlığı yok)"_s);
    row("404 (demo)", kDemoDocument, 404, demoHeaders(u"text/html; charset=utf-8"_s), {}, Kind::DocumentNotGiven,
        u"portal belgeyi vermedi (HTTP 404)"_s);
    row("410 (real)", kPortalDocument, 410, realHeaders(), {}, Kind::DocumentNotGiven,
        u"portal belgeyi vermedi (HTTP 410)"_s);
    row("403 (demo: an unknown token)", kDemoDocument, 403, demoHeaders(u"text/html; charset=utf-8"_s), {},
        Kind::DocumentNotGiven, u"portal belgeyi vermedi (HTTP 403)"_s);
    // Same path as the login command above, so the path alone cannot decide: cmd=IMAJ makes this a
    // different address rather than a login, and the session is not taken as ended.
    row("302 to another dispatch command", kPortalDocument, 302,
        realHeaders({u"Location: /dispatch?cmd=IMAJ&subcmd=BEYANNAMEGORUNTULE&beyannameOid=9z&TOKEN=x"_s}), {},
        Kind::DocumentNotGiven,
        u"portal belge yerine başka bir adrese yönlendirdi (HTTP 302, "
        u"/dispatch?cmd=IMAJ&subcmd=BEYANNAMEGORUNTULE&beyannameOid=9z&TOKEN=x)"_s);
    row("302 to another page of the portal", kPortalDocument, 302, realHeaders({u"Location: /duyurular.html"_s}), {},
        Kind::DocumentNotGiven, u"portal belge yerine başka bir adrese yönlendirdi (HTTP 302, /duyurular.html)"_s);
    // When the header is there but names no file, the reason quotes its line; when it is missing,
    // as in the first row of this group, the reason says so.
    row("Content-Disposition without a file name", kDemoDocument, 200,
        demoHeaders(u"application/pdf"_s, {u"Content-Disposition: attachment"_s}), "%PDF-1.4", Kind::DocumentNotGiven,
        u"sunucunun cevabında dosya adı yok (Content-Disposition: attachment)"_s);

    // Documents: the reason column holds the server's file name.
    row("document (demo)", kDemoDocument, 200, demoHeaders(u"application/pdf"_s, {dispositionLine}), "%PDF-1.4",
        Kind::Document, u"5001_1_KDV1_201701_000001_BYN.pdf"_s);
    // The header name has to match in any case, inline serves as well as attachment, and the
    // quotes are not part of the file name.
    row("document, quoted name, lower-case header, HTML type (real)", kPortalDocument, 200,
        realHeaders(
            {u"content-disposition: inline; filename=\"AA_BB_CC_DD_EE_THK.pdf\""_s, u"Content-Type: text/html"_s}),
        "%PDF-1.4", Kind::Document, u"AA_BB_CC_DD_EE_THK.pdf"_s);
    row("document of another type", kPortalDocument, 200,
        realHeaders(
            {u"Content-Disposition: attachment; filename=AA_BB_CC.zip"_s, u"Content-Type: application/octet-stream"_s}),
        "PK\x03\x04", Kind::Document, u"AA_BB_CC.zip"_s);
}

void tst_PortalAnswer::answersAreReadForWhatTheyAre()
{
    // Each name and type here must agree with a column declared in the data function; a mismatch
    // shows up only when the test runs.
    QFETCH(QUrl, address);
    QFETCH(int, status);
    QFETCH(QStringList, headers);
    QFETCH(QByteArray, body);
    QFETCH(QString, failure);
    QFETCH(QString, passingReason);
    QFETCH(HttpError::Cause, cause);
    QFETCH(Kind, kind);
    QFETCH(QString, reason);
    QFETCH(qint64, retryAfterMs);
    QFETCH(QString, pageShows);

    DocumentReply reply;
    reply.status = status;
    reply.headerLines = headers;
    reply.body = body;
    reply.failure = failure;
    reply.passingReason = passingReason;
    reply.cause = cause;
    // The address is passed along with the reply so that a Location can be compared with the
    // server that was asked.
    const PortalAnswer answer = ReadPortalAnswer(reply, address, kNow);

    QCOMPARE(answer.kind, kind);
    // One column serves two fields: for a document it holds the file name, for any other kind the
    // reason.
    QCOMPARE(kind == Kind::Document ? answer.serverFileName : answer.reason, reason);
    // A reason is present exactly when there is no document.
    QCOMPARE(answer.reason.isEmpty(), kind == Kind::Document);
    QCOMPARE(answer.retryAfterMs.value_or(-1), retryAfterMs);
    // A new kind has to be placed in or out of this list and the next one. SessionEnded and both
    // local kinds belong to neither: they are not waited out and are not the portal's refusal.
    QCOMPARE(answer.waitsOut(), kind == Kind::Outage || kind == Kind::FrontEndDown || kind == Kind::PortalBusy);
    QCOMPARE(answer.portalsRefusal(),
             kind == Kind::DocumentFailed || kind == Kind::DocumentNotGiven || kind == Kind::PageInstead);
    // One sentence of the user's words, closed by whoever tells it.
    QVERIFY2(kind == Kind::LocalForDocument || !answer.reason.endsWith(u'.'), qPrintable(answer.reason));
    // The empty case needs its own comparison, because every string contains the empty one and the
    // check below would pass whatever page was kept.
    if (pageShows.isEmpty())
        QCOMPARE(answer.page, QString());
    else
        QVERIFY2(answer.page.contains(pageShows), qPrintable(answer.page));
}

// Provides a main() without an application object, as the test needs no event loop. The include
// after it is required because a class with Q_OBJECT is defined in this source file rather than in
// a header.
QTEST_APPLESS_MAIN(tst_PortalAnswer)
#include "tst_portalanswer.moc"
