#include "ChaosInvariants.h"

#include "DocumentFetcher.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kFinished = u"İndirme bitti. "_s;
const QString kStopped = u"İndirme durduruldu. "_s;
const QString kSessionEnded = u"Portal oturumu sona erdi."_s;
const QString kUnreachable = u"Portala ulaşılamıyor"_s;
const QString kGivenUpInARow = u"Portal belgeleri veremiyor"_s;
const QString kJournalName = u"Kandil-Indirmeler.csv"_s;

QString sha256(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

int countOf(const QList<JournalEntry>& entries, const QString& result)
{
    return int(std::count_if(entries.cbegin(), entries.cend(),
                             [&result](const JournalEntry& entry) { return entry.result == result; }));
}

} // namespace

QString ChaosInvariants::Document::journalName() const
{
    return kind == u"BYN"_s ? u"Beyanname"_s : u"Tahakkuk"_s;
}

ChaosInvariants::ChaosInvariants(const DemoChaos& chaos, const QList<Document>& documents, const QString& storageRoot,
                                 int sameDocumentGapMs, int outagePauseMs, int longestPauseMs)
    : m_chaos(chaos), m_documents(documents), m_storageRoot(QDir::cleanPath(storageRoot)),
      m_sameDocumentGapMs(sameDocumentGapMs), m_outagePauseMs(outagePauseMs), m_longestPauseMs(longestPauseMs)
{
    for (Document& document : m_documents)
        document.path = QDir::cleanPath(document.path);
}

QString ChaosInvariants::countsText(int downloaded, int skipped, int failed)
{
    return u"İndirilen: %1, atlanan: %2, başarısız: %3."_s.arg(downloaded).arg(skipped).arg(failed);
}

QString ChaosInvariants::countsText(const QList<JournalEntry>& entries)
{
    return countsText(countOf(entries, DownloadJournal::kDownloaded), countOf(entries, DownloadJournal::kSkipped),
                      countOf(entries, DownloadJournal::kFailed));
}

QStringList ChaosInvariants::storedFiles() const
{
    QStringList files;
    QDirIterator it(m_storageRoot, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = QDir::cleanPath(it.next());
        if (file != m_storageRoot + u'/' + kJournalName)
            files << file;
    }
    return files;
}

bool ChaosInvariants::isStoredWhole(const Document& document) const
{
    QFile file(document.path);
    return file.open(QIODevice::ReadOnly) && file.readAll() == m_chaos.served().value(document.key());
}

QSet<QString> ChaosInvariants::missing() const
{
    QSet<QString> keys;
    for (const Document& document : m_documents) {
        if (!isStoredWhole(document))
            keys.insert(document.key());
    }
    return keys;
}

