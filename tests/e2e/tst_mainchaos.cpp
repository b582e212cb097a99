#include "ChaosInvariants.h"
#include "DemoChaos.h"
#include "DemoMainWindow.h"
#include "DocumentFetcher.h"
#include "DocumentFileName.h"
#include "DocumentListPage.h"
#include "DocumentPage.h"
#include "DownloadJournal.h"
#include "ListViewRows.h"
#include "StorageFolder.h"

#include <QFile>
#include <QListWidget>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// How long the first run waits for a portal it cannot reach.
constexpr qint64 kOutageBudgetMs = 8000;
const QStringList kOids = {u"6101"_s, u"6102"_s, u"6103"_s, u"6104"_s, u"6105"_s};

} // namespace

// The chaos test's promises once end to end: the real main window, its browser pages and its fetch
// against the demo portal in chaos mode over HTTPS, a few seeds.
class tst_MainChaos : public QObject
{
    Q_OBJECT

private slots:
    void runHoldsItsPromises_data();
    void runHoldsItsPromises();

private:
    // Opens the list page for a new session of the portal in the pop-up page.
    void openListPage();
    // Presses "Dosyaları Indir."; false when the run had to be stopped from outside.
    bool runOnce(int requestBound);
    ChaosInvariants::Run lastRun(qsizetype journalLinesBefore) const;

    std::unique_ptr<DemoMainWindow> m_rig;
    std::mutex m_pageMutex;
    std::string m_page; // the list page's markup, read by the portal's thread
    QString m_storageRoot;
};

void tst_MainChaos::runHoldsItsPromises_data()
{
    QTest::addColumn<quint64>("seed");

    // An outage of gateway pages and a busy spell; the session's end by a redirect to the start page;
    // documents that fail their first times and always, with quoted and odd names.
    QTest::newRow("seed 3") << quint64(3);
    QTest::newRow("seed 8") << quint64(8);
    QTest::newRow("seed 16") << quint64(16);
}

