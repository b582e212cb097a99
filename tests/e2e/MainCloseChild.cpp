// A child process for the closing test: the real main window built as the application builds it,
// against the portal that KANDIL_CONFIG names, with the credentials of the settings file beside the
// executable filled into the login form. MAIN_CLOSE_MODE says what the user does before closing the
// window: "login" sends the login form, "no-session" leaves it unsent, "run" logs in and starts a bulk
// download of one row whose request the portal holds, and closes the window while it waits for the
// answer. MAIN_CLOSE_DIR is a folder
// for the record of starts (the mode and folder come from the environment because a restarted copy
// gets no arguments). Markers go to stdout, one a line.
#include "BrowserDocument.h"
#include "DeclarationRow.h"
#include "InstallSettings.h"
#include "ListViewRows.h"
#include "MainWindows.h"
#include "MessageBoxes.h"
#include "Pacing.h"
#include "ProcessLifetime.h"
#include "TBilgilendirme.h"
#include "TMain.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTimer>
#include <QWebEnginePage>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

void mark(const QString& text)
{
    std::printf("%s\n", qUtf8Printable(text));
    std::fflush(stdout);
}

QString flag(bool value)
{
    return value ? u"1"_s : u"0"_s;
}

// Adds this start to the record; true when an earlier copy had started already, that is, when this
// copy is a restart.
bool recordStart()
{
    QFile record(QDir(qEnvironmentVariable("MAIN_CLOSE_DIR")).filePath(u"starts"_s));
    const bool earlier = record.size() > 0;
    if (record.open(QIODevice::WriteOnly | QIODevice::Append))
        record.write("start pid=" + QByteArray::number(QCoreApplication::applicationPid()) + '\n');
    return earlier;
}

// Reports the notice window once its show handler has run: caption, stacking, close button and
// whether the main window had gone by then.
class NoticeWatch : public QObject
{
public:
    explicit NoticeWatch(const TMain* mainWindow) : m_mainWindow(mainWindow) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* notice = qobject_cast<TBilgilendirme*>(watched);
        if (notice && event->type() == QEvent::Show && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, notice, [this, notice] { describe(notice); });
        }
        return false;
    }

private:
    void describe(const TBilgilendirme* notice) const
    {
        const Qt::WindowFlags flags = notice->windowFlags();
        mark(u"notice-shown caption="_s + notice->windowTitle() + u" on-top="_s +
             flag(flags.testFlag(Qt::WindowStaysOnTopHint)) + u" close-button="_s +
             flag(flags.testFlag(Qt::WindowCloseButtonHint)) + u" visible="_s + flag(notice->isVisible()) +
             u" main-hidden="_s + flag(m_mainWindow->isHidden()));
    }

    const TMain* m_mainWindow;
    bool m_seen = false;
};

// What the user does: waits for the filled login form in the pop-up page, sends it unless told not
// to, waits for the session token, downloads a document if told to and closes the main window. It
// also reports the portal closing its pop-up window.
class User : public QObject
{
public:
    User(TMain* window, bool logIn, bool download) : m_window(window), m_logIn(logIn), m_download(download)
    {
        m_poll.setInterval(50);
        connect(&m_poll, &QTimer::timeout, this, &User::step);
        m_poll.start();
        // The portal closes its window after the logout; that alone would start a new copy, were the
        // program not closing.
        connect(popup(), &QWebEnginePage::windowCloseRequested, this, [] { mark(u"popup-closed"_s); });
    }

private:
    QWebEnginePage* popup() const { return m_window->WebBrowserPopup->page(); }

    QString popupValue(const QString& id) const
    {
        const QString script = u"document.getElementById('%1') ? document.getElementById('%1').value : ''"_s.arg(id);
        return BrowserDocument::evaluate(popup(), script, true).value_or(QVariant()).toString();
    }

    bool loginFormFilled() const
    {
        return popup()->url().path() == u"/giris.html"_s && !popup()->isLoading() &&
               popupValue(u"password1"_s) == u"1234"_s;
    }

    bool loggedIn() const
    {
        return !m_window->State().SessionToken.isEmpty() && popup()->url().path() == u"/dispatch"_s &&
               !popup()->isLoading();
    }