void ChaosInvariants::verifyStoredFiles() const
{
    QHash<QString, QString> keyOfPath;
    for (const Document& document : m_documents)
        keyOfPath.insert(document.path, document.key());
    const QHash<QString, QByteArray> served = m_chaos.served();
    for (const QString& path : storedFiles()) {
        QVERIFY2(keyOfPath.contains(path), qPrintable(u"a file no document is named: "_s + path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY2(bytes.startsWith("%PDF-"), qPrintable(u"not a document: "_s + path));
        QVERIFY2(bytes == served.value(keyOfPath.value(path)),
                 qPrintable(u"not what the portal served as "_s + keyOfPath.value(path) + u": "_s + path));
    }
}

void ChaosInvariants::verifyFirstRun(const Run& run) const
{
    verifyJournal(run);
    if (QTest::currentTestFailed())
        return;
    verifyRequests();
    if (QTest::currentTestFailed())
        return;
    verifyStopReason(run);
}

// Each stored document "İndirildi" with its size and hash; each document asked and not stored
// "Başarısız" with a Turkish reason; nothing stopped by "Durdur" counted as failed; a document that
// never fails of itself fails only when the run had to stop (an ended session, an outage past the
// budget, "Durdur"), so an outage within the budget fails nothing.
void ChaosInvariants::verifyJournal(const Run& run) const
{
    // Words of the client library's and servers' English texts, which a reason must not pass on.
    static const QRegularExpression english(
        u"\\b(the|failed|error|timed|Connection|closed|remaining|bytes|server|reset|Empty|reply)\\b"_s);
    QSet<QString> asked;
    for (const DemoChaos::Answered& answer : m_chaos.answered())
        asked.insert(answer.document);
    const QHash<QString, QByteArray> served = m_chaos.served();
    const bool stoppedUnreachable = run.boxes.value(0).startsWith(kUnreachable) && unreachableForTheBudget(run);
    const bool runHadToStop =
        run.stopPressed || run.outagePastBudget || m_chaos.sessionEndedAtRequest() > 0 || stoppedUnreachable;
    // A connection the portal refuses never reaches it: the document the run stopped on in an outage of
    // refused connections may be among no requests answered.
    const bool refusedUnseen = m_chaos.episodes().outageAtRequest > 0 &&
                               m_chaos.episodes().outageForm == DemoChaos::OutageForm::Refused &&
                               run.boxes.value(0).startsWith(kUnreachable);
    for (const Document& document : m_documents) {
        const QString label = document.key() + u": "_s;
        QList<JournalEntry> lines;
        for (const JournalEntry& entry : run.entries) {
            if (entry.rowId == document.oid && entry.document == document.journalName())
                lines << entry;
        }
        QVERIFY2(lines.size() <= 1, qPrintable(label + u"journalled more than once"_s));
        if (QFile::exists(document.path)) {
            QVERIFY2(isStoredWhole(document), qPrintable(label + u"stored, but not as served"_s));
            QVERIFY2(lines.size() == 1 && lines.first().result == DownloadJournal::kDownloaded,
                     qPrintable(label + u"stored, but not journalled so"_s));
            const QByteArray body = served.value(document.key());
            QCOMPARE(lines.first().size, body.size());
            QCOMPARE(lines.first().sha256, sha256(body));
            QCOMPARE(QDir::cleanPath(m_storageRoot + u'/' + lines.first().file), document.path);
            continue;
        }
        // Not reached: the run stopped before it, or it was in flight when "Durdur" came.
        if (lines.isEmpty())
            continue;
        const JournalEntry& line = lines.first();
        QVERIFY2(line.result != DownloadJournal::kDownloaded, qPrintable(label + u"journalled, file missing"_s));
        if (line.result != DownloadJournal::kFailed)
            continue;
        QVERIFY2(asked.contains(document.key()) ||
                     (refusedUnseen && line.description.contains(u"portala ulaşılamıyor"_s)),
                 qPrintable(label + u"failed without being asked for: "_s + line.description));
        QVERIFY2(!line.description.isEmpty(), qPrintable(label + u"failed without a reason"_s));
        QVERIFY2(!english.match(line.description).hasMatch(),
                 qPrintable(label + u"reason not in Turkish: "_s + line.description));
        QVERIFY2(!line.description.contains(u".."_s), qPrintable(label + u"reason: "_s + line.description));
        QVERIFY2(!run.stopPressed || !line.description.contains(u"durduruldu"_s),
                 qPrintable(label + u"stopped by Durdur, journalled as failed"_s));
        QVERIFY2(runHadToStop || m_chaos.plan(document.kind, document.oid).persistence != DemoChaos::Persistence::Never,
                 qPrintable(label + u"never fails of itself, but failed: "_s + line.description));
    }
}

// At most five requests a document outside the portal's episodes, never two for one document within
// the least gap, at most one a pause while the portal is out or busy, at most two after the session
// ended.
void ChaosInvariants::verifyRequests() const
{
    const QList<DemoChaos::Answered> answered = m_chaos.answered();
    QHash<QString, int> ownRequests;
    QHash<QString, qint64> lastAt;
    const DemoChaos::Answered* lastOfEpisode = nullptr;
    for (const DemoChaos::Answered& answer : answered) {
        const bool outOrBusy = answer.answer == u"outage"_s || answer.answer == u"busy"_s;
        if (outOrBusy && lastOfEpisode) {
            const qint64 gap = answer.atMs - lastOfEpisode->atMs;
            QVERIFY2(gap >= m_outagePauseMs,
                     qPrintable(u"two requests %1 ms apart while the portal was out"_s.arg(gap)));
        }
        lastOfEpisode = outOrBusy ? &answer : nullptr;
        if (!answer.episode)
            QVERIFY2(++ownRequests[answer.document] <= DocumentFetcher::kDefaultMaxAttempts,
                     qPrintable(answer.document + u": more than five requests"_s));
        if (lastAt.contains(answer.document)) {
            const qint64 gap = answer.atMs - lastAt.value(answer.document);
            QVERIFY2(gap >= m_sameDocumentGapMs,
                     qPrintable(answer.document + u": two requests %1 ms apart"_s.arg(gap)));
        }
        lastAt.insert(answer.document, answer.atMs);
    }
    const int endedAt = m_chaos.sessionEndedAtRequest();
    if (endedAt > 0)
        QVERIFY2(answered.size() - endedAt <= 2,
                 qPrintable(u"%1 requests after the session ended"_s.arg(answered.size() - endedAt)));
}

// The run stops only for an ended session, an outage past the budget, documents given up in a row or
// "Durdur"; its one box says which, and a box with the counts ends the run that got through.
void ChaosInvariants::verifyStopReason(const Run& run) const
{
    QCOMPARE(run.boxes.size(), 1);
    const QString box = run.boxes.first();
    QVERIFY2(!box.contains(u".."_s), qPrintable(box));
    const QString counts = countsText(run.entries);
    if (box.startsWith(kFinished)) {
        QCOMPARE(box, kFinished + counts);
        QCOMPARE(run.entries.size(), m_documents.size());
        return;
    }
    if (box.startsWith(kStopped)) {
        QVERIFY2(run.stopPressed, qPrintable(box));
        QCOMPARE(box, kStopped + counts);
        return;
    }
    // A stop for a reason of the portal's: the counts stay in the run's messages.
    QVERIFY(!run.messages.isEmpty());
    QCOMPARE(run.messages.last(), kStopped + counts);
    if (box.startsWith(kSessionEnded)) {
        QVERIFY2(m_chaos.sessionEndedAtRequest() > 0, qPrintable(box));
        return;
    }
    if (box.startsWith(kUnreachable)) {
        QVERIFY2((m_chaos.episodes().outageAtRequest > 0 && run.outagePastBudget) || unreachableForTheBudget(run),
                 qPrintable(box));
        return;
    }
    if (box.startsWith(kGivenUpInARow)) {
        QVERIFY(run.entries.size() >= 3);
        for (qsizetype i = run.entries.size() - 3; i < run.entries.size(); ++i)
            QCOMPARE(run.entries.at(i).result, DownloadJournal::kFailed);
        return;
    }
    QFAIL(qPrintable(u"a box for no reason the run may stop for: "_s + box));
}

bool ChaosInvariants::unreachableForTheBudget(const Run& run) const
{
    static const QStringList passing = {
        u"outage"_s,
        u"busy"_s,
        DemoChaos::failureName(DemoChaos::Failure::ConnectionEnds),
        DemoChaos::failureName(DemoChaos::Failure::ShortBody),
        DemoChaos::failureName(DemoChaos::Failure::Silence),
        DemoChaos::failureName(DemoChaos::Failure::Status502),
        DemoChaos::failureName(DemoChaos::Failure::Status503),
        DemoChaos::failureName(DemoChaos::Failure::Status504),
        // Pages instead of several documents in a row are a busy portal.
        DemoChaos::failureName(DemoChaos::Failure::ErrorPage),
        DemoChaos::failureName(DemoChaos::Failure::ErrorPageWithDisposition),
        DemoChaos::failureName(DemoChaos::Failure::BusyPage),
    };
    const QList<DemoChaos::Answered> answered = m_chaos.answered();
    qsizetype first = answered.size();
    while (first > 0 && passing.contains(answered.at(first - 1).answer))
        --first;
    if (first == answered.size())
        return false;
    // The run gives up waiting when the next pause would take it past the budget; a request that got no
    // answer is recorded when the portal ends it, some time after the client gave it up.
    const qint64 slackMs = m_longestPauseMs + 1000;
    return answered.last().atMs - answered.at(first).atMs >= run.outageBudgetMs - slackMs;
}

void ChaosInvariants::verifySecondRun(const Run& run, const QSet<QString>& missing, int storedBefore,
                                      qsizetype answeredBefore) const
{
    QSet<QString> asked;
    const QList<DemoChaos::Answered> answered = m_chaos.answered();
    for (qsizetype i = answeredBefore; i < answered.size(); ++i)
        asked.insert(answered.at(i).document);
    QCOMPARE(asked, missing);
    QCOMPARE(run.boxes, QStringList{kFinished + countsText(int(missing.size()), storedBefore, 0)});
    for (const Document& document : m_documents)
        QVERIFY2(isStoredWhole(document), qPrintable(document.key() + u": not stored by the second run"_s));
    verifyStoredFiles();
}
