#include "AppError.h"
#include "AppState.h"
#include "BulkDownloadRun.h"
#include "DemoCertificates.h"
#include "DemoDocumentArea.h"
#include "DemoPortal.h"
#include "DocumentFetcher.h"
#include "DocumentFileName.h"
#include "DocumentPage.h"
#include "DownloadJournal.h"
#include "ExLib.h"
#include "InstallSettings.h"
#include "ListViewFetchSource.h"
#include "ListViewRows.h"
#include "Pacing.h"
#include "RecordingMessages.h"
#include "RetrySchedule.h"
#include "ScriptedPopupPage.h"
#include "SmallFilesystem.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <atomic>
#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

struct TestRow
{
    QString oid;
    bool declaration = true;
    bool accrual = true;
    QString scripts = u"both"_s; // "both", "declaration", "accrual", "none"
};

// nginx's page for a server behind it that does not answer.
const std::string kBadGatewayPage =
    "<html>\r\n<head><title>502 Bad Gateway</title></head>\r\n<body>\r\n<center><h1>502 "
    "Bad Gateway</h1></center>\r\n<hr><center>nginx</center>\r\n</body>\r\n</html>\r\n";

QString declarationScript(const QString& oid)
{
    return ScriptedPopupPage::declarationScript(oid);
}

void badGateway(httplib::Response& response)
{
    response.status = 502;
    response.set_content(kBadGatewayPage, "text/html");
}

// A front-end's answer when the portal behind it is up: the document its "tur" and "oid" name.
void serveThroughFrontEnd(const httplib::Request& request, httplib::Response& response)
{
    const QString kind = QString::fromStdString(request.get_param_value("tur"));
    const QString oid = QString::fromStdString(request.get_param_value("oid"));
    response.set_header("Content-Disposition",
                        "attachment; filename=" + DemoDocumentArea::fileName(kind, oid).toStdString());
    response.set_content(
        DemoDocumentArea::pdf((kind == u"BYN"_s ? u"Beyanname "_s : u"Tahakkuk "_s) + oid).toStdString(),
        "application/pdf");
}

QString accrualScript(const QString& oid)
{
    return ScriptedPopupPage::accrualScript(oid);
}

} // namespace

// The bulk run over a list, with the real fetch against the demo portal's document answers and a
// scripted pop-up page in place of the browser.
class tst_BulkDownload : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void marksDecideWhatIsStored();
    void missingScriptsAreReported();
    void slowDocumentsKeepTheirOwnRowsName();
    void documentsWithoutAddressOrScriptAreReported();
    void faultsEndStoredOrReported_data();
    void faultsEndStoredOrReported();
    void emptyListDoesNothing();
    void failingDocumentIsJournalledAndTheRunGoesOn();
    void secondRunRequestsOnlyWhatIsMissing();
    void documentsStoredUnderEarlierNamesAreFoundByTheJournal();
    void stopEndsTheRunAtOnce();
    void stopEndsTheWaitForAnEarlierFetch();
    void errorInTheRunGivesTheControlsBack();
    void damagedJournalIsLeftUntouched_data();
    void damagedJournalIsLeftUntouched();
    void journalBytesOfASmallRun();
    void unwritableDiskStopsTheRun_data();
    void unwritableDiskStopsTheRun();
    void passingFailuresAreWaitedOut_data();
    void passingFailuresAreWaitedOut();
    void endedSessionStopsTheRun_data();
    void endedSessionStopsTheRun();
    void stopEndsAWaitForThePortal();
    void oneDocumentGivenUpLetsTheRunGoOn_data();
    void oneDocumentGivenUpLetsTheRunGoOn();
    void frontEndOutageIsBridged();
    void outageAsTheRunComesBackIsWaitedOut_data();
    void outageAsTheRunComesBackIsWaitedOut();
    void busyPageIsWaitedOut();
    void portalGivingNoDocumentStopsTheRun_data();
    void portalGivingNoDocumentStopsTheRun();
    void untrustedPortalStopsTheRunAtOnce();

private:
    // routes: more answers of the portal's server, registered before it starts.
    void setUpRun(const QList<TestRow>& rows, DemoPortalOptions options = {},
                  const std::function<void(httplib::Server&)>& routes = {});
    void run();
    DeclarationRow listRow(int index) const;
    QString expectedPath(int index, const QString& kind) const;
    QByteArray expectedBody(int index, const QString& kind) const;
    // Every file under the storage tree, relative to it, the journal left out.
    QStringList storedFiles() const;
    QString journalPath() const { return m_dir->filePath(u"Veri/Kandil-Indirmeler.csv"_s); }
    QList<JournalEntry> journalEntries() const;
    QString summary(int downloaded, int skipped, int failed) const;
    // The box of a run the user stopped with "Durdur".
    QString stoppedSummary(int downloaded, int skipped, int failed) const;
    // One box with the counts; a run stopped with "Durdur" says it was stopped.
    void verifyEndState();
    // The controls are back and the one box is the stop's.
    void verifyStoppedWith(const QString& box);
    // The stored files of the first `documents` documents (declaration, accrual, row by row) are
    // complete, and nothing else is stored.
    void verifyStoredWhole(int documents);
    int messagesStartingWith(const QString& start) const;
    // No two requests for one document reached the portal less than the pacing's gap apart.
    void verifyRequestGaps() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DemoPortal> m_portal;
    std::unique_ptr<AppState> m_state;
    InstallSettings m_settings;
    std::unique_ptr<QTreeWidget> m_list;
    std::unique_ptr<QLineEdit> m_folderEdit;
    std::unique_ptr<QWidget> m_panel;
    QPushButton* m_panelButton = nullptr; // stands for the panel's other controls
    QPushButton* m_stop = nullptr;
    QListWidget* m_messageList = nullptr;
    std::unique_ptr<QPushButton> m_button;
    std::unique_ptr<QWidget> m_popupTab;
    std::unique_ptr<QProgressBar> m_progress;
    std::unique_ptr<ListViewFetchSource> m_source;
    std::unique_ptr<DocumentFetcher> m_fetcher;
    ScriptedPopupPage m_page;
    std::unique_ptr<BulkDownloadRun> m_run;
    QList<TestRow> m_rows;
    RecordingMessages m_boxes;
    // What the run told: into its list, not into boxes.
    QStringList m_messages;
    bool m_stopPressed = false;
    int m_journalLinesBefore = 0;
    // The run's pacing; a test may change it before setUpRun.
    Pacing m_pacing;
};

void tst_BulkDownload::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_boxes.clear();
    m_pacing = briefPacing();
}

void tst_BulkDownload::cleanup()
{
    m_run.reset();
    m_fetcher.reset();
    m_source.reset();
    m_portal.reset();
    m_page = ScriptedPopupPage();
}

