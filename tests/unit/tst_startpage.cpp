/*
 * Tests how the outcome of loading the start address is judged and put into words. decide() takes
 * the engine's ok flag, error domain and code and whether the login script was found, and gives a
 * verdict with a reason and an HTTP status; reasonText() turns such a verdict into Turkish text
 * for the user. Both tests are data driven: QTest runs the _data slot first and then the slot of
 * the same name once per row. The rows are plain values, so no page is loaded and no state passes
 * from row to row.
 */
#include "StartPageCheck.h"

#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(QWebEngineLoadingInfo::ErrorDomain)
Q_DECLARE_METATYPE(StartPageCheck::Reason)

// What the main page's completed start address is, from what the engine reported and what the page's
// script answered; and the pauses between the tries while it is not the start page.
class tst_StartPage : public QObject
{
    Q_OBJECT

private slots:
    void decision_data();
    void decision();
    void reasonsInPlainWords_data();
    void reasonsInPlainWords();
};

void tst_StartPage::decision_data()
{
    using Domain = QWebEngineLoadingInfo::ErrorDomain;
    using Reason = StartPageCheck::Reason;
    // The first four columns are the input of decide(), the last two the expected verdict. The
    // code is an HTTP status only in HttpStatusCodeDomain; in the other domains the expected
    // httpStatus is 0, so a code such as -102 never appears as a status.
    QTest::addColumn<bool>("ok");
    QTest::addColumn<Domain>("domain");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("loginScript");
    QTest::addColumn<Reason>("reason");
    QTest::addColumn<int>("httpStatus");

    QTest::newRow("200 with the login script")
        << true << Domain::HttpStatusCodeDomain << 200 << true << Reason::StartPage << 200;
    QTest::newRow("another 2xx with the login script")
        << true << Domain::HttpStatusCodeDomain << 203 << true << Reason::StartPage << 203;
    // Without a reported status, a successful load and the login script are enough.
    QTest::newRow("no status reported, loaded, script")
        << true << Domain::NoErrorDomain << 0 << true << Reason::StartPage << 0;
    // A good status alone is not enough: without the script the page is some other page, though
    // its status is still passed on.
    QTest::newRow("200 without the login script: a maintenance page")
        << true << Domain::HttpStatusCodeDomain << 200 << false << Reason::NotStartPage << 200;
    QTest::newRow("503 busy page") << false << Domain::HttpStatusCodeDomain << 503 << false << Reason::Busy << 503;
    // The status outweighs both flags: 503 gives Busy whether or not the load counts as successful
    // and the script was found.
    QTest::newRow("503 even if its page had the script")
        << false << Domain::HttpStatusCodeDomain << 503 << true << Reason::Busy << 503;
    QTest::newRow("503 reported as loaded")
        << true << Domain::HttpStatusCodeDomain << 503 << true << Reason::Busy << 503;
    // Read as the document answers are: the portal says it cannot serve now.
    QTest::newRow("429 busy") << false << Domain::HttpStatusCodeDomain << 429 << false << Reason::Busy << 429;
    QTest::newRow("408 busy") << false << Domain::HttpStatusCodeDomain << 408 << false << Reason::Busy << 408;
    // Other error statuses share one reason, 404 as well as 500; the number is kept in the verdict
    // so that the text can name it.
    QTest::newRow("500") << false << Domain::HttpStatusCodeDomain << 500 << false << Reason::ServerError << 500;
    QTest::newRow("404") << false << Domain::HttpStatusCodeDomain << 404 << false << Reason::ServerError << 404;
    QTest::newRow("connection refused") << false << Domain::ConnectionErrorDomain << -102 << false
                                        << Reason::NoConnection << 0;
    QTest::newRow("no internet") << false << Domain::ConnectionErrorDomain << -106 << false << Reason::NoConnection
                                 << 0;
    QTest::newRow("timed out") << false << Domain::ConnectionErrorDomain << -118 << false << Reason::NoConnection << 0;
    // The domain is the same as for a refused connection, so here the code decides: -105 and -137
    // mean an unresolved name. A DnsErrorDomain code such as -803 leads to the same reason.
    QTest::newRow("name not resolved") << false << Domain::ConnectionErrorDomain << -105 << false
                                       << Reason::NameNotResolved << 0;
    QTest::newRow("name resolution failed")
        << false << Domain::ConnectionErrorDomain << -137 << false << Reason::NameNotResolved << 0;
    QTest::newRow("resolver error") << false << Domain::DnsErrorDomain << -803 << false << Reason::NameNotResolved << 0;
    QTest::newRow("certificate rejected")
        << false << Domain::CertificateErrorDomain << -202 << false << Reason::CertificateRejected << 0;
    // A failed load always needs a reason, so one with neither domain nor code falls back to
    // NoConnection.
    QTest::newRow("failed without a known error")
        << false << Domain::NoErrorDomain << 0 << false << Reason::NoConnection << 0;
    // The same input as "connection refused" except for the script flag, which must not turn a
    // failed load into the start page.
    QTest::newRow("the engine's error page never counts, whatever it holds")
        << false << Domain::ConnectionErrorDomain << -102 << true << Reason::NoConnection << 0;
}