void tst_MainChaos::runHoldsItsPromises()
{
    QFETCH(quint64, seed);

    DemoPortalOptions options;
    options.chaosSeed = seed;
    options.chaosHeldMs = 60;
    options.chaosSilenceMs = 900;
    options.chaosOutageMs = 400;
    Pacing pacing = briefPacing();
    pacing.retryFirstMs = 50;
    pacing.retryLongestMs = 400;
    pacing.sameDocumentGapMs = 30;
    m_rig = std::make_unique<DemoMainWindow>(options, pacing);
    const auto release = qScopeGuard([this] { m_rig.reset(); });
    m_rig->portal.http().Get("/liste.html", [this](const httplib::Request&, httplib::Response& response) {
        const std::lock_guard lock(m_pageMutex);
        response.set_content(m_page, "text/html; charset=utf-8");
    });
    QVERIFY(m_rig->start());
    m_rig->window->Fetcher().setTimeouts(5000, 400);
    m_rig->window->Fetcher().setOutageBudgetMs(kOutageBudgetMs);
    const QString dataFolder = m_rig->dir.filePath(u"program/"_s);
    m_rig->window->Edit_DepolamaKonumu->setText(StorageFolder::defaultText(dataFolder));
    m_storageRoot = dataFolder + u"Veri"_s;
    openListPage();
    if (QTest::currentTestFailed())
        return;

    AppState& state = m_rig->window->State();
    state.StoredListHtml = m_rig->window->PopupDocument().documentHtml();
    state.CurrentPageKind = ListPageKind::DeclarationList;
    DemoChaos& chaos = *m_rig->portal.chaos();
    QList<DeclarationRow> rows;
    QList<ChaosInvariants::Document> documents;
    QStringList keys;
    for (int i = 0; i < kOids.size(); ++i) {
        const DeclarationRow row{QString::number(i + 1),
                                 u"Evet"_s,
                                 u"Evet"_s,
                                 u"ÇAĞRI ÖZTÜRK %1"_s.arg(i + 1),
                                 u"Onaylandı"_s,
                                 u"KDV1"_s,
                                 u"0%1/2018-0%1/2018"_s.arg(i + 1),
                                 u"100000000"_s + QString::number(i),
                                 u"KADIKÖY"_s,
                                 kOids.at(i)};
        rows << row;
        for (const QString& kind : {u"BYN"_s, u"THK"_s}) {
            documents << ChaosInvariants::Document{kind, row.RowId,
                                                   BuildBulkFilePath(m_rig->window->Edit_DepolamaKonumu->text(),
                                                                     chaos.plan(kind, row.RowId).fileName,
                                                                     {row.AdSoyadUnvan, row.Donemi, row.VergiNo})};
            keys << documents.last().key();
        }
    }
    AppendRows(m_rig->window->ListView_BeyannameListesi, rows);
    const ChaosInvariants invariants(chaos, documents, m_storageRoot, pacing.sameDocumentGapMs, pacing.retryFirstMs,
                                     pacing.retryAfterLongestMs);
    const auto report = qScopeGuard([&] {
        if (QTest::currentTestFailed())
            qWarning("chaos seed %llu failed in the main window: %s\n  portal: %s\n  requests: %s", seed,
                     qPrintable(m_rig->messages.messages.join(u" | "_s)), qPrintable(chaos.describe(keys)),
                     qPrintable(chaos.history()));
    });

    const int requestBound = 6 * int(documents.size()) + 60;
    QVERIFY2(runOnce(requestBound), "the run did not end by itself");
    const ChaosInvariants::Run first = lastRun(0);
    invariants.verifyStoredFiles();
    if (QTest::currentTestFailed())
        return;
    invariants.verifyFirstRun(first);
    if (QTest::currentTestFailed())
        return;

    // A request "Durdur" cancelled may still be under way at the portal: the second run's requests are
    // those the portal answered after every request of the first.
    QTRY_COMPARE(chaos.answered().size(), m_rig->portal.server().receivedRequests(u"/belge"_s).size());
    // A new login; the portal serves every document now.
    chaos.calm();
    m_rig->window->Fetcher().setOutageBudgetMs(60000);
    openListPage();
    if (QTest::currentTestFailed())
        return;
    const QSet<QString> missing = invariants.missing();
    const qsizetype answeredBefore = chaos.answered().size();
    QVERIFY2(runOnce(requestBound), "the second run did not end by itself");
    invariants.verifySecondRun(lastRun(first.entries.size()), missing, int(documents.size() - missing.size()),
                               answeredBefore);
    QVERIFY(m_rig->opened.isEmpty());
}

void tst_MainChaos::openListPage()
{
    {
        const std::lock_guard lock(m_pageMutex);
        m_page = DocumentListPage(m_rig->portal.openSession(u"demo"_s), kOids).toStdString();
    }
    QWebEnginePage* popup = m_rig->window->WebBrowserPopup->page();
    QSignalSpy loaded(popup, &QWebEnginePage::loadFinished);
    popup->load(QUrl(m_rig->portal.origin() + u"/liste.html"_s));
    QVERIFY(loaded.wait(30000));
    QVERIFY(loaded.first().first().toBool());
}

bool tst_MainChaos::runOnce(int requestBound)
{
    bool runaway = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (!runaway && m_rig->portal.server().receivedRequests(u"/belge"_s).size() > requestBound) {
            runaway = true;
            m_rig->window->Button_YuklemeIslemleriDurdur->click();
        }
    });
    watch.start(1);
    m_rig->messages.clear();
    m_rig->window->Button_YuklemeIslemleriDosyalariIndir->click();
    return !runaway;
}

ChaosInvariants::Run tst_MainChaos::lastRun(qsizetype journalLinesBefore) const
{
    ChaosInvariants::Run run;
    QFile journal(m_storageRoot + u"/Kandil-Indirmeler.csv"_s);
    if (journal.open(QIODevice::ReadOnly))
        run.entries = DownloadJournal::parse(journal.readAll()).value_or(QList<JournalEntry>{}).mid(journalLinesBefore);
    run.boxes = m_rig->messages.messages;
    run.outageBudgetMs = kOutageBudgetMs;
    const QListWidget* list = m_rig->window->ListBox_YuklemeIslemleriMesajlar;
    for (int i = 0; i < list->count(); ++i)
        run.messages << list->item(i)->text();
    return run;
}

QTEST_MAIN(tst_MainChaos)
#include "tst_mainchaos.moc"
