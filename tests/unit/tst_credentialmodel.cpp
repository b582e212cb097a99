#include "AppError.h"
#include "AyarlarTable.h"
#include "CredentialStore.h"
#include "ExDB.h"
#include "ExDBTestFiles.h"
#include "ExLib.h"
#include "HeldTimeouts.h"
#include "KeyringRefusal.h"
#include "MemorySecretStore.h"
#include "RecordingMessages.h"
#include "SettingsPage.h"
#include "TimedSecretStore.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>
#include <random>

using namespace Qt::StringLiterals;

namespace {

using Credentials = CredentialStore::Credentials;
using Behaviour = MemorySecretStore::Behaviour;
using Place = CredentialStore::Place;

const QByteArray kKey = "Rq9#Vb2!Xm&Kz7$";
const QString kSaved = u"Kayıt Edildi."_s;
const QString kSavedRestarting = u"Kayıt Edildi, Uygulama Yeniden Başlatılıyor."_s;

// How the keyring answers the oldest request it holds.
const QMap<QString, Behaviour> kAnswers = {
    {u"found"_s, Behaviour::Answers},         // found or not found, as the keyring holds it
    {u"nokeyring"_s, Behaviour::NoKeyring},   // locked without a prompt, or no keyring at all
    {u"refused"_s, Behaviour::RefusesUnlock}, // the unlock prompt dismissed
    {u"cancelled"_s, Behaviour::CancelsPrompt}, {u"savefails"_s, Behaviour::SaveFails},
    {u"other"_s, Behaviour::ReadsBackOther},
};

// One run of the program's credentials over a sequence of events, as the user and the keyring make
// them: the real store, time limit and settings page on a real settings file, the keyring in memory
// holding every request until the sequence answers it. After every event the invariants are checked;
// the first one broken is the run's failure.
class World
{
public:
    World()
    {
        // The settings file is written through and synced at every save: in memory, the runs go fast.
        if (QFileInfo(u"/dev/shm"_s).isWritable())
            m_dir = std::make_unique<QTemporaryDir>(u"/dev/shm/kandil-model-XXXXXX"_s);
        else
            m_dir = std::make_unique<QTemporaryDir>();
        m_db = std::make_unique<TExDB>(filePath(), kKey, true, false);
        m_table = std::make_unique<AyarlarTable>(*m_db);
    }

    ~World()
    {
        m_page.reset();
        m_credentials.reset();
    }

    // Runs the events; empty when every invariant held, else what broke and where.
    QString run(const QStringList& events)
    {
        for (qsizetype i = 0; i < events.size(); ++i) {
            try {
                step(events.at(i));
                settle();
                if (m_restartAsked) {
                    m_restartAsked = false;
                    step(u"start"_s);
                    settle();
                }
            } catch (const AppError& error) {
                m_broken = u"unexpected error: "_s + error.text();
            }
            if (m_broken.isEmpty() && m_credentials)
                check();
            if (!m_broken.isEmpty())
                return u"after event %1 (%2): %3"_s.arg(i + 1).arg(events.at(i), m_broken);
        }
        return {};
    }

private:
    QString filePath() const { return m_dir->filePath(u"Kandil.exdb"_s); }

    void step(const QString& event)
    {
        const QString name = event.section(u':', 0, 0);
        // A blank in a typed text is written "_", so that a sequence is one line of words.
        const QStringList args = event.section(u':', 1).replace(u'_', u' ').split(u'/');
        if (name == u"file"_s)
            writeRaw({args.value(0), args.value(1), args.value(2)});
        else if (name == u"entry"_s)
            m_entries.insert(args.value(0), {args.value(1), args.value(2)});
        else if (name == u"start"_s)
            start();
        else if (name == u"show"_s)
            watchAutomaticRequests([this] { show(); });
        else if (name == u"answer"_s)
            answer(kAnswers.value(args.value(0)));
        else if (name == u"timeout"_s)
            timeout();
        else if (name == u"code"_s)
            m_boxes.KullaniciKodu = args.value(0);
        else if (name == u"pw"_s)
            m_boxes.Parola = args.value(0);
        else if (name == u"pin"_s)
            m_boxes.Sifre = args.value(0);
        else if (name == u"kaydet"_s)
            kaydet();
        else if (name == u"diskfull"_s)
            diskFull(args.value(0).toInt());
        else if (name == u"diskfree"_s)
            m_diskFull.reset();
        else
            m_broken = u"no such event"_s;
    }

