#include "AppState.h"
#include "BulkDownloadRun.h"
#include "ChaosInvariants.h"
#include "DemoChaos.h"
#include "DemoPortal.h"
#include "DocumentFetcher.h"
#include "DocumentFileName.h"
#include "DownloadJournal.h"
#include "ExLib.h"
#include "InstallSettings.h"
#include "ListViewFetchSource.h"
#include "ListViewRows.h"
#include "Pacing.h"
#include "RecordingMessages.h"
#include "ScriptedPopupPage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator64>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The seeds every run of the suite tries.
constexpr quint64 kFirstFixedSeed = 1;
constexpr int kFixedSeeds = 32;

// One marked document of the list, in the order the run reaches it.
struct ListedDocument
{
    int row = 0;
    QString kind; // "BYN" or "THK"
    QString oid;
};

// What the seed draws on the run's side: the list and its marks, and whether "Durdur" is pressed.
struct World
{
    QList<DeclarationRow> rows;
    QList<ListedDocument> documents;
    int stopAtRequest = 0;         // "Durdur" once the portal has received this many document requests; 0: never
    bool outagePastBudget = false; // when the portal has an outage
};

World drawWorld(quint64 seed)
{
    QRandomGenerator64 random(seed * 6364136223846793005ULL + 1442695040888963407ULL);
    World world;
    const int rows = 3 + int(random.bounded(5));
    for (int i = 0; i < rows; ++i) {
        const int marks = int(random.bounded(10));
        DeclarationRow row;
        row.SiraNo = ZeroPad(i + 1, 2);
        row.BIndir = marks == 9 ? u"Hayır"_s : u"Evet"_s;
        row.TIndir = marks == 8 ? u"Hayır"_s : u"Evet"_s;
        row.AdSoyadUnvan = u"MÜKELLEF %1 TİCARET LTD. ŞTİ."_s.arg(i + 1);
        row.Durumu = u"Onaylandı"_s;
        row.Turu = u"KDV1"_s;
        row.Donemi = u"%1/2017-%1/2017"_s.arg(i % 12 + 1, 2, 10, QLatin1Char('0'));
        row.VergiNo = u"20000000%1"_s.arg(i, 2, 10, QLatin1Char('0'));
        row.VergiDairesi = u"KADIKÖY"_s;
        row.RowId = QString::number(7000 + i);
        world.rows << row;
        if (row.BIndir == u"Evet"_s)
            world.documents << ListedDocument{i, u"BYN"_s, row.RowId};
        if (row.TIndir == u"Evet"_s)
            world.documents << ListedDocument{i, u"THK"_s, row.RowId};
    }
    if (random.bounded(10) == 0)
        world.stopAtRequest = 1 + int(random.bounded(quint64(world.documents.size() * 2)));
    world.outagePastBudget = random.bounded(5) == 0;
    return world;
}

QString listHtml(const QList<DeclarationRow>& rows)
{
    QString html = u"<HTML><BODY><TABLE>\r"_s;
    for (const DeclarationRow& row : rows)
        html += u"<TR id=row"_s + row.RowId + u" class=satir><TD>KDV1</TD><TD>"_s + row.VergiNo +
                u"</TD><TD><A onclick=\""_s + ScriptedPopupPage::declarationScript(row.RowId) +
                u"\">B</A><A onclick=\""_s + ScriptedPopupPage::accrualScript(row.RowId) + u"\">T</A></TD></TR>\r"_s;
    return html + u"</TABLE></BODY></HTML>"_s;
}

// The replay of one seed, as scripts/chaos prints it.
QString replayLine(quint64 seed)
{
    return u"KANDIL_CHAOS_SEEDS=%1 %2"_s.arg(seed).arg(QCoreApplication::applicationFilePath());
}

} // namespace

// A portal that misbehaves at random (the demo portal's chaos mode) against the real bulk run: the
// real fetch over HTTPS, the real store and journal, the scripted pop-up page, brief pacing. After
// each seed the run's promises are checked: it ends by itself; what it stored is what the portal
// served; the journal tells every document; the portal is asked within bounds; a stop has one of its
// reasons and says which; a second run completes what the first left.
//
// KANDIL_CHAOS_SEEDS runs other seeds: "SEED" or "FIRST:COUNT" (scripts/chaos).
class tst_ChaosRun : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void runHoldsItsPromises_data();
    void runHoldsItsPromises();
    void keptSeedsHoldThePromises_data();
    void keptSeedsHoldThePromises() { runHoldsItsPromises(); }