void tst_BulkDownload::setUpRun(const QList<TestRow>& rows, DemoPortalOptions options,
                                const std::function<void(httplib::Server&)>& routes)
{
    m_rows = rows;
    m_portal = std::make_unique<DemoPortal>(options);
    if (routes)
        routes(m_portal->http());
    QVERIFY(m_portal->start());
    m_settings.extraCaFile = m_dir->filePath(u"ca.pem"_s);
    QVERIFY(m_portal->writeCaPem(m_settings.extraCaFile));

    QString html = u"<HTML><BODY><TABLE>\r"_s;
    QList<DeclarationRow> listRows;
    for (int i = 0; i < rows.size(); ++i) {
        const TestRow& row = rows.at(i);
        DeclarationRow listed;
        listed.SiraNo = ZeroPad(i + 1, 2);
        listed.BIndir = row.declaration ? u"Evet"_s : u"Hayır"_s;
        listed.TIndir = row.accrual ? u"Evet"_s : u"Hayır"_s;
        listed.AdSoyadUnvan = u"MÜKELLEF %1 TİCARET LTD. ŞTİ."_s.arg(i + 1);
        listed.Durumu = u"Onaylandı"_s;
        listed.Turu = u"KDV1"_s;
        listed.Donemi = u"%1/2017-%1/2017"_s.arg(i % 12 + 1, 2, 10, QLatin1Char('0'));
        listed.VergiNo = u"10000000%1"_s.arg(i, 2, 10, QLatin1Char('0'));
        listed.VergiDairesi = u"KADIKÖY"_s;
        listed.RowId = row.oid;
        listRows << listed;

        html += u"<TR id=row"_s + row.oid + u" class=satir><TD>KDV1</TD><TD align=left>"_s + listed.VergiNo +
                u"</TD><TD>"_s;
        if (row.scripts == u"both"_s || row.scripts == u"declaration"_s)
            html += u"<A onclick=\""_s + declarationScript(row.oid) + u"\">B</A>"_s;
        if (row.scripts == u"both"_s || row.scripts == u"accrual"_s)
            html += u"<A onclick=\""_s + accrualScript(row.oid) + u"\">T</A>"_s;
        html += u"</TD></TR>\r"_s;
    }
    m_state = std::make_unique<AppState>();
    m_state->StoredListHtml = html + u"</TABLE></BODY></HTML>"_s;
    m_state->CurrentPageKind = ListPageKind::DeclarationList;

    m_list = std::make_unique<QTreeWidget>();
    SetUpDeclarationList(m_list.get());
    AppendRows(m_list.get(), listRows);
    m_folderEdit = std::make_unique<QLineEdit>(m_dir->filePath(u"Veri/$YIL/"_s));
    m_panel = std::make_unique<QWidget>();
    m_panelButton = new QPushButton(u"KLASÖR SEÇ"_s, m_panel.get());
    m_stop = new QPushButton(u"Durdur"_s, m_panel.get());
    m_stop->hide();
    m_stopPressed = false;
    connect(m_stop, &QPushButton::clicked, this, [this] { m_stopPressed = true; });
    m_messageList = new QListWidget(m_panel.get());
    m_button = std::make_unique<QPushButton>(u"Dosyaları Indir."_s);
    m_popupTab = std::make_unique<QWidget>();
    m_progress = std::make_unique<QProgressBar>();
    m_progress->hide();

    m_source = std::make_unique<ListViewFetchSource>(m_list.get(), m_folderEdit.get());
    m_fetcher =
        std::make_unique<DocumentFetcher>(*m_state, m_settings, *m_source, m_boxes, m_pacing, [](const QString& path) {
            QFAIL(qPrintable(u"opened in a bulk run: "_s + path));
        });
    m_fetcher->setSupportFolder(m_dir->filePath(u"data/"_s));

    m_page.origin = m_portal->origin();
    m_page.token = m_portal->openSession(u"demo"_s);
    m_page.openInDownloadPage = [this](const QUrl& address) {
        bool cancel = false;
        m_fetcher->WebBrowser2BeforeNavigate2(address, &cancel);
        QVERIFY(cancel);
    };
    m_run = std::make_unique<BulkDownloadRun>(*m_state, m_page, *m_fetcher,
                                              BulkDownloadControls{m_list.get(), m_panel.get(), m_button.get(),
                                                                   m_popupTab.get(), m_progress.get(),
                                                                   m_folderEdit.get(), m_stop, m_messageList},
                                              m_boxes, m_pacing);
}

void tst_BulkDownload::run()
{
    m_stopPressed = false;
    // Progress and disabled controls while the run is under way, seen from inside it.
    bool seenRunning = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (!m_state->BulkDownloadActive)
            return;
        seenRunning = true;
        QVERIFY(!m_list->isEnabled() && !m_panelButton->isEnabled() && !m_button->isEnabled() &&
                !m_popupTab->isEnabled());
        QVERIFY(m_stop->isEnabled() && !m_stop->isHidden() && m_messageList->isEnabled());
        QVERIFY(!m_progress->isHidden());
        QCOMPARE(m_progress->maximum(), m_rows.size());
        QVERIFY(m_progress->value() >= 1 && m_progress->value() <= m_rows.size());
    });
    watch.start(5);
    m_boxes.clear();
    m_journalLinesBefore = int(journalEntries().size());
    m_run->run();
    QVERIFY(seenRunning);
    m_messages = m_run->runMessages();
    QCOMPARE(m_messageList->count(), m_messages.size());
}

DeclarationRow tst_BulkDownload::listRow(int index) const
{
    return RowOfItem(m_list->topLevelItem(index));
}

QString tst_BulkDownload::expectedPath(int index, const QString& kind) const
{
    const DeclarationRow row = listRow(index);
    return BuildBulkFilePath(m_folderEdit->text(), DemoDocumentArea::fileName(kind, row.RowId),
                             {row.AdSoyadUnvan, row.Donemi, row.VergiNo});
}

QByteArray tst_BulkDownload::expectedBody(int index, const QString& kind) const
{
    return DemoDocumentArea::pdf((kind == u"BYN"_s ? u"Beyanname "_s : u"Tahakkuk "_s) + m_rows.at(index).oid);
}

QStringList tst_BulkDownload::storedFiles() const
{
    const QDir root(m_dir->filePath(u"Veri"_s));
    QStringList files;
    QDirIterator it(root.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = root.relativeFilePath(it.next());
        if (file != u"Kandil-Indirmeler.csv"_s)
            files << file;
    }
    files.sort();
    return files;
}

QList<JournalEntry> tst_BulkDownload::journalEntries() const
{
    QFile file(journalPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return DownloadJournal::parse(file.readAll()).value_or(QList<JournalEntry>{});
}

QString tst_BulkDownload::stoppedSummary(int downloaded, int skipped, int failed) const
{
    return summary(downloaded, skipped, failed).replace(u"İndirme bitti."_s, u"İndirme durduruldu."_s);
}

QString tst_BulkDownload::summary(int downloaded, int skipped, int failed) const
{
    return u"İndirme bitti. İndirilen: %1, atlanan: %2, başarısız: %3."_s.arg(downloaded).arg(skipped).arg(failed);
}

void tst_BulkDownload::verifyEndState()
{
    QVERIFY(!m_state->BulkDownloadActive);
    QVERIFY(!m_state->DownloadInProgress);
    QVERIFY(m_list->isEnabled() && m_panel->isEnabled() && m_panelButton->isEnabled() && m_button->isEnabled() &&
            m_popupTab->isEnabled());
    QVERIFY(m_progress->isHidden());
    QVERIFY(m_stop->isHidden() && !m_stop->isEnabled());
    QCOMPARE(m_list->selectedItems().size(), 0);
    // One box, at the end, with the counts.
    QCOMPARE(m_boxes.messages.size(), 1);
    const BulkDownloadRun::Counts counts = m_run->counts();
    QCOMPARE(m_boxes.messages.first(), m_stopPressed ? stoppedSummary(counts.downloaded, counts.skipped, counts.failed)
                                                     : summary(counts.downloaded, counts.skipped, counts.failed));
    // Each document the run handled has its line.
    QCOMPARE(journalEntries().size() - m_journalLinesBefore, counts.downloaded + counts.skipped + counts.failed);
}

void tst_BulkDownload::verifyStoppedWith(const QString& box)
{
    QVERIFY(!m_state->BulkDownloadActive);
    QVERIFY(!m_state->DownloadInProgress);
    QVERIFY(m_list->isEnabled() && m_panel->isEnabled() && m_button->isEnabled() && m_popupTab->isEnabled());
    QVERIFY(m_progress->isHidden());
    QVERIFY(m_stop->isHidden());
    QCOMPARE(m_list->selectedItems().size(), 0);
    QCOMPARE(m_boxes.messages, QStringList{box});
    const BulkDownloadRun::Counts counts = m_run->counts();
    QCOMPARE(m_messages.last(),
             u"İndirme durduruldu. İndirilen: %1, atlanan: %2, başarısız: %3."_s.arg(counts.downloaded)
                 .arg(counts.skipped)
                 .arg(counts.failed));
}

void tst_BulkDownload::marksDecideWhatIsStored()
{
    setUpRun({{u"5001"_s, true, true},
              {u"5002"_s, false, true},
              {u"5003"_s, true, false},
              {u"5004"_s, false, false},
              {u"5005"_s, true, true},
              {u"5006"_s, true, true}});
    // Rows selected before the run are deselected as the run reaches them, and never name a file
    // of an earlier row.
    m_list->topLevelItem(3)->setSelected(true);
    m_list->topLevelItem(5)->setSelected(true);
    run();

    QStringList expected;
    int documents = 0;
    for (int i = 0; i < m_rows.size(); ++i) {
        for (const QString& kind : {u"BYN"_s, u"THK"_s}) {
            if (!(kind == u"BYN"_s ? m_rows.at(i).declaration : m_rows.at(i).accrual))
                continue;
            ++documents;
            const QString path = expectedPath(i, kind);
            expected << QDir(m_dir->filePath(u"Veri"_s)).relativeFilePath(path);
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            QCOMPARE(file.readAll(), expectedBody(i, kind));
        }
    }
    expected.sort();
    QCOMPARE(storedFiles(), expected);
    QCOMPARE(m_messages, QStringList{});
    QCOMPARE(m_page.executed.size(), documents);
    QCOMPARE(m_portal->server().receivedRequests(u"/belge"_s).size(), documents);
    verifyEndState();
    // The run leaves the marks as they were.
    QCOMPARE(listRow(1).BIndir, u"Hayır"_s);
    QCOMPARE(listRow(3).TIndir, u"Hayır"_s);
}

void tst_BulkDownload::missingScriptsAreReported()
{
    setUpRun({{u"6001"_s, true, true, u"none"_s},
              {u"6002"_s, false, false, u"none"_s},
              {u"6003"_s, true, true, u"declaration"_s},
              {u"6004"_s, true, true, u"accrual"_s},
              {u"6005"_s, false, true, u"declaration"_s}});
    run();

    QCOMPARE(
        m_messages,
        (QStringList{u"Beyanname/Tahakkuk JS.OnClick Bulunamadı! (6001)"_s,
                     u"Beyanname/Tahakkuk JS.OnClick Bulunamadı! (6002)"_s, u"Tahakkuk JS.OnClick Bulunamadı! (6003)"_s,
                     u"Beyanname JS.OnClick Bulunamadı! (6004)"_s, u"Tahakkuk JS.OnClick Bulunamadı! (6005)"_s}));
    QVERIFY(QFile::exists(expectedPath(2, u"BYN"_s)));
    QVERIFY(QFile::exists(expectedPath(3, u"THK"_s)));
    QCOMPARE(storedFiles().size(), 2);
    verifyEndState();
}

void tst_BulkDownload::slowDocumentsKeepTheirOwnRowsName()
{
    // The portal opens the accrual's address later than the old fixed pause after the accrual script
    // lasted (the declaration's was always waited for), and answers slowly too.
    DemoPortalOptions options;
    options.documentLatencyMs = 100;
    setUpRun({{u"7001"_s}, {u"7002"_s}, {u"7003"_s}}, options);
    m_page.declarationAddressDelayMs = 300;
    m_page.accrualAddressDelayMs = 1300;
    run();

    QCOMPARE(storedFiles().size(), 6);
    for (int i = 0; i < m_rows.size(); ++i) {
        for (const QString& kind : {u"BYN"_s, u"THK"_s}) {
            QFile file(expectedPath(i, kind));
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
            QCOMPARE(file.readAll(), expectedBody(i, kind));
        }
    }
    QCOMPARE(m_messages, QStringList{});
    verifyEndState();
}

void tst_BulkDownload::documentsWithoutAddressOrScriptAreReported()
{
    setUpRun({{u"8001"_s}, {u"8002"_s}, {u"8003"_s}, {u"8004"_s}});
    m_run->setAddressWaitMs(1000);
    m_page.dropped = QStringList{declarationScript(u"8002"_s), accrualScript(u"8003"_s)};
    m_page.failing = QStringList{accrualScript(u"8001"_s)};
    run();

    QCOMPARE(m_messages,
             (QStringList{u"Beyanname belgesi alınamadı (Sıra No 02, MÜKELLEF 2 TİCARET LTD. ŞTİ.): portal 1 saniye "
                          u"içinde belgenin adresini açmadı. Sıradaki belgeye geçiliyor. (8002)"_s,
                          u"Tahakkuk belgesi alınamadı (Sıra No 03, MÜKELLEF 3 TİCARET LTD. ŞTİ.): portal 1 saniye "
                          u"içinde belgenin adresini açmadı. Sıradaki belgeye geçiliyor. (8003)"_s}));
    const QStringList stored = storedFiles();
    QCOMPARE(stored.size(), 5);
    QVERIFY(QFile::exists(expectedPath(0, u"BYN"_s)));
    QVERIFY(QFile::exists(expectedPath(1, u"THK"_s)));
    QVERIFY(QFile::exists(expectedPath(2, u"BYN"_s)));
    QVERIFY(QFile::exists(expectedPath(3, u"BYN"_s)));
    QVERIFY(QFile::exists(expectedPath(3, u"THK"_s)));
    verifyEndState();
}

void tst_BulkDownload::faultsEndStoredOrReported_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("attempts");

    QTest::newRow("20 % faults, 5 attempts") << 20 << 5;
    QTest::newRow("60 % faults, 2 attempts") << 60 << 2;
}