    void start()
    {
        if (m_keyring)
            m_entries = m_keyring->entries;
        // The requests of the program that ends end with it: the keyring dismisses its prompts.
        m_page.reset();
        m_credentials.reset();
        auto keyring = std::make_unique<MemorySecretStore>();
        m_keyring = keyring.get();
        m_keyring->behaviour = Behaviour::Holds;
        m_keyring->entries = m_entries;
        m_late = 0;
        m_requestsSeen = 0;
        m_credentials = std::make_unique<CredentialStore>(
            *m_db, std::make_unique<TimedSecretStore>(std::move(keyring), m_timeouts.starter()),
            KeyringRefusal(m_dir->filePath(u"keyring-refused"_s)));
        m_page = std::make_unique<SettingsPage>(*m_db, *m_credentials, m_messages, [this] { m_restartAsked = true; });
        m_boxes = {};
        m_shownStored.reset();
        m_pendingSave.reset();
        watchAutomaticRequests([this] {
            show();
            m_credentials->moveIn();
        });
    }

    // The main window's boxes: the file's values at once; the keyring's password and PIN later, into
    // the boxes left empty, when the user code is still the one they came for.
    void show()
    {
        auto first = std::make_shared<bool>(true);
        m_page->showStored([this, first](const Credentials& stored) {
            const bool fromFile = std::exchange(*first, false);
            if (fromFile) {
                m_boxes = stored;
            } else if (m_boxes.KullaniciKodu == stored.KullaniciKodu) {
                if (m_boxes.Parola.isEmpty())
                    m_boxes.Parola = stored.Parola;
                if (m_boxes.Sifre.isEmpty())
                    m_boxes.Sifre = stored.Sifre;
            } else {
                return false;
            }
            if (!stored.secret().isEmpty())
                m_shownStored = stored;
            else if (fromFile)
                m_shownStored.reset();
            // What the keyring gave is a password and PIN that belong together, even when it is not
            // what was written.
            if (!fromFile && !m_legit.contains(stored))
                m_legit << stored;
            return true;
        });
    }

    void kaydet()
    {
        if (!m_page->maySave())
            return; // the button is disabled
        const QString code = AyarlarTable::StoredForm(m_boxes.KullaniciKodu);
        const PortalSecret secret{TrimBlanks(m_boxes.Parola), TrimBlanks(m_boxes.Sifre)};
        m_legit << Credentials{code, secret.password, secret.pin};
        // A removal is allowed of an entry the boxes showed and the user emptied.
        std::optional<QString> removable;
        if (m_shownStored && secret.isEmpty() && (code == m_shownStored->KullaniciKodu || code.isEmpty()))
            removable = m_shownStored->KullaniciKodu;
        m_told.reset();
        m_pendingSave = Credentials{code, secret.password, secret.pin};
        m_refused = false;
        m_saveMessagesBefore = m_messages.messages.size();
        m_removable = removable;
        m_page->save(m_boxes);
    }

    void answer(Behaviour as)
    {
        if (m_keyring->heldCount() == 0)
            return;
        const bool late = m_late > 0;
        const QByteArray fileBefore = ExDBTestFiles::fileBytes(filePath());
        const qsizetype messagesBefore = m_messages.messages.size();
        const qsizetype requestsBefore = m_keyring->requests.size();
        const Place placeBefore = m_credentials->place();
        const Credentials boxesBefore = m_boxes;
        if (as == Behaviour::RefusesUnlock || as == Behaviour::CancelsPrompt)
            m_refused = true;
        m_keyring->answerHeld(as);
        if (!late)
            return;
        --m_late;
        settle();
        // Nothing acts on an answer after its time limit: only the keyring's own change is allowed.
        if (ExDBTestFiles::fileBytes(filePath()) != fileBefore || m_messages.messages.size() != messagesBefore ||
            m_keyring->requests.size() != requestsBefore || m_credentials->place() != placeBefore ||
            !(m_boxes == boxesBefore))
            m_broken = u"a late answer acted"_s;
    }

    void timeout()
    {
        m_late = m_keyring->heldCount();
        m_timeouts.runOut();
    }