private:
    void setUpRun(quint64 seed);
    // Runs the list once; false when the run had to be stopped from outside (it did not end).
    bool runOnce(int stopAtRequest, int requestBound);
    ChaosInvariants::Run lastRun(qsizetype journalLinesBefore) const;
    QList<JournalEntry> journalEntries() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DemoPortal> m_portal;
    std::unique_ptr<AppState> m_state;
    InstallSettings m_settings;
    Pacing m_pacing;
    World m_world;
    qint64 m_outageBudgetMs = 0;
    std::unique_ptr<QTreeWidget> m_list;
    std::unique_ptr<QLineEdit> m_folderEdit;
    std::unique_ptr<QWidget> m_panel;
    QPushButton* m_stop = nullptr;
    QListWidget* m_messageList = nullptr;
    std::unique_ptr<QPushButton> m_button;
    std::unique_ptr<QWidget> m_popupTab;
    std::unique_ptr<QProgressBar> m_progress;
    std::unique_ptr<ListViewFetchSource> m_source;
    std::unique_ptr<DocumentFetcher> m_fetcher;
    ScriptedPopupPage m_page;
    std::unique_ptr<BulkDownloadRun> m_run;
    RecordingMessages m_boxes;
    std::unique_ptr<ChaosInvariants> m_invariants;
};

void tst_ChaosRun::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_boxes.clear();
    m_pacing = briefPacing();
    // Pauses long enough that the gaps between requests can be told from the machine's own delays.
    m_pacing.retryFirstMs = 50;
    m_pacing.retryLongestMs = 400;
    m_pacing.sameDocumentGapMs = 30;
}

void tst_ChaosRun::cleanup()
{
    m_run.reset();
    m_fetcher.reset();
    m_source.reset();
    m_portal.reset();
    m_page = ScriptedPopupPage();
}

void tst_ChaosRun::runHoldsItsPromises_data()
{
    QTest::addColumn<quint64>("seed");

    const QString chosen = qEnvironmentVariable("KANDIL_CHAOS_SEEDS");
    if (!chosen.isEmpty()) {
        const quint64 first = chosen.section(u':', 0, 0).toULongLong();
        const quint64 count = chosen.contains(u':') ? chosen.section(u':', 1).toULongLong() : 1;
        for (quint64 seed = first; seed < first + count; ++seed)
            QTest::addRow("seed %llu", seed) << seed;
        return;
    }
    for (quint64 seed = kFirstFixedSeed; seed < kFirstFixedSeed + kFixedSeeds; ++seed)
        QTest::addRow("seed %llu", seed) << seed;
}

// Seeds that once broke a promise, with what they found (a test of their own, which CTest runs beside
// the fixed seeds).
void tst_ChaosRun::keptSeedsHoldThePromises_data()
{
    QTest::addColumn<quint64>("seed");

    if (!qEnvironmentVariableIsEmpty("KANDIL_CHAOS_SEEDS"))
        QSKIP("only the seeds of KANDIL_CHAOS_SEEDS run");
    const auto kept = [](quint64 seed, const char* found) { QTest::addRow("seed %llu: %s", seed, found) << seed; };
    kept(1020, "a 403 with \"Oturum geçersiz.\" read as a refusal, three documents asked twice");
    kept(1079, "a 403 with \"Oturum geçersiz.\" read as a refusal, three documents asked twice");
    kept(1032, "a document held back in a busy spell asked five times more after the others");
    kept(1132, "a document held back in an outage of gateway pages asked five times more after the others");
    kept(1185, "a document held back in a busy spell asked five times more after the others");
    kept(1373, "a document held back in an outage asked five times more after the others");
    kept(1028, "the return to the held documents began inside the outage and failed them");
    kept(1064, "after three documents held in an outage, a silent one waited out as the outage");
    kept(20146, "the last document, held back on 502s, waited out as an outage when the run came back to it");
    kept(20104, "the last documents, held back on ended connections, waited out as an outage when the run came back");
    kept(200495, "a document given up on a busy answer, the next asked at once while the portal was still busy");
    kept(202943, "a document given up on a gateway page, the next asked at once while the portal was still out");
    kept(204579, "a document given up on a busy answer, the next asked at once while the portal was still busy");
    kept(204593, "a document given up while the portal was out or busy, the next asked at once");
    kept(205126, "a document given up while the portal was out or busy, the next asked at once");
    kept(205927, "a document given up while the portal was out or busy, the next asked at once");
    kept(206972, "a document given up on a busy answer, the next asked at once while the portal was still busy");
    kept(208128, "a document given up on a gateway page, the next asked at once while the portal was still out");
    kept(209557, "a document given up on an ended connection, the next asked at once during the outage");
    kept(209770, "a short outage as the run came back to a held document, the next asked at once (by timing)");
    kept(209885, "a document given up on a busy answer, the next asked at once while the portal was still busy");
    kept(205317, "three documents in a row that got no answer for the whole budget: rightly unreachable");
    kept(208722, "three documents in a row that got no answer for the whole budget: rightly unreachable");
    kept(209809, "three documents in a row that got no answer for the whole budget: rightly unreachable");
    kept(30779, "three silent documents in a row before the session's end: rightly unreachable");
    kept(209342, "pages for the third document in a row waited out as a busy portal without a bound");
    kept(207226, "pages for the third document in a row waited out as a busy portal without a bound");
    kept(207949, "pages for the third document in a row waited out as a busy portal without a bound");
    kept(30912, "pages for the third document in a row waited out as a busy portal without a bound");
    kept(204445, "a document held back in a busy spell, failed by a short outage when the run came back to it");
    kept(209059, "a document held back in an outage, failed by a busy spell when the run came back to it");
    kept(302131, "a document held back, failed by a busy spell when the run came back to it");
    kept(311514, "the document the run stopped on in an outage of refused connections, which never reach the portal");
    kept(314257, "the document the run stopped on in an outage of refused connections, which never reach the portal");
    kept(320842, "a request Durdur cancelled, answered by the portal after the second run began (by timing)");
}

