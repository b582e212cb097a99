/*
 * Drives HttpClient over real TLS connections against a DemoServer running in the same process.
 * initTestCase() makes the certificate authority, its PEM file, a large body and one server whose
 * routes most tests share; tests that need another certificate or an outage start servers of their
 * own. Each test builds its own clients, so settings and kept connections do not carry over. The
 * shared server's request log does, so a test that counts requests clears it first. Failures are
 * expected as exceptions, checked by text, status or cause.
 */
#include "AppError.h"
#include "DemoCertificates.h"
#include "DemoServer.h"
#include "HttpClient.h"
#include "HttpError.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

// The HTTP client against an HTTPS server on loopback: what it sends, what it gives back, and every
// way a request can fail.
class tst_HttpClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void sendsTheFixedUserAgentAndNoCookies();
    void headerLookupIgnoresLetterCase_data();
    void headerLookupIgnoresLetterCase();
    void bodyGoesToMemory();
    void bodyGoesToDeviceWithProgress();
    void failuresThrowReadableErrors_data();
    void failuresThrowReadableErrors();
    void errorPageIsKeptApartFromTheDevice();
    void readTimeLimitEndsASilentAnswer();
    void refusedConnectionThrows();
    void tlsPeerIsVerified_data();
    void tlsPeerIsVerified();
    void unreadableExtraCaThrows();
    void extraCaWithoutCertificateThrows();
    void acceptValue_data();
    void acceptValue();
    void bodyLimit_data();
    void bodyLimit();
    void requestsShareOneConnection();
    void keptConnectionStillVerifiesNewPeers();
    void aServersPortIsItsOwnThroughAnOutage();

private:
    QString caFile(const DemoCertificates& ca, const QString& name);

    QTemporaryDir m_dir;
    // Declared before m_server, which is built from it, and so destroyed after it.
    std::unique_ptr<DemoCertificates> m_ca;
    std::unique_ptr<DemoServer> m_server;
    QString m_caFile;
    // Read by the route handlers while the server runs, so it is filled before start() and left
    // alone afterwards.
    QByteArray m_bigBody;
};

// Writes the authority's certificate into the temporary folder and returns the path to hand to an
// HttpClient. It ends the run with qFatal because QVERIFY returns without a value and cannot be
// used in a function that returns one.
QString tst_HttpClient::caFile(const DemoCertificates& ca, const QString& name)
{
    const QString path = m_dir.filePath(name);
    if (!ca.writeCaPem(path))
        qFatal("cannot write the CA file");
    return path;
}