void tst_BulkDownload::faultsEndStoredOrReported()
{
    QFETCH(int, percent);
    QFETCH(int, attempts);

    DemoPortalOptions options;
    // A redirect to the start page is an ended session: it stops the run (endedSessionStopsTheRun).
    options.faults = {u"documentStatus500"_s, u"documentNoDisposition"_s, u"documentTimeout"_s, u"documentTruncated"_s};
    options.documentFaultPercent = percent;
    options.documentStallMs = 1500;
    QList<TestRow> rows;
    for (int i = 0; i < 12; ++i)
        rows << TestRow{u"%1"_s.arg(9100 + i)};
    setUpRun(rows, options);
    m_fetcher->setTimeouts(5000, 500);
    m_fetcher->setMaxAttempts(attempts);
    run();

    int stored = 0;
    int reported = 0;
    QStringList expected;
    for (int i = 0; i < m_rows.size(); ++i) {
        const DeclarationRow row = listRow(i);
        const QString gaveUp = u"Belge indirilemedi (Sıra No "_s + row.SiraNo + u", "_s + row.AdSoyadUnvan + u"): "_s;
        int rowReported = 0;
        for (const QString& message : std::as_const(m_messages))
            rowReported += message.startsWith(gaveUp) ? 1 : 0;
        int rowStored = 0;
        for (const QString& kind : {u"BYN"_s, u"THK"_s}) {
            QFile file(expectedPath(i, kind));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            QCOMPARE(file.readAll(), expectedBody(i, kind)); // never half
            expected << QDir(m_dir->filePath(u"Veri"_s)).relativeFilePath(file.fileName());
            ++rowStored;
        }
        QCOMPARE(rowStored + rowReported, 2);
        stored += rowStored;
        reported += rowReported;
    }
    expected.sort();
    QCOMPARE(storedFiles(), expected); // nothing else, nothing twice, no temporary leftovers
    for (const QString& message : std::as_const(m_messages))
        QVERIFY2(message.startsWith(u"Belge indirilemedi ("_s) ||
                     message.startsWith(u"Yükleme esnasında hata oluştu, tekrar denenecek.\r\r"_s) ||
                     message.startsWith(u"Bağlantı sorunu: "_s) || message.startsWith(u"Belge sonraya bırakıldı ("_s),
                 qPrintable(message));
    qInfo("%d stored, %d reported, %lld messages", stored, reported, qsizetype(m_messages.size()));
    QVERIFY(stored > 0);
    verifyEndState();
}

void tst_BulkDownload::emptyListDoesNothing()
{
    setUpRun({});
    m_run->run();
    QVERIFY(!m_state->BulkDownloadActive);
    QVERIFY(m_list->isEnabled() && m_panel->isEnabled() && m_button->isEnabled() && m_popupTab->isEnabled());
    QVERIFY(m_progress->isHidden());
    QCOMPARE(m_page.executed, QStringList{});
    QCOMPARE(m_boxes.messages, QStringList{});
    QVERIFY(!QFile::exists(journalPath()));
}

void tst_BulkDownload::failingDocumentIsJournalledAndTheRunGoesOn()
{
    setUpRun({{u"5101"_s}, {u"5102"_s}, {u"5103"_s}});
    m_fetcher->setMaxAttempts(2);
    m_page.broken = QStringList{declarationScript(u"5102"_s)};
    run();

    // The one failure did not stop the run: every other document is stored.
    QCOMPARE(storedFiles().size(), 5);
    QVERIFY(!QFile::exists(expectedPath(1, u"BYN"_s)));
    QCOMPARE(m_messages.size(), 2);
    QVERIFY2(m_messages.at(0).startsWith(u"Yükleme esnasında hata oluştu, tekrar denenecek.\r\r"_s),
             qPrintable(m_messages.at(0)));
    const QString gaveUp = m_messages.at(1);
    QCOMPARE(gaveUp,
             u"Belge indirilemedi (Sıra No 02, MÜKELLEF 2 TİCARET LTD. ŞTİ.): portal belgeyi vermedi (HTTP 404)."_s);
    QCOMPARE(m_boxes.messages, QStringList{summary(5, 0, 1)});

    const QList<JournalEntry> entries = journalEntries();
    QCOMPARE(entries.size(), 6);
    const JournalEntry& failed = entries.at(2);
    QCOMPARE(failed.rowId, u"5102"_s);
    QCOMPARE(failed.document, u"Beyanname"_s);
    QCOMPARE(failed.result, u"Başarısız"_s);
    QCOMPARE(failed.description, gaveUp);
    QCOMPARE(failed.file, QString());
    QCOMPARE(failed.size, -1);
    for (const JournalEntry& entry : entries) {
        if (&entry == &failed)
            continue;
        QCOMPARE(entry.result, u"İndirildi"_s);
        QCOMPARE(entry.description, QString());
        QVERIFY(QFile::exists(m_dir->filePath(u"Veri/"_s) + entry.file));
    }
    verifyEndState();
}

