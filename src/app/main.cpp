#include "DataFolder.h"
#include "ExLib.h"
#include "FormLook.h"
#include "InstallSettings.h"
#include "MainWindows.h"
#include "MessageBoxes.h"
#include "Pacing.h"
#include "ProcessHelpers.h"
#include "ProcessLifetime.h"
#include "QtTurkish.h"
#include "TGuncelle.h"
#include "TMain.h"

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QQuickWindow>

#ifdef KANDIL_TEST_HOOKS
#include "StartupProbe.h"
#endif

namespace {

// Qt's own buttons and dialogs ("Evet", "Hayır", the file dialogs) speak Turkish.
void installTurkishTranslations(QApplication& app)
{
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    auto* translator = new QtTurkish(&app);
    if (translator->loadFrom())
        QCoreApplication::installTranslator(translator);
}

// The pauses of this run: always the program's own, except that a child process of the process-level
// tests may be asked for the brief ones.
Pacing programPacing()
{
#ifdef KANDIL_TEST_HOOKS
    if (qEnvironmentVariable("KANDIL_TEST_PACING") == QLatin1String("brief"))
        return briefPacing();
#endif
    return {};
}

// The maker's pages (the advert windows, the session-rescue advert, the contact page) share one
// renderer instead of taking one each. The engine never puts pages of different profiles into one
// renderer, so the portal's pages, which have a profile of their own, stay apart from them.
void limitRenderers()
{
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--renderer-process-limit"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + " --renderer-process-limit=2");
}

bool argumentIs(const QStringList& arguments, const char* value)
{
    return arguments.size() > 1 && arguments.at(1).compare(QLatin1String(value), Qt::CaseInsensitive) == 0;
}

[[noreturn]] void runUpdaterMode(QApplication& app, const QStringList& arguments, UserMessages& messages,
                                 const Pacing& pacing, ProcessLifetime& lifetime)
{
    auto* updater = new TGuncelle(arguments, messages, pacing, lifetime);
    lifetime.registerForTeardown(updater);
    updater->show();
#ifdef KANDIL_TEST_HOOKS
    StartupProbe::attach(updater, [updater] {
        return QStringList{QStringLiteral("mode=update"), QStringLiteral("caption=") + updater->windowTitle()};
    });
#endif
    app.exec();
    lifetime.end();
}

// The file an update left behind; whether it could be deleted does not matter.
void deleteLeftoverFile(const QStringList& arguments, const Pacing& pacing)
{
    WaitWithMessages(pacing.leftoverDelete);
    const QString path = Base64DecodeText(arguments.value(2));
    if (!path.isEmpty())
        QFile::remove(path);
}

#ifdef KANDIL_TEST_HOOKS
QStringList describe(TMain* window)
{
    const AppState& state = window->State();
    QStringList visibleTabs;
    for (int index = 0; index < window->PageControl->count(); ++index)
        if (window->PageControl->isTabVisible(index))
            visibleTabs << window->PageControl->tabText(index);
    const auto flag = [](bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); };
    return {
        QStringLiteral("mode=normal"),
        QStringLiteral("caption=") + window->windowTitle(),
        QStringLiteral("DebugMode=") + flag(state.DebugMode),
        QStringLiteral("WebControlsOn=") + flag(state.WebControlsOn),
        QStringLiteral("RemoteSettingsStarted=") + flag(state.RemoteSettingsStarted),
        QStringLiteral("tabs=") + visibleTabs.join(u'|'),
        QStringLiteral("activeTab=") + window->PageControl->tabText(window->PageControl->currentIndex()),
        QStringLiteral("storage=") + window->Edit_DepolamaKonumu->text(),
        QStringLiteral("url=") + window->WebBrowser->url().toString(),
        QStringLiteral("yesButton=") + QCoreApplication::translate("QPlatformTheme", "&Yes"),
        QStringLiteral("styled=") + flag(!qApp->styleSheet().isEmpty()),
    };
}
#endif

[[noreturn]] void runNormalMode(QApplication& app, UserMessages& messages, const Pacing& pacing,
                                ProcessLifetime& lifetime)
{
    TMain* mainWindow = CreateMainWindows(InstallSettings::load(), DataFolder::decide(), messages, lifetime, pacing);
    mainWindow->show();
#ifdef KANDIL_TEST_HOOKS
    StartupProbe::attach(mainWindow, [mainWindow] { return describe(mainWindow); });
    StartupProbe::noteLoginFormFilled(mainWindow->Portal());
#endif
    app.exec();
    lifetime.end();
}

} // namespace

int main(int argc, char* argv[])
{
    // The pages are drawn in software. They are forms and lists; drawn through OpenGL, every window
    // holding a page (the main window and each advert window) would make a context of its own and
    // compile its shaders into it, which under Mesa's software OpenGL costs each about ten
    // megabytes and the start about half a second.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // The browser engine shares its drawing context with the windows.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Under GLib's event loop the engine holds back a portal script that opens its sized pop-up
    // window while Kandil waits for the script; Qt's own dispatcher lets it through.
    qputenv("QT_NO_GLIB", "1");
    limitRenderers();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kandil"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/kandil/images/kandil.svg")));
    QApplication::setEffectEnabled(Qt::UI_AnimateMenu);
    installTurkishTranslations(app);
    // The process ends inside the run modes, so these outlive every window.
    MessageBoxes messages;
    FormLook::apply(app, messages);
    ProcessLifetime lifetime;

    const Pacing pacing = programPacing();
    const QStringList arguments = QCoreApplication::arguments();
    if (argumentIs(arguments, "-update"))
        runUpdaterMode(app, arguments, messages, pacing, lifetime);
    if (argumentIs(arguments, "-delete"))
        deleteLeftoverFile(arguments, pacing);
    runNormalMode(app, messages, pacing, lifetime);
}