void tst_HttpClient::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_ca = std::make_unique<DemoCertificates>();
    m_caFile = caFile(*m_ca, u"ca.pem"_s);
    // 3145745 bytes. The odd 17 keep the size from being a multiple of the 64 KiB pieces sent by
    // /big-chunked, so a short last piece is tested too.
    m_bigBody.resize(3 * 1024 * 1024 + 17);
    // The letters repeat every 26 bytes, which does not divide 65536, so a lost or swapped piece
    // changes the content and not only the length.
    for (qsizetype i = 0; i < m_bigBody.size(); ++i)
        m_bigBody[i] = char('a' + i % 26);

    m_server = std::make_unique<DemoServer>(*m_ca);
    httplib::Server& http = m_server->http();
    http.Get("/plain", [](const httplib::Request&, httplib::Response& response) {
        response.set_header("X-Demo", "one");
        response.set_header("Content-Disposition", "attachment; filename=X.pdf");
        response.set_content("hello", "text/plain");
    });
    // set_content knows the whole body, so the answer announces its length; the progress and limit
    // tests rely on that.
    http.Get("/big", [this](const httplib::Request&, httplib::Response& response) {
        response.set_content(m_bigBody.toStdString(), "application/octet-stream");
    });
    // The number in the path becomes the status: /status/404 answers 404. The same small page
    // comes with it, which errorPageIsKeptApartFromTheDevice compares.
    http.Get(R"(/status/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
        response.status = std::stoi(request.matches[1]);
        response.set_content("<html><body>error page</body></html>", "text/html");
    });
    http.Get("/redirect",
             [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/plain"); });
    // Accepts the request and then stays quiet, so that the client's read limit and not its
    // connecting is put to the test.
    http.Get("/silent", [this](const httplib::Request&, httplib::Response& response) {
        m_server->pause(5000);
        response.set_content("late", "text/plain");
    });
    // The same body without an announced length, so only the received bytes can show its size.
    http.Get("/big-chunked", [this](const httplib::Request&, httplib::Response& response) {
        // The provider is called again and again with the number of body bytes sent so far, until
        // it calls done(). Returning true means that the transfer goes on.
        response.set_chunked_content_provider(
            "application/octet-stream", [this](size_t offset, httplib::DataSink& sink) {
                // After 48 full pieces the offset is 3145728 and 17 bytes are left; at 3145745 the
                // piece is 0 and the body is ended.
                const qsizetype piece = qMin<qsizetype>(64 * 1024, m_bigBody.size() - qsizetype(offset));
                if (piece > 0)
                    sink.write(m_bigBody.constData() + offset, size_t(piece));
                else
                    sink.done();
                return true;
            });
    });
    // The server starts only after all routes are registered, since its threads read them from
    // then on.
    QVERIFY(m_server->start());
}

void tst_HttpClient::cleanupTestCase()
{
    // Stopped here and not left to the destructor: m_bigBody is declared after m_server and would
    // be destroyed first, while handlers could still be reading it.
    m_server.reset();
}

void tst_HttpClient::sendsTheFixedUserAgentAndNoCookies()
{
    // Other tests ask for /plain as well, and the count of 2 below holds only from an empty log.
    m_server->clearReceivedRequests();
    HttpClient client(m_caFile);
    client.get(m_server->origin() + u"/plain"_s);
    // The second request shows that the first answer leaves no cookie or referrer behind for the
    // next one.
    client.get(m_server->origin() + u"/plain"_s);

    const QList<ReceivedRequest> received = m_server->receivedRequests(u"/plain"_s);
    QCOMPARE(received.size(), 2);
    for (const ReceivedRequest& request : received) {
        QCOMPARE(request.method, u"GET"_s);
        // The value is the whole text, so the line on the wire names the header twice.
        QCOMPARE(u"User-Agent: "_s + request.header(u"User-Agent"_s), u"User-Agent: User-Agent: Mozilla/4.0"_s);
        QVERIFY(request.header(u"Cookie"_s).isEmpty());
        QVERIFY(request.header(u"Referer"_s).isEmpty());
    }
}

void tst_HttpClient::headerLookupIgnoresLetterCase_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("line");
    QTest::newRow("as sent") << u"Content-Disposition"_s << u"Content-Disposition: attachment; filename=X.pdf"_s;
    QTest::newRow("lower case") << u"content-disposition"_s << u"Content-Disposition: attachment; filename=X.pdf"_s;
    QTest::newRow("mixed case") << u"CONTENT-disposition"_s << u"Content-Disposition: attachment; filename=X.pdf"_s;
    QTest::newRow("another header") << u"x-demo"_s << u"X-Demo: one"_s;
    // A missing header gives an empty string, not an error.
    QTest::newRow("absent") << u"Location"_s << QString();
    // The whole name has to match; a mere search for the beginning of the line would find
    // Content-Disposition here.
    QTest::newRow("prefix of a name") << u"Content"_s << QString();
}

void tst_HttpClient::headerLookupIgnoresLetterCase()
{
    QFETCH(QString, name);
    QFETCH(QString, line);
    HttpClient client(m_caFile);
    const HttpResponse response = client.get(m_server->origin() + u"/plain"_s);
    // header() returns the full line in the server's spelling, name included, however the name was
    // asked for.
    QCOMPARE(response.header(name), line);
    QVERIFY(!response.headerLines.isEmpty());
    QCOMPARE(response.statusLine, u"HTTP/1.1 200 OK"_s);
}

void tst_HttpClient::bodyGoesToMemory()
{
    HttpClient client(m_caFile);
    const HttpResponse response = client.get(m_server->origin() + u"/plain"_s);
    QCOMPARE(response.status, 200);
    QCOMPARE(response.body, "hello"_ba);
}

void tst_HttpClient::bodyGoesToDeviceWithProgress()
{
    QBuffer sink;
    QVERIFY(sink.open(QIODevice::WriteOnly));
    qint64 lastReceived = 0;
    qint64 announced = 0;
    // Stays true only if each report is higher than the one before. As lastReceived starts at 0, a
    // first report of 0 bytes would fail too.
    bool rising = true;
    HttpClient client(m_caFile);
    const HttpResponse response = client.get(m_server->origin() + u"/big"_s, sink, [&](qint64 received, qint64 total) {
        rising = rising && received > lastReceived;
        lastReceived = received;
        announced = total;
    });
    // With a device given, the body goes there alone and response.body stays empty.
    QVERIFY(response.body.isEmpty());
    QCOMPARE(sink.data(), m_bigBody);
    QVERIFY(rising);
    QCOMPARE(lastReceived, m_bigBody.size());
    // The total comes from the announced length and has to equal the bytes received in the end.
    QCOMPARE(announced, m_bigBody.size());
}