void tst_BulkDownload::secondRunRequestsOnlyWhatIsMissing()
{
    setUpRun({{u"5201"_s}, {u"5202"_s}, {u"5203"_s, true, false}});
    m_fetcher->setMaxAttempts(1);
    m_page.broken = QStringList{accrualScript(u"5201"_s)};
    run();
    QCOMPARE(m_boxes.messages, QStringList{summary(4, 0, 1)});

    // Again over the same list: only the failed document is asked for.
    m_page.broken.clear();
    m_portal->server().clearReceivedRequests();
    m_page.executed.clear();
    run();
    QCOMPARE(m_portal->server().receivedRequests(u"/belge"_s).size(), 1);
    QCOMPARE(m_page.executed, QStringList{accrualScript(u"5201"_s)});
    QCOMPARE(m_boxes.messages, QStringList{summary(1, 4, 0)});
    QCOMPARE(m_messages, QStringList{});
    verifyEndState();

    // A deleted and a cut-short file are fetched again, the rest skipped.
    QVERIFY(QFile::remove(expectedPath(0, u"BYN"_s)));
    {
        QFile file(expectedPath(1, u"THK"_s));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.resize(file.size() - 1));
    }
    m_portal->server().clearReceivedRequests();
    m_page.executed.clear();
    run();
    QCOMPARE(m_page.executed, (QStringList{declarationScript(u"5201"_s), accrualScript(u"5202"_s)}));
    QCOMPARE(m_portal->server().receivedRequests(u"/belge"_s).size(), 2);
    QCOMPARE(m_boxes.messages, QStringList{summary(2, 3, 0)});
    QFile file(expectedPath(1, u"THK"_s));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), expectedBody(1, u"THK"_s));

    QStringList results;
    for (const JournalEntry& entry : journalEntries())
        results << entry.result.left(1);
    // İndirildi, Başarısız, Atlandı in the list's order, run after run.
    QCOMPARE(results.join(QString()), u"İBİİİAİAAAİAAİA"_s);
    verifyEndState();
}

// Earlier versions named the files of a trade title such as `ÇINAR; "ÖZ" YAPI A.Ş.` after the
// references of the page's markup ("ÇINAR_quot_ÖZ_q"). A run over the same list loaded now, with the
// name as shown, finds those documents by the journal's keys (row identifier and document), which the
// names never enter: it keeps the files under their earlier names and fetches nothing again.
void tst_BulkDownload::documentsStoredUnderEarlierNamesAreFoundByTheJournal()
{
    setUpRun({{u"5301"_s}, {u"5302"_s}});
    m_list->topLevelItem(0)->setText(ColAdSoyadUnvan, u"ÇINAR; \"ÖZ\" YAPI A.Ş."_s);
    const QString earlierName = u"ÇINAR; &quot;ÖZ&quot; YAPI A.Ş."_s;
    const DeclarationRow row = listRow(0);

    DownloadJournal earlier(m_dir->filePath(u"Veri"_s));
    QString problem;
    QVERIFY(earlier.load(&problem));
    QStringList earlierFiles;
    for (const QString& kind : {u"BYN"_s, u"THK"_s}) {
        const QString path = BuildBulkFilePath(m_folderEdit->text(), DemoDocumentArea::fileName(kind, row.RowId),
                                               {earlierName, row.Donemi, row.VergiNo});
        QVERIFY2(path.contains(u"_ÇINAR_quot_ÖZ_q_"_s), qPrintable(path));
        QVERIFY(path != expectedPath(0, kind));
        const QByteArray body = expectedBody(0, kind);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(body) == body.size());
        file.close();
        JournalEntry entry{QDateTime::currentDateTime().addDays(-1),
                           row.RowId,
                           row.SiraNo,
                           earlierName,
                           row.VergiNo,
                           row.Donemi,
                           kind == u"BYN"_s ? u"Beyanname"_s : u"Tahakkuk"_s,
                           DownloadJournal::kDownloaded,
                           earlier.relativeFilePath(path),
                           body.size(),
                           QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex()),
                           QString()};
        QVERIFY(earlier.append(entry, &problem));
        earlierFiles << QDir(m_dir->filePath(u"Veri"_s)).relativeFilePath(path);
    }

    run();
    QCOMPARE(m_page.executed, (QStringList{declarationScript(u"5302"_s), accrualScript(u"5302"_s)}));
    QCOMPARE(m_boxes.messages, QStringList{summary(2, 2, 0)});
    QStringList expected = earlierFiles;
    for (const QString& kind : {u"BYN"_s, u"THK"_s})
        expected << QDir(m_dir->filePath(u"Veri"_s)).relativeFilePath(expectedPath(1, kind));
    expected.sort();
    QCOMPARE(storedFiles(), expected);
    // The skipped documents are journalled under the name as shown, with their files as stored.
    const QList<JournalEntry> entries = journalEntries();
    QCOMPARE(entries.size(), 6);
    for (int i = 2; i < 4; ++i) {
        QCOMPARE(entries.at(i).result, DownloadJournal::kSkipped);
        QCOMPARE(entries.at(i).name, row.AdSoyadUnvan);
        QCOMPARE(entries.at(i).file, entries.at(i - 2).file);
    }
    verifyEndState();
}

// "Durdur" while the portal holds a request without answering: the request is cancelled, the run is
// over before the portal answers, the document is neither failed nor journalled, and the next run asks for it.
void tst_BulkDownload::stopEndsTheRunAtOnce()
{
    DemoPortalOptions options;
    options.heldAfterDocuments = 1;
    options.heldAnswers = 1;
    options.heldMs = 30000;
    QList<TestRow> rows;
    for (int i = 0; i < 6; ++i)
        rows << TestRow{QString::number(5300 + i)};
    setUpRun(rows, options);
    // "Durdur" is pressed once the second document's request has reached the portal.
    QElapsedTimer sinceStop;
    QTimer presser;
    connect(&presser, &QTimer::timeout, this, [&] {
        if (!sinceStop.isValid() && m_portal->server().receivedRequests(u"/belge"_s).size() == 2) {
            sinceStop.start();
            m_stop->click();
        }
    });
    presser.start(1);
    run();
    const qint64 afterStop = sinceStop.elapsed();
    presser.stop();

    QVERIFY(sinceStop.isValid());
    qInfo("run over %lld ms after Durdur", afterStop);
    // Over before the portal would have answered: the run did not wait for the held request.
    QVERIFY2(afterStop < options.heldMs, qPrintable(QString::number(afterStop)));
    verifyStoredWhole(1);
    QCOMPARE(m_portal->server().receivedRequests(u"/belge"_s).size(), 2);
    QCOMPARE(m_boxes.messages, QStringList{stoppedSummary(1, 0, 0)});
    QCOMPARE(
        messagesStartingWith(u"Belge indirilmedi (Sıra No 01, MÜKELLEF 1 TİCARET LTD. ŞTİ.): indirme durduruldu."_s),
        1);
    const QList<JournalEntry> entries = journalEntries();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.last().result, u"İndirildi"_s);
    verifyEndState();

    // The next run goes on where this one stopped.
    m_portal->server().clearReceivedRequests();
    run();
    QCOMPARE(m_portal->server().receivedRequests(u"/belge"_s).size(), 11);
    QCOMPARE(m_boxes.messages, QStringList{summary(11, 1, 0)});
    verifyStoredWhole(12);
    verifyEndState();
}

void tst_BulkDownload::stopEndsTheWaitForAnEarlierFetch()
{
    setUpRun({{u"5401"_s}});
    // A fetch that never ends (started by hand, its page gone) holds the run before its first document.
    m_state->DownloadInProgress = true;
    QTimer::singleShot(50, m_stop, &QPushButton::click);
    m_boxes.clear();
    m_run->run();
    QCOMPARE(m_page.executed, QStringList{});
    QCOMPARE(m_boxes.messages, QStringList{stoppedSummary(0, 0, 0)});
    QVERIFY(!m_state->BulkDownloadActive && m_list->isEnabled() && m_panelButton->isEnabled());
    QVERIFY(m_stop->isHidden() && m_progress->isHidden());
}

void tst_BulkDownload::errorInTheRunGivesTheControlsBack()
{
    setUpRun({{u"5501"_s}});
    m_page.lostItsDocument = true;
    m_boxes.clear();
    QVERIFY_THROWS_EXCEPTION(AppError, m_run->run());
    QVERIFY(!m_state->BulkDownloadActive);
    QVERIFY(m_list->isEnabled() && m_panel->isEnabled() && m_panelButton->isEnabled() && m_button->isEnabled() &&
            m_popupTab->isEnabled());
    QVERIFY(m_stop->isHidden() && !m_stop->isEnabled() && m_progress->isHidden());
    // No counts for a run that did not end by itself.
    QCOMPARE(m_boxes.messages, QStringList{});
}

