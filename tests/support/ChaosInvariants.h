#pragma once

#include "DemoChaos.h"
#include "DownloadJournal.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// The promises of a bulk run, checked against what the demo portal's chaos mode answered and served.
// The checks report through Qt Test (QVERIFY, QCOMPARE); a caller looks at
// QTest::currentTestFailed() after each.
class ChaosInvariants
{
public:
    // A marked document, in the order the run reaches it, and the path of its systematic name.
    struct Document
    {
        QString kind; // "BYN" or "THK"
        QString oid;
        QString path;

        QString key() const { return DemoChaos::documentKey(kind, oid); }
        QString journalName() const;
    };

    // What a run left: its journal lines, its boxes and the messages of its list.
    struct Run
    {
        QList<JournalEntry> entries;
        QStringList boxes;
        QStringList messages;
        bool stopPressed = false;      // "Durdur" was pressed during the run
        bool outagePastBudget = false; // an outage of the portal was meant to outlast the run's budget
        qint64 outageBudgetMs = 0;     // how long the run waits for a portal it cannot reach
    };

    // storageRoot: the folder the storage folder's "$YIL" sub-folders and the journal lie in.
    // sameDocumentGapMs and outagePauseMs: the least time between two requests for one document, and
    // the first pause of a wait for a portal that is out or busy, as the run is paced; longestPauseMs:
    // the longest pause of such a wait (a Retry-After included).
    ChaosInvariants(const DemoChaos& chaos, const QList<Document>& documents, const QString& storageRoot,
                    int sameDocumentGapMs, int outagePauseMs, int longestPauseMs);

    // Every file under a document's systematic name is byte for byte what the portal served as that
    // document; no file holds anything else; nothing else lies in the storage folder.
    void verifyStoredFiles() const;
    // The journal, the requests (those answered so far) and the box of the first run.
    void verifyFirstRun(const Run& run) const;
    // After calm(): the second run asked for exactly `missing` (those answered after `answeredBefore`)
    // and stored every document.
    void verifySecondRun(const Run& run, const QSet<QString>& missing, int storedBefore,
                         qsizetype answeredBefore) const;

    bool isStoredWhole(const Document& document) const;
    // The documents not stored whole, by key.
    QSet<QString> missing() const;

    // "İndirilen: …, atlanan: …, başarısız: …." as the journal of a run counts them.
    static QString countsText(const QList<JournalEntry>& entries);
    static QString countsText(int downloaded, int skipped, int failed);

private:
    void verifyJournal(const Run& run) const;
    void verifyRequests() const;
    void verifyStopReason(const Run& run) const;
    QStringList storedFiles() const;
    // Whether the portal's last answers before the stop were all of the kinds that pass by themselves
    // (no answer, a front-end's or a busy answer, a page) over about the outage budget: to the run, a
    // portal out of reach, whether it was out as a whole or document after document failed so.
    bool unreachableForTheBudget(const Run& run) const;

    const DemoChaos& m_chaos;
    QList<Document> m_documents;
    QString m_storageRoot;
    int m_sameDocumentGapMs;
    int m_outagePauseMs;
    int m_longestPauseMs;
};