    // The page operations wait in nested loops, so the poll stays off while a step runs.
    void step()
    {
        m_poll.stop();
        if (!m_formSeen && loginFormFilled()) {
            m_formSeen = true;
            mark(u"login-form"_s);
            if (!m_logIn)
                return closeWindow();
            // The program's own click pause: this login is the one the user makes.
            BrowserDocument::EBeyanname_ControlClick(popup(), u"Giriş"_s, Pacing{});
        }
        if (m_formSeen && m_logIn && loggedIn()) {
            mark(u"logged-in token="_s + m_window->State().SessionToken);
            if (m_download)
                return download();
            return closeWindow();
        }
        m_poll.start();
    }

    // One row whose declaration the portal's script opens, as a loaded list would give it; the window
    // is closed once the document's request has been under way for a while.
    void download()
    {
        const QString token = m_window->State().SessionToken.section(u'&', 0, 0);
        BrowserDocument::evaluate(popup(),
                                  u"window.beyannameGoruntule = function (oid) { window.open('/belge?tur=BYN&oid=' + "
                                  u"oid + '&TOKEN=%1', '_blank'); }; true"_s.arg(token),
                                  false);
        AppState& state = m_window->State();
        state.StoredListHtml =
            u"<TABLE><TR id=row4001 class=satir><TD>KDV1</TD><TD><A onclick=\"beyannameGoruntule('4001')\">B</A>"
            u"</TD></TR></TABLE>"_s;
        state.CurrentPageKind = ListPageKind::DeclarationList;
        AppendRows(m_window->ListView_BeyannameListesi,
                   {DeclarationRow{u"1"_s, u"Evet"_s, u"Hayır"_s, u"ÇAĞRI ÖZTÜRK"_s, u"Onaylandı"_s, u"KDV1"_s,
                                   u"01/2018-01/2018"_s, u"1000000000"_s, u"KADIKÖY"_s, u"4001"_s}});
        auto* closer = new QTimer(this);
        connect(closer, &QTimer::timeout, this, [this, closer] {
            if (m_window->State().DownloadInProgress && ++m_fetchTicks == 10) {
                closer->stop();
                closeWindow();
            }
        });
        closer->start(50);
        mark(u"download"_s);
        // The run waits inside this click, as it does for the user.
        m_window->Button_YuklemeIslemleriDosyalariIndir->click();
        // The close ends the process during the run; a run that ended by itself says why.
        QStringList told;
        for (int i = 0; i < m_window->ListBox_YuklemeIslemleriMesajlar->count(); ++i)
            told << m_window->ListBox_YuklemeIslemleriMesajlar->item(i)->text();
        mark(u"download-returned "_s + told.join(u" | "_s));
        QCoreApplication::exit(3);
    }

    void closeWindow()
    {
        mark(u"closing at="_s + QString::number(QDateTime::currentMSecsSinceEpoch()));
        m_window->close();
        mark(u"close-returned"_s); // the close ends the process; this line must never appear
    }

    TMain* m_window;
    bool m_logIn;
    bool m_download;
    bool m_formSeen = false;
    int m_fetchTicks = 0;
    QTimer m_poll;
};

} // namespace

int main(int argc, char* argv[])
{
    const bool restarted = recordStart();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qputenv("QT_NO_GLIB", "1");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"Kandil"_s);
    ProcessLifetime lifetime;
    if (restarted) {
        // A restart: say so and go, so that a faulty close cannot start copies for ever.
        mark(u"restarted"_s);
        lifetime.quit();
    }
    mark(u"started"_s);

    const QString mode = qEnvironmentVariable("MAIN_CLOSE_MODE");
    if (mode != u"login"_s && mode != u"no-session"_s && mode != u"run"_s)
        return 2;

    MessageBoxes messages; // answered as KANDIL_TEST_ANSWERS says
    TMain* mainWindow = CreateMainWindows(InstallSettings::load(), DataFolder::decide(), messages, lifetime, Pacing{});

    NoticeWatch noticeWatch(mainWindow);
    app.installEventFilter(&noticeWatch);
    User user(mainWindow, mode != u"no-session"_s, mode == u"run"_s);
    mainWindow->show();
    app.exec();
    mark(u"loop-ended"_s);
    lifetime.end();
}