void tst_BulkDownload::damagedJournalIsLeftUntouched_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray header = DownloadJournal::headerBytes();
    const QByteArray good = "2024-05-01 10:00:00;5401;01;A;1;01/2017-01/2017;Beyanname;"
                            "\xC4\xB0ndirildi;2017/x.pdf;3;;\r\n";
    QTest::newRow("foreign table") << QByteArray("Ad;Soyad\r\nA;B\r\n");
    QTest::newRow("header without byte-order mark") << header.mid(3) + good;
    QTest::newRow("too few fields") << header + "2024-05-01 10:00:00;5401;01\r\n";
    QTest::newRow("unknown result") << header + QByteArray(good).replace("\xC4\xB0ndirildi", "Tamam");
    QTest::newRow("quote inside a plain field") << header + QByteArray(good).replace(";A;", ";A\"B;");
    QTest::newRow("not UTF-8") << header + QByteArray(good).replace(";A;", ";\xFE;");
}

void tst_BulkDownload::damagedJournalIsLeftUntouched()
{
    QFETCH(QByteArray, bytes);

    setUpRun({{u"5401"_s}, {u"5402"_s}});
    QVERIFY(QDir().mkpath(m_dir->filePath(u"Veri"_s)));
    {
        QFile file(journalPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    m_boxes.clear();
    m_run->run();

    QFile file(journalPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
    // Told once, and everything downloaded without resuming.
    const QStringList told = m_run->runMessages();
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.first().startsWith(u"İndirme günlüğü okunamadı"_s), qPrintable(told.first()));
    QCOMPARE(storedFiles().size(), 4);
    QCOMPARE(m_portal->server().receivedRequests(u"/belge"_s).size(), 4);
    QCOMPARE(m_boxes.messages, QStringList{summary(4, 0, 0)});
}

// The exact bytes a run writes: byte-order mark, header, quoting, CR LF. Only the time varies.
void tst_BulkDownload::journalBytesOfASmallRun()
{
    setUpRun({{u"5501"_s, true, false}, {u"5502;\"x\""_s, false, true, u"none"_s}});
    m_list->topLevelItem(0)->setText(ColAdSoyadUnvan, u"ÖZ; \"ÇAĞ\" LTD."_s);
    run();

    QFile file(journalPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    static const QRegularExpression time(u"(^|\n)\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d;"_s);
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QString text = QString::fromUtf8(bytes.mid(3));
    text.replace(time, u"\\1T;"_s);

    const QString stored = QDir(m_dir->filePath(u"Veri"_s)).relativeFilePath(expectedPath(0, u"BYN"_s));
    const QByteArray body = expectedBody(0, u"BYN"_s);
    const QString expected =
        u"Zaman;Satır Kimliği;Sıra No;Ad Soyad / Unvan;Vergi No;Dönemi;Belge;Sonuç;Dosya;Boyut;SHA-256;Açıklama\r\n"
        u"T;5501;01;\"ÖZ; \"\"ÇAĞ\"\" LTD.\";1000000000;01/2017-01/2017;Beyanname;İndirildi;"_s +
        stored + u';' + QString::number(body.size()) + u';' +
        QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex()) +
        u";\r\n"
        u"T;\"5502;\"\"x\"\"\";02;MÜKELLEF 2 TİCARET LTD. ŞTİ.;1000000001;02/2017-02/2017;Tahakkuk;Başarısız;;;;"
        u"\"Beyanname/Tahakkuk JS.OnClick Bulunamadı! (5502;\"\"x\"\")\"\r\n"_s;
    QCOMPARE(text, expected);
    QVERIFY(stored.startsWith(u"2017/"_s));
}

void tst_BulkDownload::unwritableDiskStopsTheRun_data()
{
    QTest::addColumn<bool>("readOnly");
    // A full disk: the documents before fit, the journal (one page of its own) still takes its lines.
    QTest::newRow("disk runs full") << false;
    // A read-only disk: not even the journal can be written, and the box says so.
    QTest::newRow("read-only disk") << true;
}

// The storage folder on a real small disk: the run stops at the first document it cannot write, with
// one box naming the folder and the reason; every file it left is complete, and no short one stays.
void tst_BulkDownload::unwritableDiskStopsTheRun()
{
    QFETCH(bool, readOnly);

    SmallFilesystem disk(128 * 1024);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.problem()));
    QList<TestRow> rows;
    for (int i = 0; i < 12; ++i)
        rows << TestRow{u"%1"_s.arg(9300 + i)};
    setUpRun(rows);
    m_folderEdit->setText(disk.path() + u"Veri/$YIL/"_s);
    if (readOnly) {
        QVERIFY(disk.remountReadOnly());
    } else {
        QVERIFY(QDir().mkpath(disk.path() + u"Veri/2017"_s));
        // Four pages: the journal's and three documents'.
        QVERIFY(disk.fillLeaving(4 * 4096));
    }
    run();

    const BulkDownloadRun::Counts counts = m_run->counts();
    const QString folder = QDir::toNativeSeparators(disk.path() + u"Veri/2017"_s);
    const QString reason = readOnly ? u"Disk salt okunur"_s : u"Diskte yer kalmadı"_s;
    QString box = u"İndirme durduruldu: "_s + folder + u" klasörüne yazılamıyor: "_s + reason + u'.';
    if (readOnly)
        box += u"\r\rİndirme günlüğüne de yazılamadı; bu belge günlükte yer almıyor."_s;
    verifyStoppedWith(box);
    QCOMPARE(counts.failed, 1);
    QCOMPARE(counts.downloaded, readOnly ? 0 : 3);
    // Only the document that failed was asked for after the last stored one.
    QCOMPARE(m_portal->server().receivedRequests(u"/belge"_s).size(), counts.downloaded + 1);

    // Every stored file is whole; nothing else lies in the folder.
    QStringList expected;
    for (int document = 0; document < counts.downloaded; ++document) {
        const QString kind = document % 2 == 0 ? u"BYN"_s : u"THK"_s;
        QFile file(expectedPath(document / 2, kind));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        QCOMPARE(file.readAll(), expectedBody(document / 2, kind));
        expected << QFileInfo(file).fileName();
    }
    QStringList stored = QDir(disk.path() + u"Veri/2017"_s).entryList(QDir::Files | QDir::Hidden);
    expected.sort();
    stored.sort();
    QCOMPARE(stored, expected);

    QFile journalFile(disk.path() + u"Veri/Kandil-Indirmeler.csv"_s);
    if (readOnly) {
        QVERIFY(!journalFile.exists());
        // The journal's failure is told with its cause in Turkish, not the system's English text.
        QCOMPARE(messagesStartingWith(u"İndirme günlüğüne yazılamadı.\r\r"_s +
                                      QDir::toNativeSeparators(journalFile.fileName()) + u"\r\r"_s + reason),
                 1);
        return;
    }
    QVERIFY(journalFile.open(QIODevice::ReadOnly));
    const QList<JournalEntry> entries = DownloadJournal::parse(journalFile.readAll()).value_or(QList<JournalEntry>{});
    QCOMPARE(entries.size(), counts.downloaded + 1);
    QCOMPARE(entries.last().result, u"Başarısız"_s);
    QVERIFY2(entries.last().description.contains(reason), qPrintable(entries.last().description));
}

void tst_BulkDownload::verifyStoredWhole(int documents)
{
    QStringList expected;
    for (int document = 0; document < documents; ++document) {
        const QString kind = document % 2 == 0 ? u"BYN"_s : u"THK"_s;
        QFile file(expectedPath(document / 2, kind));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        QCOMPARE(file.readAll(), expectedBody(document / 2, kind));
        expected << QDir(m_dir->filePath(u"Veri"_s)).relativeFilePath(file.fileName());
    }
    expected.sort();
    QCOMPARE(storedFiles(), expected);
}

int tst_BulkDownload::messagesStartingWith(const QString& start) const
{
    return int(std::count_if(m_messages.cbegin(), m_messages.cend(),
                             [&](const QString& message) { return message.startsWith(start); }));
}

void tst_BulkDownload::passingFailuresAreWaitedOut_data()
{
    QTest::addColumn<int>("outageMs");        // connections refused after the second document
    QTest::addColumn<int>("busyAnswers");     // 503 with "Retry-After: 1" at the start
    QTest::addColumn<qint64>("budgetMs");     // the outage budget
    QTest::addColumn<int>("storedDocuments"); // of 12
    QTest::addColumn<QString>("reason");

    // A request that reaches the server as the outage begins has its connection cut instead.
    QTest::newRow("outage within the budget") << 1000 << 0 << qint64(20000) << 12 << u"bağlantı"_s;
    QTest::newRow("outage past the budget") << 20000 << 0 << qint64(600) << 2 << u"bağlantı kurulamadı"_s;
    QTest::newRow("busy portal asks for a second")
        << 0 << 2 << qint64(20000) << 12 << u"portal yanıt veremiyor (HTTP 503)"_s;
}