void tst_ChaosRun::runHoldsItsPromises()
{
    QFETCH(quint64, seed);

    setUpRun(seed);
    if (QTest::currentTestFailed())
        return;
    DemoChaos& chaos = *m_portal->chaos();
    QStringList keys;
    for (const ListedDocument& document : std::as_const(m_world.documents))
        keys << DemoChaos::documentKey(document.kind, document.oid);
    const auto report = qScopeGuard([&] {
        if (QTest::currentTestFailed())
            qWarning("chaos seed %llu failed: %s\n  portal: %s\n  requests: %s\n  replay: %s", seed,
                     qPrintable(m_boxes.messages.join(u" | "_s)), qPrintable(chaos.describe(keys)),
                     qPrintable(chaos.history()), qPrintable(replayLine(seed)));
    });

    // However the portal answers, the run ends by itself after a bounded number of requests.
    const int requestBound = 6 * int(m_world.documents.size()) + 60;
    QVERIFY2(runOnce(m_world.stopAtRequest, requestBound), "the run did not end by itself");
    const ChaosInvariants::Run first = lastRun(0);
    QCOMPARE(ChaosInvariants::countsText(first.entries),
             ChaosInvariants::countsText(m_run->counts().downloaded, m_run->counts().skipped, m_run->counts().failed));
    m_invariants->verifyStoredFiles();
    if (QTest::currentTestFailed())
        return;
    m_invariants->verifyFirstRun(first);
    if (QTest::currentTestFailed())
        return;

    // A request "Durdur" cancelled may still be under way at the portal: the second run's requests are
    // those the portal answered after every request of the first.
    QTRY_COMPARE(chaos.answered().size(), m_portal->server().receivedRequests(u"/belge"_s).size());
    // The portal serves every document now, to a new session.
    chaos.calm();
    m_page.token = m_portal->openSession(u"demo"_s);
    m_outageBudgetMs = 60000;
    m_fetcher->setOutageBudgetMs(m_outageBudgetMs);
    const QSet<QString> missing = m_invariants->missing();
    const qsizetype answeredBefore = chaos.answered().size();
    QVERIFY2(runOnce(0, requestBound), "the second run did not end by itself");
    m_invariants->verifySecondRun(lastRun(first.entries.size()), missing,
                                  int(m_world.documents.size() - missing.size()), answeredBefore);
}