void tst_HttpClient::failuresThrowReadableErrors_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");
    // The redirect is not followed: the caller gets an error that names the target just as the
    // server sent it, as a relative path.
    QTest::newRow("redirect") << u"/redirect"_s << u"HTTP/1.1 302 Found (Location: /plain)"_s;
    QTest::newRow("not found") << u"/status/404"_s << u"HTTP/1.1 404 Not Found"_s;
    QTest::newRow("forbidden") << u"/status/403"_s << u"HTTP/1.1 403 Forbidden"_s;
    QTest::newRow("server error") << u"/status/500"_s << u"HTTP/1.1 500 Internal Server Error"_s;
    QTest::newRow("unavailable") << u"/status/503"_s << u"HTTP/1.1 503 Service Unavailable"_s;
    // 304 is an error as well, although it is no 4xx or 5xx status.
    QTest::newRow("not modified") << u"/status/304"_s << u"HTTP/1.1 304 Not Modified"_s;
}

void tst_HttpClient::failuresThrowReadableErrors()
{
    QFETCH(QString, path);
    QFETCH(QString, message);
    HttpClient client(m_caFile);
    try {
        client.get(m_server->origin() + path);
        // QFAIL records the failure and leaves the test; reaching this line means that get()
        // returned normally.
        QFAIL("no error");
    } catch (const AppError& error) {
        QCOMPARE(error.text(), message);
    }
}

void tst_HttpClient::errorPageIsKeptApartFromTheDevice()
{
    QBuffer sink;
    QVERIFY(sink.open(QIODevice::WriteOnly));
    HttpClient client(m_caFile);
    try {
        client.get(m_server->origin() + u"/status/404"_s, sink);
        QFAIL("no error");
    } catch (const HttpError& error) {
        // Kept for the caller, which reads why the server refused.
        QCOMPARE(error.status(), 404);
        QCOMPARE(error.body(), QByteArray("<html><body>error page</body></html>"));
    }
    // The caller's device gets nothing from a refused request, so a download file cannot end up
    // holding an error page.
    QVERIFY(sink.data().isEmpty());
}

void tst_HttpClient::readTimeLimitEndsASilentAnswer()
{
    HttpClient client(m_caFile);
    // Must stay well below the pause in /silent, or "late" would arrive in time and no error would
    // come.
    client.setReadTimeout(300);
    try {
        client.get(m_server->origin() + u"/silent"_s);
        QFAIL("no error");
    } catch (const AppError& error) {
        QVERIFY2(error.text().startsWith(u"Read timed out"_s), qPrintable(error.text()));
    }
}

void tst_HttpClient::refusedConnectionThrows()
{
    // Starting and stopping a server yields an address on which something could listen but no
    // longer does. The origin is read while the server still runs.
    DemoServer closed(*m_ca);
    QVERIFY(closed.start());
    const QString origin = closed.origin();
    closed.stop();
    HttpClient client(m_caFile);
    try {
        client.get(origin + u"/plain"_s);
        QFAIL("no error");
    } catch (const AppError& error) {
        // Only checked for being there, as the wording of a refused connection is not fixed here.
        QVERIFY2(!error.text().isEmpty(), "empty error text");
    }
}

void tst_HttpClient::tlsPeerIsVerified_data()
{
    QTest::addColumn<QString>("serverCa");     // "trusted" or "other"
    QTest::addColumn<QStringList>("dnsNames"); // the server certificate's names
    QTest::addColumn<QString>("clientCa");     // "trusted", "other" or "none"
    QTest::addColumn<bool>("accepted");
    const QStringList localhost{u"localhost"_s};
    QTest::newRow("configured extra CA") << u"trusted"_s << localhost << u"trusted"_s << true;
    // Without the extra CA the client has just the system's roots, and the authority made for this
    // run is not among them.
    QTest::newRow("no extra CA") << u"trusted"_s << localhost << u"none"_s << false;
    QTest::newRow("another extra CA") << u"trusted"_s << localhost << u"other"_s << false;
    QTest::newRow("untrusted issuer") << u"other"_s << localhost << u"trusted"_s << false;
    // The issuer is the trusted one, so nothing but the name in the certificate can cause the
    // refusal.
    QTest::newRow("host-name mismatch") << u"trusted"_s << QStringList{u"portal.example"_s} << u"trusted"_s << false;
}