void tst_StartPage::decision()
{
    QFETCH(bool, ok);
    QFETCH(QWebEngineLoadingInfo::ErrorDomain, domain);
    QFETCH(int, code);
    QFETCH(bool, loginScript);
    QFETCH(StartPageCheck::Reason, reason);
    QFETCH(int, httpStatus);

    // The struct is filled by position, so these four values must keep the order of its members.
    const StartPageCheck::Verdict verdict = StartPageCheck::decide({ok, domain, code, loginScript});
    QCOMPARE(verdict.reason, reason);
    QCOMPARE(verdict.httpStatus, httpStatus);
    // isStartPage() has to agree with the reason in each row, so callers may rely on either one.
    QCOMPARE(verdict.isStartPage(), reason == StartPageCheck::Reason::StartPage);
}

void tst_StartPage::reasonsInPlainWords_data()
{
    using Reason = StartPageCheck::Reason;
    // Only the texts for Busy and ServerError carry the status, here 503 and 502. NotStartPage is
    // given 200 and leaves it out.
    QTest::addColumn<Reason>("reason");
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<QString>("text");
    QTest::newRow("no connection") << Reason::NoConnection << 0 << u"bağlantı kurulamadı"_s;
    QTest::newRow("name") << Reason::NameNotResolved << 0
                          << u"portalın adresi çözümlenemedi, internet bağlantınızı denetleyin"_s;
    QTest::newRow("certificate") << Reason::CertificateRejected << 0
                                 << u"portalın güvenlik sertifikası doğrulanamadı"_s;
    QTest::newRow("busy") << Reason::Busy << 503 << u"portal yoğun ve şu an yanıt veremiyor (HTTP 503)"_s;
    QTest::newRow("server error with its status")
        << Reason::ServerError << 502 << u"portal bir hata bildirdi (HTTP 502)"_s;
    QTest::newRow("not the start page")
        << Reason::NotStartPage << 200
        << u"açılan sayfa portalın giriş sayfası değil (bakım ya da yoğunluk sayfası olabilir)"_s;
    // Success yields an empty text even though the verdict carries a status.
    QTest::newRow("the start page needs no words") << Reason::StartPage << 200 << QString();
}

void tst_StartPage::reasonsInPlainWords()
{
    QFETCH(StartPageCheck::Reason, reason);
    QFETCH(int, httpStatus);
    QFETCH(QString, text);
    QCOMPARE(StartPageCheck::reasonText({reason, httpStatus}), text);
}

// No application object is made: decide() and reasonText() get plain values and are tested without
// an event loop.
QTEST_APPLESS_MAIN(tst_StartPage)
#include "tst_startpage.moc"