void tst_ChaosRun::setUpRun(quint64 seed)
{
    m_world = drawWorld(seed);
    DemoPortalOptions options;
    options.chaosSeed = seed;
    options.chaosHeldMs = 60;
    options.chaosSilenceMs = 900;
    // Shorter than the two pauses a document held back over an outage waits when the run comes back
    // to it while the portal may still be down.
    options.chaosOutageMs = 400;
    m_portal = std::make_unique<DemoPortal>(options);
    QVERIFY(m_portal->start());
    m_settings.extraCaFile = m_dir->filePath(u"ca.pem"_s);
    QVERIFY(m_portal->writeCaPem(m_settings.extraCaFile));

    m_state = std::make_unique<AppState>();
    m_state->StoredListHtml = listHtml(m_world.rows);
    m_state->CurrentPageKind = ListPageKind::DeclarationList;
    m_list = std::make_unique<QTreeWidget>();
    SetUpDeclarationList(m_list.get());
    AppendRows(m_list.get(), m_world.rows);
    m_folderEdit = std::make_unique<QLineEdit>(m_dir->filePath(u"Veri/$YIL/"_s));
    m_panel = std::make_unique<QWidget>();
    m_stop = new QPushButton(u"Durdur"_s, m_panel.get());
    m_stop->hide();
    m_messageList = new QListWidget(m_panel.get());
    m_button = std::make_unique<QPushButton>(u"Dosyaları Indir."_s);
    m_popupTab = std::make_unique<QWidget>();
    m_progress = std::make_unique<QProgressBar>();

    m_source = std::make_unique<ListViewFetchSource>(m_list.get(), m_folderEdit.get());
    m_fetcher =
        std::make_unique<DocumentFetcher>(*m_state, m_settings, *m_source, m_boxes, m_pacing, [](const QString& path) {
            QFAIL(qPrintable(u"opened in a bulk run: "_s + path));
        });
    m_fetcher->setSupportFolder(m_dir->filePath(u"data/"_s));
    // A silent answer outlasts the read time-out; a held or trickling one does not.
    m_fetcher->setTimeouts(5000, 400);
    // An outage well within the budget, or, when the seed says so, one that outlasts it.
    const DemoChaos::Episodes& episodes = m_portal->chaos()->episodes();
    m_world.outagePastBudget = m_world.outagePastBudget && episodes.outageAtRequest > 0;
    m_outageBudgetMs = m_world.outagePastBudget ? qMax(100, episodes.outageMs / 8) : 8000;
    m_fetcher->setOutageBudgetMs(m_outageBudgetMs);

    m_page.origin = m_portal->origin();
    m_page.token = m_portal->openSession(u"demo"_s);
    m_page.openInDownloadPage = [this](const QUrl& address) {
        bool cancel = false;
        m_fetcher->WebBrowser2BeforeNavigate2(address, &cancel);
    };
    m_run = std::make_unique<BulkDownloadRun>(*m_state, m_page, *m_fetcher,
                                              BulkDownloadControls{m_list.get(), m_panel.get(), m_button.get(),
                                                                   m_popupTab.get(), m_progress.get(),
                                                                   m_folderEdit.get(), m_stop, m_messageList},
                                              m_boxes, m_pacing);

    QList<ChaosInvariants::Document> documents;
    for (const ListedDocument& document : std::as_const(m_world.documents)) {
        const DeclarationRow& row = m_world.rows.at(document.row);
        documents << ChaosInvariants::Document{
            document.kind, document.oid,
            BuildBulkFilePath(m_folderEdit->text(), m_portal->chaos()->plan(document.kind, document.oid).fileName,
                              {row.AdSoyadUnvan, row.Donemi, row.VergiNo})};
    }
    m_invariants = std::make_unique<ChaosInvariants>(*m_portal->chaos(), documents, m_dir->filePath(u"Veri"_s),
                                                     m_pacing.sameDocumentGapMs, m_pacing.retryFirstMs,
                                                     m_pacing.retryAfterLongestMs);
}

bool tst_ChaosRun::runOnce(int stopAtRequest, int requestBound)
{
    bool runaway = false;
    m_stop->setProperty("pressed", false);
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        const qsizetype requests = m_portal->server().receivedRequests(u"/belge"_s).size();
        if (stopAtRequest > 0 && requests >= stopAtRequest && !m_stop->property("pressed").toBool() &&
            m_stop->isEnabled()) {
            m_stop->setProperty("pressed", true);
            m_stop->click();
        }
        if (requests > requestBound && !runaway) {
            runaway = true;
            m_run->stop();
        }
    });
    watch.start(1);
    m_boxes.clear();
    m_run->run();
    return !runaway;
}

QList<JournalEntry> tst_ChaosRun::journalEntries() const
{
    QFile file(m_dir->filePath(u"Veri/Kandil-Indirmeler.csv"_s));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return DownloadJournal::parse(file.readAll()).value_or(QList<JournalEntry>{});
}

ChaosInvariants::Run tst_ChaosRun::lastRun(qsizetype journalLinesBefore) const
{
    ChaosInvariants::Run run;
    run.entries = journalEntries().mid(journalLinesBefore);
    run.boxes = m_boxes.messages;
    run.messages = m_run->runMessages();
    run.stopPressed = m_stop->property("pressed").toBool();
    run.outagePastBudget = m_world.outagePastBudget;
    run.outageBudgetMs = m_outageBudgetMs;
    return run;
}

QTEST_MAIN(tst_ChaosRun)
#include "tst_chaosrun.moc"