// The network gone for a while, or a busy portal: the run waits on the same document with growing
// pauses and goes on when the portal answers again; past the budget it stops with one box, the
// journal holding every document stored so far.
void tst_BulkDownload::passingFailuresAreWaitedOut()
{
    QFETCH(int, outageMs);
    QFETCH(int, busyAnswers);
    QFETCH(qint64, budgetMs);
    QFETCH(int, storedDocuments);
    QFETCH(QString, reason);

    DemoPortalOptions options;
    options.outageAfterDocuments = 2;
    options.outageMs = outageMs;
    options.busyAnswers = busyAnswers;
    QList<TestRow> rows;
    for (int i = 0; i < 6; ++i)
        rows << TestRow{u"%1"_s.arg(9400 + i)};
    setUpRun(rows, options);
    m_fetcher->setOutageBudgetMs(budgetMs);
    QElapsedTimer elapsed;
    elapsed.start();
    run();
    const qint64 runMs = elapsed.elapsed();

    verifyStoredWhole(storedDocuments);
    const int waits = messagesStartingWith(u"Bağlantı sorunu: "_s);
    QVERIFY(waits >= 1);
    QVERIFY2(m_messages.filter(u"Bağlantı sorunu: "_s).last().startsWith(u"Bağlantı sorunu: "_s + reason),
             qPrintable(m_messages.filter(u"Bağlantı sorunu: "_s).last()));
    // At most one request a pause: the requests into the outage are bounded by the time the run took.
    int bound = 1;
    for (qint64 paused = 0; paused <= runMs; ++bound)
        paused += RetrySchedule::forDocuments(m_pacing).pauseMs(bound);
    QVERIFY2(waits <= bound, qPrintable(u"%1 waits in %2 ms"_s.arg(waits).arg(runMs)));
    if (busyAnswers > 0) {
        QCOMPARE(waits, busyAnswers);
        // The portal's Retry-After of a second was honoured before each new request.
        QVERIFY2(runMs >= busyAnswers * 1000, qPrintable(QString::number(runMs)));
    }
    const QList<JournalEntry> entries = journalEntries();
    if (storedDocuments == 12) {
        verifyEndState();
        QCOMPARE(m_run->counts().downloaded, 12);
        return;
    }
    verifyStoppedWith(u"Portala ulaşılamıyor; indirme durduruldu. Bağlantı geri gelince \"Dosyaları Indir.\" ile "
                      u"kaldığı yerden devam edebilirsiniz."_s);
    QCOMPARE(m_run->counts().downloaded, storedDocuments);
    QCOMPARE(m_run->counts().failed, 1);
    QCOMPARE(entries.size(), storedDocuments + 1);
    QCOMPARE(entries.last().result, u"Başarısız"_s);
    QVERIFY2(entries.last().description.contains(reason), qPrintable(entries.last().description));
}

void tst_BulkDownload::endedSessionStopsTheRun_data()
{
    QTest::addColumn<QString>("answer");

    QTest::newRow("login page") << u"loginPage"_s;
    QTest::newRow("redirect to the start page") << u"redirect"_s;
    QTest::newRow("401") << u"401"_s;
    // The demo portal's answer to a token it does not know: its page says so.
    QTest::newRow("403 with \"Oturum geçersiz.\"") << u"403"_s;
}

// Once the portal answers a document with its login page, a redirect to its start page, a 401 or a
// 403 whose page says the session is not valid, the
// run stops after that document without repeating it, says that the session ended, and the next run
// resumes after a new login.
void tst_BulkDownload::endedSessionStopsTheRun()
{
    QFETCH(QString, answer);

    DemoPortalOptions options;
    options.sessionEndsAfterDocuments = 3;
    options.sessionEndAnswer = answer;
    QList<TestRow> rows;
    for (int i = 0; i < 5; ++i)
        rows << TestRow{u"%1"_s.arg(9500 + i)};
    setUpRun(rows, options);
    run();

    verifyStoppedWith(u"Portal oturumu sona erdi. Yeniden giriş yapıp \"Dosyaları Indir.\" ile kaldığı yerden "
                      u"devam edebilirsiniz."_s);
    verifyStoredWhole(3);
    QCOMPARE(m_portal->server().receivedRequests(u"/belge"_s).size(), 4);
    QList<JournalEntry> entries = journalEntries();
    QCOMPARE(entries.size(), 4);
    QCOMPARE(entries.last().result, u"Başarısız"_s);
    QCOMPARE(entries.last().rowId, u"9501"_s);
    QCOMPARE(entries.last().document, u"Tahakkuk"_s);
    QVERIFY2(entries.last().description.contains(u"oturumu sona ermiş"_s), qPrintable(entries.last().description));

    // A new login: the next run asks only for what is missing.
    m_page.token = m_portal->openSession(u"demo"_s);
    m_portal->server().clearReceivedRequests();
    run();
    verifyEndState();
    QCOMPARE(m_run->counts().skipped, 3);
    QCOMPARE(m_run->counts().downloaded, 7);
    QCOMPARE(m_portal->server().receivedRequests(u"/belge"_s).size(), 7);
    verifyStoredWhole(10);
}

// "Durdur" while the run waits for a portal that cannot be reached ends the wait at once.
void tst_BulkDownload::stopEndsAWaitForThePortal()
{
    DemoPortalOptions options;
    options.outageAfterDocuments = 2;
    options.outageMs = 30000;
    QList<TestRow> rows;
    for (int i = 0; i < 4; ++i)
        rows << TestRow{u"%1"_s.arg(9600 + i)};
    setUpRun(rows, options);
    Pacing slow = m_pacing;
    slow.retryFirstMs = slow.retryLongestMs = 20000;
    m_fetcher =
        std::make_unique<DocumentFetcher>(*m_state, m_settings, *m_source, m_boxes, slow, [](const QString&) {});
    m_run = std::make_unique<BulkDownloadRun>(*m_state, m_page, *m_fetcher,
                                              BulkDownloadControls{m_list.get(), m_panel.get(), m_button.get(),
                                                                   m_popupTab.get(), m_progress.get(),
                                                                   m_folderEdit.get(), m_stop, m_messageList},
                                              m_boxes, m_pacing);
    QElapsedTimer sinceStop;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (!sinceStop.isValid() && m_messageList->count() > 0 &&
            m_messageList->item(m_messageList->count() - 1)->text().startsWith(u"Bağlantı sorunu: "_s)) {
            sinceStop.start();
            m_stop->click();
        }
    });
    watch.start(5);
    run();
    const qint64 afterStop = sinceStop.elapsed();

    QVERIFY(sinceStop.isValid());
    QVERIFY2(afterStop < 5000, qPrintable(QString::number(afterStop)));
    verifyEndState();
    QCOMPARE(m_run->counts().downloaded, 2);
    QCOMPARE(m_run->counts().failed, 0);
    verifyStoredWhole(2);
}

void tst_BulkDownload::verifyRequestGaps() const
{
    QHash<QString, qint64> lastAt;
    for (const ReceivedRequest& request : m_portal->server().receivedRequests(u"/belge"_s)) {
        if (lastAt.contains(request.target)) {
            const qint64 gap = request.receivedAtMs - lastAt.value(request.target);
            QVERIFY2(gap >= m_pacing.sameDocumentGapMs,
                     qPrintable(u"%1 ms between two requests for %2"_s.arg(gap).arg(request.target)));
        }
        lastAt.insert(request.target, request.receivedAtMs);
    }
}

