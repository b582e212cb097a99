#include "AppState.h"
#include "BulkDownloadRun.h"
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
constexpr int kFixedSeeds = 24;

const QString kDeclaration = u"Beyanname"_s;
const QString kAccrual = u"Tahakkuk"_s;

// One marked document of the list, in the order the run reaches it.
struct ListedDocument
{
    int row = 0;
    QString kind; // "BYN" or "THK"
    QString oid;

    QString key() const { return DemoChaos::documentKey(kind, oid); }
    QString journalName() const { return kind == u"BYN"_s ? kDeclaration : kAccrual; }
};

// What the seed draws on the run's side: the list and its marks, and whether "Durdur" is pressed.
struct World
{
    QList<DeclarationRow> rows;
    QList<ListedDocument> documents;
    int stopAtRequest = 0; // "Durdur" once the portal has received this many document requests; 0: never
    bool outagePastBudget = false;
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

QString sha256(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The run's boxes and what each stands for.
const QString kFinished = u"İndirme bitti. "_s;
const QString kStopped = u"İndirme durduruldu. "_s;
const QString kSessionEnded = u"Portal oturumu sona erdi."_s;
const QString kUnreachable = u"Portala ulaşılamıyor"_s;
const QString kGivenUpInARow = u"Portal belgeleri veremiyor"_s;

QString countsText(const BulkDownloadRun::Counts& counts)
{
    return u"İndirilen: %1, atlanan: %2, başarısız: %3."_s.arg(counts.downloaded)
        .arg(counts.skipped)
        .arg(counts.failed);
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

private:
    void setUpRun(quint64 seed);
    // Runs the list once; false when the run had to be stopped from outside (it did not end).
    bool runOnce(int stopAtRequest, int requestBound);
    QList<JournalEntry> journalEntries() const;
    QString expectedPath(const ListedDocument& document) const;
    QStringList storedFiles() const;
    bool isStoredWhole(const ListedDocument& document) const;

    void verifyStoredFiles();
    void verifyJournal(const QList<JournalEntry>& entries, bool stopPressed);
    void verifyRequests(const QList<DemoChaos::Answered>& answered);
    void verifyStopReason(const QList<JournalEntry>& entries, bool stopPressed);
    void verifySecondRun();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DemoPortal> m_portal;
    std::unique_ptr<AppState> m_state;
    InstallSettings m_settings;
    Pacing m_pacing;
    World m_world;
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
    qint64 m_outageBudgetMs = 0;
};

void tst_ChaosRun::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_boxes.clear();
    m_pacing = briefPacing();
    // Pauses long enough that the gaps between requests can be told from the machine's own delays.
    m_pacing.retryFirstMs = 20;
    m_pacing.retryLongestMs = 100;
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
    // Seeds that once broke a promise, with what they found.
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
        keys << document.key();
    const auto report = qScopeGuard([&] {
        if (QTest::currentTestFailed())
            qWarning("chaos seed %llu failed: %s\n  portal: %s\n  replay: %s", seed,
                     qPrintable(m_boxes.messages.join(u" | "_s)), qPrintable(chaos.describe(keys)),
                     qPrintable(replayLine(seed)));
    });

    // However the portal answers, the run ends by itself after a bounded number of requests.
    const int requestBound = 6 * int(m_world.documents.size()) + 60;
    QVERIFY2(runOnce(m_world.stopAtRequest, requestBound), "the run did not end by itself");
    const bool stopPressed = m_stop->property("pressed").toBool();
    const QList<JournalEntry> entries = journalEntries();

    verifyStoredFiles();
    if (QTest::currentTestFailed())
        return;
    verifyJournal(entries, stopPressed);
    if (QTest::currentTestFailed())
        return;
    verifyRequests(chaos.answered());
    if (QTest::currentTestFailed())
        return;
    verifyStopReason(entries, stopPressed);
    if (QTest::currentTestFailed())
        return;
    verifySecondRun();
}

void tst_ChaosRun::setUpRun(quint64 seed)
{
    m_world = drawWorld(seed);
    DemoPortalOptions options;
    options.chaosSeed = seed;
    options.chaosHeldMs = 60;
    options.chaosSilenceMs = 900;
    options.chaosOutageMs = 800;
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
    // An outage well within the budget, or one that outlasts it.
    const int outageMs = m_portal->chaos()->episodes().outageMs;
    m_outageBudgetMs = m_world.outagePastBudget ? qMax(100, outageMs / 8) : 8000;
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

QString tst_ChaosRun::expectedPath(const ListedDocument& document) const
{
    const DeclarationRow& row = m_world.rows.at(document.row);
    return QDir::cleanPath(BuildBulkFilePath(m_folderEdit->text(),
                                             m_portal->chaos()->plan(document.kind, document.oid).fileName,
                                             {row.AdSoyadUnvan, row.Donemi, row.VergiNo}));
}

QStringList tst_ChaosRun::storedFiles() const
{
    QStringList files;
    QDirIterator it(m_dir->filePath(u"Veri"_s), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = QDir::cleanPath(it.next());
        if (!file.endsWith(u"/Kandil-Indirmeler.csv"_s))
            files << file;
    }
    return files;
}

bool tst_ChaosRun::isStoredWhole(const ListedDocument& document) const
{
    QFile file(expectedPath(document));
    return file.open(QIODevice::ReadOnly) && file.readAll() == m_portal->chaos()->served().value(document.key());
}

// Every file under a document's systematic name is byte for byte what the portal served as that
// document; nothing else lies in the storage folder.
void tst_ChaosRun::verifyStoredFiles()
{
    QHash<QString, ListedDocument> byPath;
    for (const ListedDocument& document : std::as_const(m_world.documents))
        byPath.insert(expectedPath(document), document);
    const QHash<QString, QByteArray> served = m_portal->chaos()->served();
    for (const QString& path : storedFiles()) {
        QVERIFY2(byPath.contains(path), qPrintable(u"a file no document is named: "_s + path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY2(bytes.startsWith("%PDF-"), qPrintable(u"not a document: "_s + path));
        QVERIFY2(bytes == served.value(byPath.value(path).key()),
                 qPrintable(u"not what the portal served as "_s + byPath.value(path).key() + u": "_s + path));
    }
}

// Each stored document "İndirildi" with its size and hash; each document asked and not stored
// "Başarısız" with a Turkish reason; nothing stopped by "Durdur" counted as failed.
void tst_ChaosRun::verifyJournal(const QList<JournalEntry>& entries, bool stopPressed)
{
    static const QRegularExpression english(
        u"\\b(the|failed|error|timed|Connection|closed|remaining|bytes|server|reset|Empty|reply)\\b"_s);
    QSet<QString> asked;
    for (const DemoChaos::Answered& answer : m_portal->chaos()->answered())
        asked.insert(answer.document);
    const QHash<QString, QByteArray> served = m_portal->chaos()->served();
    BulkDownloadRun::Counts counts;
    for (const ListedDocument& document : std::as_const(m_world.documents)) {
        const QString label = document.key() + u": "_s;
        QList<JournalEntry> lines;
        for (const JournalEntry& entry : entries) {
            if (entry.rowId == document.oid && entry.document == document.journalName())
                lines << entry;
        }
        QVERIFY2(lines.size() <= 1, qPrintable(label + u"journalled more than once"_s));
        const bool stored = QFile::exists(expectedPath(document));
        if (stored) {
            QVERIFY2(isStoredWhole(document), qPrintable(label + u"stored, but not as served"_s));
            QVERIFY2(lines.size() == 1 && lines.first().result == DownloadJournal::kDownloaded,
                     qPrintable(label + u"stored, but not journalled so"_s));
            const QByteArray body = served.value(document.key());
            QCOMPARE(lines.first().size, body.size());
            QCOMPARE(lines.first().sha256, sha256(body));
            QCOMPARE(m_dir->filePath(u"Veri/"_s) + lines.first().file, expectedPath(document));
            ++counts.downloaded;
            continue;
        }
        if (lines.isEmpty()) {
            // Not reached: the run stopped before it, or it was in flight when "Durdur" came.
            continue;
        }
        const JournalEntry& line = lines.first();
        QVERIFY2(line.result != DownloadJournal::kDownloaded, qPrintable(label + u"journalled, file missing"_s));
        if (line.result != DownloadJournal::kFailed)
            continue;
        ++counts.failed;
        QVERIFY2(asked.contains(document.key()), qPrintable(label + u"failed without being asked for"_s));
        QVERIFY2(!line.description.isEmpty(), qPrintable(label + u"failed without a reason"_s));
        QVERIFY2(!english.match(line.description).hasMatch(),
                 qPrintable(label + u"reason not in Turkish: "_s + line.description));
        QVERIFY2(!line.description.contains(u".."_s), qPrintable(label + u"reason: "_s + line.description));
        QVERIFY2(!stopPressed || !line.description.contains(u"durduruldu"_s),
                 qPrintable(label + u"stopped by Durdur, journalled as failed"_s));
    }
    QCOMPARE(m_run->counts().downloaded, counts.downloaded);
    QCOMPARE(m_run->counts().failed, counts.failed);
}

// At most five requests a document outside the portal's episodes, never two for one document within
// the least gap, at most two after the session ended.
void tst_ChaosRun::verifyRequests(const QList<DemoChaos::Answered>& answered)
{
    QHash<QString, int> ownRequests;
    QHash<QString, qint64> lastAt;
    for (const DemoChaos::Answered& answer : answered) {
        if (!answer.episode)
            QVERIFY2(++ownRequests[answer.document] <= DocumentFetcher::kDefaultMaxAttempts,
                     qPrintable(answer.document + u": more than five requests"_s));
        if (lastAt.contains(answer.document))
            QVERIFY2(answer.atMs - lastAt.value(answer.document) >= m_pacing.sameDocumentGapMs,
                     qPrintable(answer.document +
                                u": two requests %1 ms apart"_s.arg(answer.atMs - lastAt.value(answer.document))));
        lastAt.insert(answer.document, answer.atMs);
    }
    const int endedAt = m_portal->chaos()->sessionEndedAtRequest();
    if (endedAt > 0)
        QVERIFY2(answered.size() - endedAt <= 2,
                 qPrintable(u"%1 requests after the session ended"_s.arg(answered.size() - endedAt)));
}

// The run stops only for an ended session, an outage past the budget, documents given up in a row or
// "Durdur"; its one box says which, and a box with the counts ends the run that got through.
void tst_ChaosRun::verifyStopReason(const QList<JournalEntry>& entries, bool stopPressed)
{
    QCOMPARE(m_boxes.messages.size(), 1);
    const QString box = m_boxes.messages.first();
    QVERIFY2(!box.contains(u".."_s), qPrintable(box));
    const DemoChaos& chaos = *m_portal->chaos();
    const QString counts = countsText(m_run->counts());
    if (box.startsWith(kFinished)) {
        QCOMPARE(box, kFinished + counts);
        QCOMPARE(entries.size(), m_world.documents.size());
        return;
    }
    if (box.startsWith(kStopped)) {
        QVERIFY2(stopPressed, qPrintable(box));
        QCOMPARE(box, kStopped + counts);
        return;
    }
    // A stop for a reason of the portal's: the counts stay in the run's messages.
    QCOMPARE(m_run->runMessages().last(), kStopped + counts);
    if (box.startsWith(kSessionEnded)) {
        QVERIFY2(chaos.sessionEndedAtRequest() > 0, qPrintable(box));
        return;
    }
    if (box.startsWith(kUnreachable)) {
        QVERIFY2(chaos.episodes().outageAtRequest > 0 && m_world.outagePastBudget, qPrintable(box));
        return;
    }
    if (box.startsWith(kGivenUpInARow)) {
        QVERIFY(entries.size() >= 3);
        for (qsizetype i = entries.size() - 3; i < entries.size(); ++i)
            QCOMPARE(entries.at(i).result, DownloadJournal::kFailed);
        return;
    }
    QFAIL(qPrintable(u"a box for no reason the run may stop for: "_s + box));
}

// Once the portal serves every document, a second run asks for exactly the documents not stored and
// stores every one.
void tst_ChaosRun::verifySecondRun()
{
    m_portal->chaos()->calm();
    m_page.token = m_portal->openSession(u"demo"_s);
    m_fetcher->setOutageBudgetMs(60000);
    QSet<QString> missing;
    int stored = 0;
    for (const ListedDocument& document : std::as_const(m_world.documents)) {
        if (isStoredWhole(document))
            ++stored;
        else
            missing.insert(document.key());
    }
    const qsizetype before = m_portal->chaos()->answered().size();
    QVERIFY2(runOnce(0, 6 * int(m_world.documents.size()) + 60), "the second run did not end by itself");

    QSet<QString> asked;
    const QList<DemoChaos::Answered> answered = m_portal->chaos()->answered();
    for (qsizetype i = before; i < answered.size(); ++i)
        asked.insert(answered.at(i).document);
    QCOMPARE(asked, missing);
    QCOMPARE(m_boxes.messages, QStringList{kFinished + countsText({int(missing.size()), stored, 0})});
    for (const ListedDocument& document : std::as_const(m_world.documents))
        QVERIFY2(isStoredWhole(document), qPrintable(document.key() + u": not stored by the second run"_s));
    verifyStoredFiles();
}

QTEST_MAIN(tst_ChaosRun)
#include "tst_chaosrun.moc"