void tst_HttpClient::tlsPeerIsVerified()
{
    QFETCH(QString, serverCa);
    QFETCH(QStringList, dnsNames);
    QFETCH(QString, clientCa);
    QFETCH(bool, accepted);

    // Made for every row and used on either side: as the server's issuer or as the CA that the
    // client is given.
    DemoCertificates other(u"Another CA"_s);
    const DemoCertificates& issuer = serverCa == u"trusted"_s ? *m_ca : other;
    DemoServer server(issuer, dnsNames, {});
    server.http().Get("/plain", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("ok", "text/plain");
    });
    QVERIFY(server.start());

    // "none" gives an empty path, which means no extra CA.
    const QString extraCa = clientCa == u"trusted"_s ? m_caFile
                            : clientCa == u"other"_s ? caFile(other, u"other.pem"_s)
                                                     : QString();
    HttpClient client(extraCa);
    try {
        const HttpResponse response = client.get(server.origin() + u"/plain"_s);
        // Reached when the request succeeded, so a row with accepted = false fails here.
        QVERIFY2(accepted, "an unverifiable peer was accepted");
        QCOMPARE(response.body, "ok"_ba);
    } catch (const HttpError& error) {
        QVERIFY2(!accepted, qPrintable(error.text()));
        QVERIFY(!error.text().isEmpty());
        // Told apart from the network's passing failures: trying again would not mend it.
        QCOMPARE(error.cause(), HttpError::Cause::Untrusted);
        // An empty reason marks the failure as one that does not pass by itself.
        QCOMPARE(error.passingReason(), QString());
    }
}

void tst_HttpClient::unreadableExtraCaThrows()
{
    // Constructing the client with a missing file does not throw; the error comes with the first
    // request. The constructor stands outside the try block, so an exception from it would fail
    // the test.
    HttpClient client(m_dir.filePath(u"missing.pem"_s));
    try {
        client.get(m_server->origin() + u"/plain"_s);
        QFAIL("a request went out without the extra CA");
    } catch (const HttpError& error) {
        QCOMPARE(error.cause(), HttpError::Cause::TrustSetup);
    }
}

// A CA file without a certificate in it is an error of its own, not a quiet fall-back to the
// system's roots.
void tst_HttpClient::extraCaWithoutCertificateThrows()
{
    const QString path = m_dir.filePath(u"empty.pem"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("not a certificate\n") > 0);
    // Closed before the client reads the path, so that the text is on disk and not still in the
    // buffer. The file is readable and not empty; it just has no certificate in it.
    file.close();
    HttpClient client(path);
    try {
        client.get(m_server->origin() + u"/plain"_s);
        QFAIL("a request went out without the extra CA");
    } catch (const HttpError& error) {
        QCOMPARE(error.text(), u"The extra CA file holds no certificate."_s);
        QCOMPARE(error.cause(), HttpError::Cause::TrustSetup);
    }
}

void tst_HttpClient::acceptValue_data()
{
    QTest::addColumn<QString>("accept");
    QTest::addColumn<QString>("sent");
    QTest::newRow("not set") << QString() << u"*/*"_s;
    QTest::newRow("updater's value") << u"text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"_s
                                     << u"text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"_s;
}

void tst_HttpClient::acceptValue()
{
    QFETCH(QString, accept);
    QFETCH(QString, sent);
    m_server->clearReceivedRequests();
    HttpClient client(m_caFile);
    client.setAccept(accept);
    client.get(m_server->origin() + u"/plain"_s);
    const QList<ReceivedRequest> received = m_server->receivedRequests(u"/plain"_s);
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.first().header(u"Accept"_s), sent);
}

void tst_HttpClient::bodyLimit_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("accepted");
    // Has to match the size of m_bigBody set in initTestCase().
    const qint64 size = 3 * 1024 * 1024 + 17;
    QTest::newRow("announced, too long") << u"/big"_s << qint64(1024 * 1024) << false;
    // No length is announced, so the client can notice the excess only by counting what arrives.
    QTest::newRow("not announced, too long") << u"/big-chunked"_s << qint64(1024 * 1024) << false;
    QTest::newRow("announced, exactly the limit") << u"/big"_s << size << true;
    QTest::newRow("not announced, exactly the limit") << u"/big-chunked"_s << size << true;
    // The limit is inclusive: 3145745 accepts the body, 3145744 refuses it.
    QTest::newRow("announced, one byte over") << u"/big"_s << size - 1 << false;
    QTest::newRow("not announced, one byte over") << u"/big-chunked"_s << size - 1 << false;
}