void tst_BulkDownload::oneDocumentGivenUpLetsTheRunGoOn_data()
{
    QTest::addColumn<QString>("answer");  // how the portal answers that document, every time
    QTest::addColumn<int>("requests");    // for that document
    QTest::addColumn<int>("repeatsTold"); // repeats told as failed requests
    QTest::addColumn<int>("waitsTold");   // pauses told as a portal out of reach
    QTest::addColumn<QString>("reason");

    const QString tries = u" denemenin hiçbiri başarılı olmadı.\r\r"_s;
    QTest::newRow("500") << u"500"_s << 5 << 4 << 0 << u"5"_s + tries + u"sunucu hatası (HTTP 500)."_s;
    QTest::newRow("404") << u"404"_s << 2 << 1 << 0 << u"portal belgeyi vermedi (HTTP 404)."_s;
    QTest::newRow("the portal's error page")
        << u"page"_s << 3 << 0 << 0 << u"3"_s + tries + u"portal belge yerine bir sayfa gönderdi."_s;
    QTest::newRow("an error page with Content-Disposition: never stored")
        << u"pageWithDisposition"_s << 3 << 0 << 0 << u"3"_s + tries + u"portal belge yerine bir sayfa gönderdi."_s;
    QTest::newRow("a PDF without Content-Disposition")
        << u"noDisposition"_s << 2 << 0 << 0
        << u"sunucunun cevabında dosya adı yok (\"Content-Disposition\" başlığı yok)."_s;
    QTest::newRow("302 to another dispatch command: no ended session")
        << u"dispatch"_s << 2 << 1 << 0
        << u"portal belge yerine başka bir adrese yönlendirdi (HTTP 302, /dispatch?cmd=IMAJ&subcmd=HATA)."_s;
    QTest::newRow("304") << u"304"_s << 5 << 4 << 0
                         << u"5"_s + tries + u"sunucu belge yerine \"değişmedi\" cevabı verdi (HTTP 304)."_s;
    QTest::newRow("302 without Location")
        << u"noLocation"_s << 5 << 4 << 0
        << u"5"_s + tries + u"portal belge yerine adres vermeden yönlendirdi (HTTP 302)."_s;
    // Waited on as an outage until the next document is served, then asked for after the others, still
    // waited on in case the portal is down again, within its five requests.
    QTest::newRow("502 while the others are served")
        << u"502"_s << 5 << 0 << 3 << u"5"_s + tries + u"portalın sunucusuna ulaşılamıyor (HTTP 502)."_s;
    // So is a busy answer, and a connection that ends before the answer is whole.
    QTest::newRow("503 while the others are served")
        << u"503"_s << 5 << 0 << 3 << u"5"_s + tries + u"portal yanıt veremiyor (HTTP 503)."_s;
    QTest::newRow("the connection ends while the others are served")
        << u"cut"_s << 5 << 0 << 3 << u"5"_s + tries + u"bağlantı kesildi."_s;
}

// A document that keeps failing is given up after its attempts, a pause before each, and the run goes
// on with the other documents: the summary counts it, no box stops the run.
void tst_BulkDownload::oneDocumentGivenUpLetsTheRunGoOn()
{
    QFETCH(QString, answer);
    QFETCH(int, requests);
    QFETCH(int, repeatsTold);
    QFETCH(int, waitsTold);
    QFETCH(QString, reason);

    const auto answers = [answer](httplib::Server& http) {
        http.Get("/cevap", [answer](const httplib::Request&, httplib::Response& response) {
            const std::string errorPage = "<html><body><p>Beklenmeyen bir hata olu\xC5\x9Ftu.</p></body></html>";
            if (answer == u"500"_s) {
                response.status = 500;
                response.set_content("<html><body>Sunucu hatası</body></html>", "text/html");
            } else if (answer == u"404"_s) {
                response.status = 404;
            } else if (answer == u"page"_s) {
                response.set_content(errorPage, "text/html; charset=utf-8");
            } else if (answer == u"pageWithDisposition"_s) {
                response.set_header("Content-Disposition", "attachment; filename=9705_1_KDV1_201701_000001_BYN.pdf");
                response.set_content(errorPage, "text/html; charset=utf-8");
            } else if (answer == u"noDisposition"_s) {
                response.set_content(DemoDocumentArea::pdf(u"Beyanname 9705"_s).toStdString(), "application/pdf");
            } else if (answer == u"dispatch"_s) {
                response.set_redirect("/dispatch?cmd=IMAJ&subcmd=HATA");
            } else if (answer == u"304"_s) {
                response.status = 304;
            } else if (answer == u"502"_s) {
                badGateway(response);
            } else if (answer == u"503"_s) {
                response.status = 503;
                response.set_content("<html><body>Sistem yoğun</body></html>", "text/html");
            } else if (answer == u"cut"_s) {
                response.set_header("Connection", "close");
                response.set_content_provider(1024, "application/pdf",
                                              [](size_t, size_t, httplib::DataSink&) { return false; });
            } else {
                response.status = 302;
            }
        });
    };
    // Twelve documents: five rows with both, two with the declaration only.
    QList<TestRow> rows;
    for (int i = 0; i < 7; ++i)
        rows << TestRow{u"%1"_s.arg(9700 + i), true, i < 5};
    setUpRun(rows, {}, answers);
    m_page.sentTo.insert(declarationScript(u"9705"_s), u"/cevap?belge=9705"_s);
    // The program's own least time between two requests for one document.
    m_pacing.sameDocumentGapMs = Pacing().sameDocumentGapMs;
    run();

    QCOMPARE(m_boxes.messages, QStringList{u"İndirme bitti. İndirilen: 11, atlanan: 0, başarısız: 1."_s});
    verifyEndState();
    QCOMPARE(storedFiles().size(), 11);
    QVERIFY(!QFile::exists(expectedPath(5, u"BYN"_s)));
    QCOMPARE(m_portal->server().receivedRequests(u"/cevap"_s).size(), requests);
    verifyRequestGaps();
    const QList<JournalEntry> entries = journalEntries();
    QCOMPARE(entries.size(), 12);
    const auto failed = std::find_if(entries.cbegin(), entries.cend(),
                                     [](const JournalEntry& entry) { return entry.result == u"Başarısız"_s; });
    QVERIFY(failed != entries.cend());
    QCOMPARE(failed->rowId, u"9705"_s);
    QCOMPARE(failed->document, u"Beyanname"_s);
    QCOMPARE(failed->description, u"Belge indirilemedi (Sıra No 06, MÜKELLEF 6 TİCARET LTD. ŞTİ.): "_s + reason);
    QCOMPARE(messagesStartingWith(u"Bağlantı sorunu: "_s), waitsTold);
    // Each repeat is told with the answer's reading, not the server's status line.
    const QString cause = reason.section(u"\r\r"_s, -1);
    QCOMPARE(messagesStartingWith(u"Yükleme esnasında hata oluştu, tekrar denenecek.\r\r"_s + cause), repeatsTold);
    QCOMPARE(messagesStartingWith(u"Yükleme esnasında hata oluştu, tekrar denenecek.\r\rHTTP/"_s), 0);
}

// The server behind the portal's front-end goes down for a while: every request meanwhile gets the
// front-end's 502 page, whichever document it asks for. Bridged as a dropped connection is: the
// document it began on is asked for again after the next was served, and every document is stored.
void tst_BulkDownload::frontEndOutageIsBridged()
{
    auto served = std::make_shared<std::atomic_int>(0);
    const auto frontEnd = [served](httplib::Server& http) {
        http.Get("/vekil", [served](const httplib::Request& request, httplib::Response& response) {
            // The third to the eighth request meet the outage.
            const int number = ++*served;
            if (number >= 3 && number <= 8)
                badGateway(response);
            else
                serveThroughFrontEnd(request, response);
        });
    };
    QList<TestRow> rows;
    for (int i = 0; i < 6; ++i)
        rows << TestRow{u"%1"_s.arg(9760 + i)};
    setUpRun(rows, {}, frontEnd);
    for (const TestRow& row : std::as_const(rows)) {
        m_page.sentTo.insert(declarationScript(row.oid), u"/vekil?tur=BYN&oid="_s + row.oid);
        m_page.sentTo.insert(accrualScript(row.oid), u"/vekil?tur=THK&oid="_s + row.oid);
    }
    run();

    QCOMPARE(m_boxes.messages, QStringList{summary(12, 0, 0)});
    verifyEndState();
    verifyStoredWhole(12);
    // Both documents of the second row met the outage, three answers each: both held back.
    QCOMPARE(messagesStartingWith(u"Bağlantı sorunu: portalın sunucusuna ulaşılamıyor (HTTP 502). "_s), 4);
    QCOMPARE(messagesStartingWith(u"Belge sonraya bırakıldı (Sıra No 02, MÜKELLEF 2 TİCARET LTD. ŞTİ.): "_s), 2);
    QCOMPARE(messagesStartingWith(u"Belge indirilemedi"_s), 0);
    QCOMPARE(served->load(), 12 + 6);
    // The documents held back are journalled last, stored.
    const QList<JournalEntry> entries = journalEntries();
    QCOMPARE(entries.size(), 12);
    for (const JournalEntry& entry : entries.mid(10)) {
        QCOMPARE(entry.rowId, u"9761"_s);
        QCOMPARE(entry.result, u"İndirildi"_s);
    }
    QCOMPARE(entries.at(10).document, u"Beyanname"_s);
    QCOMPARE(entries.at(11).document, u"Tahakkuk"_s);
}

void tst_BulkDownload::outageAsTheRunComesBackIsWaitedOut_data()
{
    QTest::addColumn<int>("outageMs");
    QTest::addColumn<qint64>("budgetMs"); // the outage budget

    QTest::newRow("within the budget") << 300 << qint64(20000);
    QTest::newRow("past the budget") << 20000 << qint64(600);
}