    void diskFull(int spare)
    {
        const auto size = rlim_t(QFileInfo(filePath()).size());
        m_diskFull.reset();
        // Room for the refusal file always: the settings file is what fails here.
        m_diskFull = std::make_unique<ExDBTestFiles::FileSizeLimit>(std::max<rlim_t>(size, 100) + rlim_t(spare));
    }

    // 6. A start or a show makes no keyring request after a prompt was cancelled, until "Kaydet".
    template <typename Work> void watchAutomaticRequests(Work&& work)
    {
        const bool refused = m_refused;
        const qsizetype before = m_keyring ? m_keyring->requests.size() : 0;
        work();
        if (refused && m_keyring->requests.size() > before)
            fail(u"a cancelled prompt was raised again: "_s + m_keyring->requests.at(before));
    }

    void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        if (m_keyring)
            checkRequests();
        if (!m_pendingSave || m_messages.messages.size() <= m_saveMessagesBefore)
            return;
        const QString message = m_messages.messages.last();
        if (message == kSaved || message == kSavedRestarting) {
            m_told = *m_pendingSave;
            if (!m_pendingSave->secret().isEmpty())
                m_shownStored = *m_pendingSave;
            else
                m_shownStored.reset();
        }
        m_pendingSave.reset();
        m_removable.reset();
    }

    void writeRaw(const Credentials& values)
    {
        m_table->Write(AyarlarTable::KullaniciKodu, values.KullaniciKodu);
        m_table->Write(AyarlarTable::Parola, values.Parola);
        m_table->Write(AyarlarTable::Sifre, values.Sifre);
        m_legit << file();
    }

    Credentials file() const
    {
        return {m_table->Read(AyarlarTable::KullaniciKodu), m_table->Read(AyarlarTable::Parola),
                m_table->Read(AyarlarTable::Sifre)};
    }

    // What the next start would find: the file's password and PIN, else the keyring's entry.
    Credentials nextStartFinds(const Credentials& inFile) const
    {
        if (!inFile.secret().isEmpty())
            return inFile;
        const PortalSecret entry = m_keyring->entries.value(inFile.KullaniciKodu);
        return {inFile.KullaniciKodu, entry.password, entry.pin};
    }

    void check()
    {
        const Credentials inFile = file();
        // A keyring entry holds a user code's password and PIN together too.
        for (auto entry = m_keyring->entries.cbegin(); entry != m_keyring->entries.cend(); ++entry)
            if (!m_legit.contains(Credentials{entry.key(), entry->password, entry->pin}))
                m_legit << Credentials{entry.key(), entry->password, entry->pin};
        // 1. What the user was told was saved is there at the next start.
        if (m_told && !m_told->secret().isEmpty() && !(nextStartFinds(inFile) == *m_told))
            return fail(u"the saved password and PIN would not be found at the next start"_s);
        // 2. The file never holds half a secret, nor a user code beside another code's secret.
        if (!inFile.secret().isEmpty() && !m_legit.contains(inFile))
            return fail(u"the file holds values never saved together: %1/%2/%3"_s.arg(inFile.KullaniciKodu,
                                                                                      inFile.Parola, inFile.Sifre));
        checkRequests();
        // 4. At most one keyring request is out.
        if (m_keyring->heldCount() > 1)
            return fail(u"more than one keyring request out"_s);
        // 5. The line under "Kaydet" names where the password and PIN really are.
        if (!m_credentials->isWaiting()) {
            const QString line = m_page->secretPlaceText();
            const PortalSecret entry = m_keyring->entries.value(inFile.KullaniciKodu);
            switch (m_credentials->place()) {
            case Place::Keyring:
                if (!inFile.secret().isEmpty() || entry.isEmpty())
                    return fail(u"the line names the keyring: "_s + line);
                break;
            case Place::File:
                if (inFile.secret().isEmpty())
                    return fail(u"the line names the file: "_s + line);
                break;
            case Place::None:
                if (!inFile.secret().isEmpty() || !entry.isEmpty())
                    return fail(u"the line says nothing is stored: "_s + line);
                break;
            case Place::Unknown:
                break;
            }
        }
    }