// An over-long answer fails with a clear reason, and no more than the limit is ever kept.
void tst_HttpClient::bodyLimit()
{
    QFETCH(QString, path);
    QFETCH(qint64, limit);
    QFETCH(bool, accepted);
    // The limit applies to both ways of receiving, in memory and on a device, so each row runs
    // through both.
    for (const bool toDevice : {false, true}) {
        QBuffer sink;
        QVERIFY(sink.open(QIODevice::WriteOnly));
        HttpClient client(m_caFile);
        client.setMaxBodyBytes(limit);
        try {
            const HttpResponse response =
                toDevice ? client.get(m_server->origin() + path, sink) : client.get(m_server->origin() + path);
            QVERIFY(accepted);
            QCOMPARE(toDevice ? sink.data() : response.body, m_bigBody);
        } catch (const AppError& error) {
            QVERIFY2(!accepted, qPrintable(error.text()));
            QCOMPARE(error.text(), u"Sunucunun yanıtı çok uzun: en çok %1 bayt kabul edilir."_s.arg(limit));
            // The device may already hold a part of the answer when the error comes, so a caller
            // has to discard it; the part is never longer than the limit.
            QVERIFY(sink.data().size() <= limit);
        }
    }
}

// One client's requests to one server go over one connection, failed answers included.
void tst_HttpClient::requestsShareOneConnection()
{
    HttpClient client(m_caFile);
    QCOMPARE(client.get(m_server->origin() + u"/plain"_s).body, "hello"_ba);
    // The counter is compared with a long literal because QCOMPARE wants both sides to have the
    // same type.
    QCOMPARE(client.connectionsOpened(), 1L);
    // A refused request must leave the connection usable: the count after the next request is
    // still 1.
    QVERIFY_THROWS_EXCEPTION(AppError, client.get(m_server->origin() + u"/status/404"_s));
    const HttpResponse again = client.get(m_server->origin() + u"/plain"_s);
    QCOMPARE(again.body, "hello"_ba);
    // Shows that the reused connection delivers the headers of the new answer and not those of the
    // 404 before it.
    QCOMPARE(again.header(u"x-demo"_s), u"X-Demo: one"_s);
    QCOMPARE(client.connectionsOpened(), 1L);
    // A fresh client opens its own.
    HttpClient other(m_caFile);
    other.get(m_server->origin() + u"/plain"_s);
    QCOMPARE(other.connectionsOpened(), 1L);
}

// A client that keeps a verified connection still verifies every new peer.
void tst_HttpClient::keptConnectionStillVerifiesNewPeers()
{
    // The certificate carries the right host name, so the unknown issuer is the only reason to
    // refuse this server.
    DemoCertificates untrusted(u"Another CA"_s);
    DemoServer server(untrusted, {u"localhost"_s}, {});
    server.http().Get("/plain", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("ok", "text/plain");
    });
    QVERIFY(server.start());

    HttpClient client(m_caFile);
    QCOMPARE(client.get(m_server->origin() + u"/plain"_s).body, "hello"_ba);
    QVERIFY_THROWS_EXCEPTION(AppError, client.get(server.origin() + u"/plain"_s));
    // Asked a second time, because a peer refused once must not pass on the next try.
    QVERIFY_THROWS_EXCEPTION(AppError, client.get(server.origin() + u"/plain"_s));
    // The failures with the other server leave the client able to reach the first one.
    QCOMPARE(client.get(m_server->origin() + u"/plain"_s).body, "hello"_ba);
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_HttpClient)
// Tests run side by side, each with servers of its own: a port one of them listens on is never given
// to another, whose answers would reach the wrong test; a server whose outage ended listens on its
// port again.
void tst_HttpClient::aServersPortIsItsOwnThroughAnOutage()
{
    DemoServer other(*m_ca);
    // The shared server is listening on that port, so a second server asking for it has to fail
    // and must not share it.
    QVERIFY(!other.start(m_server->port()));

    DemoServer down(*m_ca);
    down.http().Get("/plain", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("back", "text/plain");
    });
    QVERIFY(down.start());
    // A new client for each try, since a kept connection could go on answering and hide the
    // outage. Any AppError counts as no answer.
    const auto answers = [&] {
        try {
            return HttpClient(m_caFile).get(down.origin() + u"/plain"_s).body == "back"_ba;
        } catch (const AppError&) {
            return false;
        }
    };
    // Proves that the server answers before the outage; otherwise the next check would pass
    // without one.
    QVERIFY(answers());
    down.refuseConnectionsFor(3000);
    // Polled, as the refusal need not begin at once. The polling has to catch a failed request
    // before the outage ends.
    QTRY_VERIFY(!answers());
    // The wait is much longer than the outage, which leaves a slow or busy machine time to listen
    // on the port again.
    QTRY_VERIFY_WITH_TIMEOUT(answers(), 30000);
}

#include "tst_httpclient.moc"