// The first document gets the front-end's 502 alone, three times: held back while the others are
// stored. As the run comes back to it, the server behind the front-end goes down: every request gets
// the 502. That is not the document's failure: a stored document is asked for until the portal serves
// it again, and then the held one is stored; past the budget the run stops as for any outage.
void tst_BulkDownload::outageAsTheRunComesBackIsWaitedOut()
{
    QFETCH(int, outageMs);
    QFETCH(qint64, budgetMs);

    struct FrontEnd
    {
        std::mutex mutex;
        int heldAsked = 0; // the first document's requests
        QDeadlineTimer outage;
    };
    auto frontEnd = std::make_shared<FrontEnd>();
    const QString held = u"9790"_s;
    const auto routes = [frontEnd, held, outageMs](httplib::Server& http) {
        http.Get("/vekil", [frontEnd, held, outageMs](const httplib::Request& request, httplib::Response& response) {
            const bool isHeld = request.get_param_value("tur") == "BYN" &&
                                QString::fromStdString(request.get_param_value("oid")) == held;
            bool down = false;
            {
                const std::lock_guard lock(frontEnd->mutex);
                if (isHeld && ++frontEnd->heldAsked == 4)
                    frontEnd->outage.setRemainingTime(outageMs);
                down = (isHeld && frontEnd->heldAsked <= 3) || !frontEnd->outage.hasExpired();
            }
            if (down)
                badGateway(response);
            else
                serveThroughFrontEnd(request, response);
        });
    };
    QList<TestRow> rows;
    for (int i = 0; i < 6; ++i)
        rows << TestRow{u"%1"_s.arg(9790 + i)};
    setUpRun(rows, {}, routes);
    for (const TestRow& row : std::as_const(rows)) {
        m_page.sentTo.insert(declarationScript(row.oid), u"/vekil?tur=BYN&oid="_s + row.oid);
        m_page.sentTo.insert(accrualScript(row.oid), u"/vekil?tur=THK&oid="_s + row.oid);
    }
    m_fetcher->setOutageBudgetMs(budgetMs);
    run();

    verifyRequestGaps();
    QCOMPARE(messagesStartingWith(u"Belge sonraya bırakıldı (Sıra No 01, MÜKELLEF 1 TİCARET LTD. ŞTİ.): "_s), 1);
    // Never more than five requests for one document, the stored ones asked meanwhile included.
    QHash<QString, int> asked;
    for (const ReceivedRequest& request : m_portal->server().receivedRequests(u"/vekil"_s))
        QVERIFY2(++asked[request.target] <= DocumentFetcher::kDefaultMaxAttempts, qPrintable(request.target));
    const QList<JournalEntry> entries = journalEntries();
    QCOMPARE(entries.size(), 12);
    if (outageMs < budgetMs) {
        QCOMPARE(m_boxes.messages, QStringList{summary(12, 0, 0)});
        verifyEndState();
        verifyStoredWhole(12);
        QCOMPARE(messagesStartingWith(u"Belge indirilemedi"_s), 0);
        QCOMPARE(entries.last().rowId, held);
        QCOMPARE(entries.last().result, u"İndirildi"_s);
        return;
    }
    verifyStoppedWith(u"Portala ulaşılamıyor; indirme durduruldu. Bağlantı geri gelince \"Dosyaları Indir.\" ile "
                      u"kaldığı yerden devam edebilirsiniz."_s);
    QCOMPARE(storedFiles().size(), 11);
    QVERIFY(!QFile::exists(expectedPath(0, u"BYN"_s)));
    QCOMPARE(entries.last().rowId, held);
    QCOMPARE(entries.last().result, u"Başarısız"_s);
    QVERIFY2(entries.last().description.contains(u"portala ulaşılamıyor"_s), qPrintable(entries.last().description));
}

// The portal's busy page instead of the documents: the first two documents are given up on their
// pages, and from the third in a row the portal counts as busy and is waited out, no ended session;
// the first such page is kept for support. The next run gets the two.
void tst_BulkDownload::busyPageIsWaitedOut()
{
    DemoPortalOptions options;
    options.busyPageAnswers = 8;
    QList<TestRow> rows;
    for (int i = 0; i < 6; ++i)
        rows << TestRow{u"%1"_s.arg(9800 + i)};
    setUpRun(rows, options);
    run();

    verifyEndState();
    QCOMPARE(m_boxes.messages, QStringList{summary(10, 0, 2)});
    QCOMPARE(storedFiles().size(), 10);
    QVERIFY(!QFile::exists(expectedPath(0, u"BYN"_s)) && !QFile::exists(expectedPath(0, u"THK"_s)));
    QCOMPARE(messagesStartingWith(u"Belge indirilemedi (Sıra No 01, "_s), 2);
    QCOMPARE(messagesStartingWith(u"Bağlantı sorunu: portal belge yerine bir sayfa gönderdi. "_s), 2);
    const QDir support(m_dir->filePath(u"data/Destek"_s));
    const QStringList sets = support.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(sets.size(), 1);
    QVERIFY2(sets.first().startsWith(u"belge-"_s), qPrintable(sets.first()));
    QCOMPARE(messagesStartingWith(u"Portalın belge yerine gönderdiği sayfa destek için kaydedildi: "_s +
                                  QDir::toNativeSeparators(support.filePath(sets.first()))),
             1);
    QFile page(support.filePath(sets.first() + u"/cevap.html"_s));
    QVERIFY(page.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(page.readAll()).contains(u"Sistem yoğunluğu nedeniyle"_s));

    run();
    QCOMPARE(m_boxes.messages, QStringList{summary(2, 10, 0)});
    verifyStoredWhole(12);
}

void tst_BulkDownload::portalGivingNoDocumentStopsTheRun_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("busyPages"); // the portal's busy page instead of this many documents
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("reason");

    const int most = DocumentFetcher::kDefaultMaxAttempts;
    QTest::newRow("server errors") << u"documentStatus500"_s << 0 << 3 * most << u"sunucu hatası (HTTP 500)"_s;
    // Pages for two documents, then a busy portal, waited out on the third within its five requests.
    QTest::newRow("the busy page") << QString() << 1000 << 3 + 3 + most << u"portal belge yerine bir sayfa gönderdi"_s;
}

// A portal that gives no document, for any reason of its own: the run stops after three documents in
// a row with one box, instead of asking for every row.
void tst_BulkDownload::portalGivingNoDocumentStopsTheRun()
{
    QFETCH(QString, fault);
    QFETCH(int, busyPages);
    QFETCH(int, requests);
    QFETCH(QString, reason);

    const int stored = 0;
    DemoPortalOptions options;
    if (!fault.isEmpty())
        options.faults = {fault};
    options.busyPageAnswers = busyPages;
    QList<TestRow> rows;
    for (int i = 0; i < 6; ++i)
        rows << TestRow{u"%1"_s.arg(9900 + i)};
    setUpRun(rows, options);
    run();

    verifyStoppedWith(u"Portal belgeleri veremiyor; indirme durduruldu: "_s + reason +
                      u".\r\rPortal oturumu sona ermiş olabilir. Gerekirse yeniden giriş yapıp \"Dosyaları "
                      u"Indir.\" ile kaldığı yerden devam edebilirsiniz."_s);
    QCOMPARE(m_portal->server().receivedRequests(u"/belge"_s).size(), stored + requests);
    QCOMPARE(m_run->counts().downloaded, stored);
    QCOMPARE(m_run->counts().failed, 3);
    QCOMPARE(journalEntries().size(), stored + 3);
    verifyStoredWhole(stored);
    verifyRequestGaps();
}

// A portal whose certificate does not verify fails every document alike: the run stops at the first
// with one box that says what to check, without asking again.
void tst_BulkDownload::untrustedPortalStopsTheRunAtOnce()
{
    setUpRun({{u"9950"_s}, {u"9951"_s}});
    // The run's client reads the extra CA when the run begins: now one that did not sign the portal's.
    const DemoCertificates other(u"Another CA"_s);
    QVERIFY(other.writeCaPem(m_settings.extraCaFile));
    run();

    verifyStoppedWith(u"İndirme durduruldu: portalın güvenlik sertifikası doğrulanamadı.\r\rBilgisayarın tarih ve "
                      u"saatini, ağdaki güvenlik yazılımını ya da vekil sunucuyu ve Kandil.ini dosyasındaki "
                      u"Tls/ExtraCaFile ayarını denetleyin; sonra \"Dosyaları Indir.\" ile kaldığı yerden devam "
                      u"edebilirsiniz."_s);
    QCOMPARE(m_run->counts().failed, 1);
    QCOMPARE(m_page.executed.size(), 1);
    QCOMPARE(messagesStartingWith(u"Belge indirilemedi (Sıra No 01, MÜKELLEF 1 TİCARET LTD. ŞTİ.): portalın güvenlik "
                                  u"sertifikası doğrulanamadı."_s),
             1);
    QCOMPARE(storedFiles(), QStringList{});
}

QTEST_MAIN(tst_BulkDownload)
#include "tst_bulkdownload.moc"