    // 3. An entry is removed only by a save of boxes that showed it, emptied by the user.
    void checkRequests()
    {
        for (; m_requestsSeen < m_keyring->requests.size(); ++m_requestsSeen) {
            const QString request = m_keyring->requests.at(m_requestsSeen);
            if (request.startsWith(u"remove "_s) && (!m_removable || request != u"remove "_s + *m_removable))
                fail(u"a removal the boxes did not ask for: "_s + request);
        }
    }

    void fail(const QString& what)
    {
        if (m_broken.isEmpty())
            m_broken = what;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TExDB> m_db;
    std::unique_ptr<AyarlarTable> m_table;
    HeldTimeouts m_timeouts;
    RecordingMessages m_messages;
    MemorySecretStore* m_keyring = nullptr; // owned by m_credentials
    std::unique_ptr<CredentialStore> m_credentials;
    std::unique_ptr<SettingsPage> m_page;
    std::unique_ptr<ExDBTestFiles::FileSizeLimit> m_diskFull;
    QMap<QString, PortalSecret> m_entries; // the keyring between two starts
    Credentials m_boxes;
    std::optional<Credentials> m_shownStored; // the stored secret the boxes showed
    std::optional<Credentials> m_told;        // what the user was last told was saved
    std::optional<Credentials> m_pendingSave;
    std::optional<QString> m_removable;
    bool m_refused = false;     // a prompt cancelled, no "Kaydet" since
    QList<Credentials> m_legit; // every set of values written together
    qsizetype m_saveMessagesBefore = 0;
    qsizetype m_requestsSeen = 0;
    qsizetype m_late = 0; // held requests whose time ran out
    bool m_restartAsked = false;
    QString m_broken;
};

// A sequence of events from a seed: a settings file and keyring to begin with, then what the user,
// the keyring and the clock do, in any order.
QStringList generate(quint32 seed)
{
    std::mt19937 random(seed);
    const auto pick = [&random](const QStringList& from) {
        return from.at(std::uniform_int_distribution<qsizetype>(0, from.size() - 1)(random));
    };
    const QStringList codes{u"111"_s, u"222"_s, QString()};
    const QStringList passwords{u"p1"_s, u"p2"_s, QString(), u"_p1_"_s, u"uzunparola"_s};
    const QStringList pins{u"n1"_s, u"n2"_s, QString()};
    QStringList events;
    events << u"file:%1/%2/%3"_s.arg(pick(codes), pick(passwords), pick(pins));
    if (random() % 2)
        events << u"entry:%1/%2/%3"_s.arg(pick({u"111"_s, u"222"_s}), pick({u"p1"_s, u"p3"_s}),
                                          pick({u"n1"_s, u"n3"_s}));
    events << u"start"_s;
    const QStringList answers = kAnswers.keys();
    const int length = 10 + int(random() % 30);
    for (int i = 0; i < length; ++i) {
        switch (random() % 14) {
        case 0:
        case 1:
        case 2:
        case 3:
            events << u"answer:"_s + (random() % 3 == 0 ? pick(answers) : u"found"_s);
            break;
        case 4:
            events << u"timeout"_s;
            break;
        case 5:
            events << u"show"_s;
            break;
        case 6:
            events << u"code:"_s + pick(codes);
            break;
        case 7:
            events << u"pw:"_s + pick(passwords);
            break;
        case 8:
            events << u"pin:"_s + pick(pins);
            break;
        case 9:
        case 10:
            events << u"kaydet"_s;
            break;
        case 11:
            events << u"start"_s;
            break;
        case 12:
            events << (random() % 2 ? u"diskfull:%1"_s.arg(random() % 60) : u"diskfree"_s);
            break;
        default:
            events << u"pw:"_s << u"pin:"_s;
        }
    }
    return events;
}

} // namespace

// The credentials as a state machine: random sequences of starts, keyring answers (found, not found,
// locked, refused, a cancelled prompt, silence past the time limit, an answer after it), the settings
// page shown, typing, "Kaydet", a new user code, a settings file that cannot be written and restarts,
// against the real store and settings page. A CI-sized set of seeds runs here; KANDIL_MODEL_SEQUENCES
// sets another number (a long run: 100000). Every sequence that ever failed is a row of its own.
class tst_CredentialModel : public QObject
{
    Q_OBJECT

private slots:
    void foundSequences_data()
    {
        QTest::addColumn<QStringList>("events");
        const auto row = [](const char* name, const QString& events) { QTest::newRow(name) << events.split(u' '); };
        // "Kaydet" while the keyring's answer is on its way removed the entry the answer then showed.
        row("kaydet while the answer is out",
            u"file:111// entry:111/p1/n1 start kaydet answer:found start answer:found"_s);
        // An emptied save after the unlock was dismissed removed an entry nobody had seen.
        row("empty save after a dismissed unlock",
            u"file:111// entry:111/p1/n1 start answer:refused kaydet start answer:found"_s);
        // A removal past its time landed later while the file held nothing.
        row("late removal",
            u"file:111// entry:111/p1/n1 start answer:found pw: pin: kaydet timeout answer:found start"_s);
        // The new user code was written before the old password and PIN were emptied.
        row("new code, then a failed write",
            u"file:111/p1/n1 start answer:nokeyring code:222 pw:uzunparola diskfull:0 kaydet answer:nokeyring"_s);
        // A cancelled prompt for a new keyring came back at every start.
        row("cancelled prompt, three starts", u"file:111/p1/n1 start answer:cancelled start start answer:found"_s);
        // A refusal that came after the time limit was forgotten, and the prompt raised again.
        row("late refusal", u"file:111/p1/n1 start timeout answer:cancelled start"_s);
        // Found by the random runs. The keyring's answer came for a user code the boxes no longer
        // held, so the boxes never took it, and an emptied save removed that code's entry.
        row("seed 190", u"file:222// entry:222/p3/n3 start code:222 show pin:n2 kaydet answer:other code: pin:n2 pw: "
                        u"pin: timeout show pin:n1 kaydet kaydet start diskfull:50 show code: answer:found diskfree "
                        u"answer:found answer:found kaydet show"_s);
        // The restart test's read was refused, and the same save raised the keyring's prompt again.
        row("seed 432", u"file:// start pin: show pw: pin: pw: pin: pw:p1 kaydet pw: pin: answer:found timeout kaydet "
                        u"answer:found answer:found pin:n2 answer:refused show diskfree start answer:found kaydet "
                        u"answer:refused answer:found pw:p1 pw:_p1_ diskfree start diskfree kaydet"_s);
        // Clearing all three boxes removed the old user code's entry and said nothing was stored,
        // while the emptied user code had an entry of its own from an older file's move-in.
        row("seed 13263",
            u"file:/p1/ start pin: diskfree answer:found code:111 answer:found kaydet answer:savefails "
            u"answer:found show pw: pin: kaydet kaydet answer:found answer:cancelled code: diskfree "
            u"timeout kaydet kaydet kaydet answer:found kaydet diskfull:55 answer:found timeout show pin: "
            u"pin:n1 pin:n2 pw:_p1_ pw: pin: diskfree show answer:found"_s);
        // The page shown while a removal was out filled the boxes from the file midway, and the save
        // that followed removed the entry again.
        row("seed 1844", u"file:111/_p1_/ entry:111/p3/n1 start code:111 start answer:other answer:savefails "
                         u"answer:savefails answer:found show show pin: pw: diskfree pw:_p1_ pw:_p1_ code: "
                         u"answer:found answer:other start answer:found pw: pin: kaydet show pin:n1 kaydet pw:p2 "
                         u"show answer:nokeyring kaydet timeout answer:found diskfull:43 code:222 pin:n1"_s);
    }

    void foundSequences()
    {
        QFETCH(QStringList, events);
        World world;
        QCOMPARE(world.run(events), QString());
    }

    void randomSequences()
    {
        const int sequences = qEnvironmentVariableIsSet("KANDIL_MODEL_SEQUENCES")
                                  ? qEnvironmentVariableIntValue("KANDIL_MODEL_SEQUENCES")
                                  : 2000;
        for (int seed = 1; seed <= sequences; ++seed) {
            const QStringList events = generate(quint32(seed));
            World world;
            const QString broken = world.run(events);
            if (!broken.isEmpty())
                QFAIL(qPrintable(u"seed %1: %2\n  events: %3"_s.arg(seed).arg(broken, events.join(u' '))));
        }
    }
};

QTEST_GUILESS_MAIN(tst_CredentialModel)
#include "tst_credentialmodel.moc"
