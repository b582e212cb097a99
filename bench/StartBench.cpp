// StartBench: how fast Kandil puts the login form in front of the user, and what it holds in memory
// once started, against the browser engine alone. Each round starts, on the demo portal (HTTPS on
// loopback, in this process, the maker's service beside it):
//
//   bare        StartBenchBare: one view showing the start page
//   flow        StartBenchFlow: start page, openLoginPopup(), the login form filled, in two views
//   kandil      the built Kandil with "webcontrols.off" (no maker's service)
//   kandil+ads  the built Kandil with the service answering with all its adverts
//
// and measures from the program's start: the start page's request reaching the portal, the login
// form filled (flow and Kandil; Kandil reports it through its test hook, so the build needs the
// tests), and the memory of the idle program, the proportional set size (PSS) summed over the
// process and all its descendants once it has settled. It prints min/median/max of each over the
// rounds and the ratios of the medians against the aims:
//
//   start page requested  kandil and kandil+ads  <= 1.2 x bare
//   login form filled     kandil and kandil+ads  <= 1.3 x flow
//   idle PSS              kandil <= 1.15 x bare, kandil+ads <= 1.4 x bare
//
//     StartBench [ROUNDS]      (5 by default; the programs alternate within each round)
//
// Every figure depends on the machine and on what else runs on it: the load average is printed
// before and after. Run under a display (xvfb-run) as users do, or with QT_QPA_PLATFORM=offscreen,
// and, as root, with QTWEBENGINE_DISABLE_SANDBOX=1. Under a display the engine-only programs draw
// their pages through OpenGL (under Xvfb, Mesa's software OpenGL), as the engine does by default,
// while Kandil draws them in software; offscreen has no OpenGL, so there all four draw alike and
// the ratios show Kandil's own cost.

#include "AnsiCodePage.h"
#include "AyarlarTable.h"
#include "DemoPortal.h"
#include "ExDB.h"
#include "InstallSettings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// How long a started program is given to settle (its adverts loaded) before its memory is read.
constexpr int kSettleMs = 5000;
constexpr int kGiveUpMs = 60000;

struct Figures
{
    QList<double> startPageMs;
    QList<double> formFilledMs;
    QList<double> idleMiB;
    QList<double> processes;
    // The idle PSS of the program's own process and of the engine's processes beside it (renderers,
    // zygotes, GPU and utility processes).
    QMap<QString, QList<double>> idleMiBByKind;
};

struct Program
{
    QString name;
    QString executable;
    QStringList arguments;
    QString workingFolder;
    bool fillsForm = false;
};

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

QString loadAverage()
{
    QFile file(u"/proc/loadavg"_s);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().trimmed()) : u"?"_s;
}

// The process and all its descendants, from the parent numbers in /proc/*/stat.
QList<qint64> processTree(qint64 root)
{
    QMultiMap<qint64, qint64> children;
    for (const QString& entry : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile stat(u"/proc/"_s + entry + u"/stat"_s);
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // The command name in brackets may hold blanks: the fields count from its closing bracket.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            children.insert(fields.at(1).toLongLong(), pid);
    }
    QList<qint64> tree{root};
    for (qsizetype i = 0; i < tree.size(); ++i)
        tree += children.values(tree.at(i));
    return tree;
}

qint64 pssKilobytes(qint64 pid)
{
    QFile rollup(u"/proc/%1/smaps_rollup"_s.arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : rollup.readAll().split('\n')) {
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

void endTree(QProcess& process)
{
    const qint64 pid = process.processId();
    for (const qint64 member : processTree(pid))
        ::kill(pid_t(member), SIGKILL);
    process.waitForFinished(10000);
}

// Polls until the condition holds or the time is up; the portal serves from threads of its own.
bool pollUntil(const std::function<bool()>& condition, qint64 deadline)
{
    while (!condition()) {
        if (nowMs() > deadline)
            return false;
        QThread::msleep(5);
    }
    return true;
}

bool runOnce(const Program& program, DemoPortal& portal, const QString& filledFile, Figures& figures)
{
    portal.server().clearReceivedRequests();
    QFile::remove(filledFile);
    QProcess process;
    process.setProgram(program.executable);
    process.setArguments(program.arguments);
    process.setWorkingDirectory(program.workingFolder);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"KANDIL_LOGIN_FILLED_FILE"_s, filledFile);
    // Kandil reads its Kandil.ini beside it, not one the environment names.
    environment.remove(u"KANDIL_CONFIG"_s);
    process.setProcessEnvironment(environment);

    const qint64 started = nowMs();
    process.start();
    if (!process.waitForStarted(10000)) {
        std::printf("  %s: did not start\n", qPrintable(program.name));
        return false;
    }
    const qint64 deadline = started + kGiveUpMs;
    std::optional<qint64> startPage;
    const bool requested = pollUntil(
        [&] {
            for (const ReceivedRequest& request : portal.server().receivedRequests(u"/index.html"_s)) {
                startPage = request.receivedAtMs;
                return true;
            }
            return false;
        },
        deadline);
    // The moment the form was filled, once the program has written it whole.
    qint64 formFilled = 0;
    const bool filled = !program.fillsForm || pollUntil(
                                                  [&] {
                                                      QFile file(filledFile);
                                                      if (file.open(QIODevice::ReadOnly))
                                                          formFilled = file.readAll().toLongLong();
                                                      return formFilled > 0;
                                                  },
                                                  deadline);
    if (!requested || !filled) {
        std::printf("  %s: %s\n", qPrintable(program.name),
                    requested ? "the login form was not filled" : "the start page was not requested");
        endTree(process);
        return false;
    }
    figures.startPageMs << double(*startPage - started);
    if (program.fillsForm)
        figures.formFilledMs << double(formFilled - started);
    QThread::msleep(kSettleMs);
    const QList<qint64> tree = processTree(process.processId());
    qint64 kilobytes = 0;
    QMap<QString, qint64> kilobytesByKind;
    for (const qint64 member : tree) {
        const qint64 pss = pssKilobytes(member);
        kilobytes += pss;
        kilobytesByKind[member == process.processId() ? u"program"_s : u"engine"_s] += pss;
    }
    figures.idleMiB << double(kilobytes) / 1024.0;
    for (auto kind = kilobytesByKind.cbegin(); kind != kilobytesByKind.cend(); ++kind)
        figures.idleMiBByKind[kind.key()] << double(kind.value()) / 1024.0;
    figures.processes << double(tree.size());
    endTree(process);
    return true;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 ? values.at(middle) : (values.at(middle - 1) + values.at(middle)) / 2.0;
}

void printRow(const char* what, const QString& name, const QList<double>& values, const char* unit)
{
    if (values.isEmpty())
        return;
    std::printf("  %-22s %-11s min %8.1f  median %8.1f  max %8.1f %s\n", what, qPrintable(name),
                *std::min_element(values.begin(), values.end()), median(values),
                *std::max_element(values.begin(), values.end()), unit);
}

void printRatio(const char* what, const QString& name, const QList<double>& values, const QString& against,
                const QList<double>& base, double aim)
{
    if (values.isEmpty() || base.isEmpty())
        return;
    const double ratio = median(values) / median(base);
    std::printf("  %-22s %-11s / %-5s %5.2f  (aim <= %.2f: %s)\n", what, qPrintable(name), qPrintable(against), ratio,
                aim, ratio <= aim ? "met" : "not met");
}

// Kandil in a folder of its own, with its fonts, its installation settings and the demo account's
// credentials in its settings file; a working folder with "webcontrols.off" and one without.
bool prepareKandil(const QDir& folder, DemoPortal& portal)
{
    const QString built = QStringLiteral(KANDIL_EXECUTABLE);
    const QDir program(folder.filePath(u"program"_s));
    if (!QDir().mkpath(program.filePath(u"fonts"_s)) || !QDir().mkpath(folder.filePath(u"ads"_s)) ||
        !QDir().mkpath(folder.filePath(u"off"_s)))
        return false;
    if (!QFile::copy(built, program.filePath(u"Kandil"_s)))
        return false;
    const QDir fonts(QFileInfo(built).dir().filePath(u"fonts"_s));
    for (const QString& font : fonts.entryList(QDir::Files))
        QFile::copy(fonts.filePath(font), program.filePath(u"fonts/"_s + font));
    QFile marker(folder.filePath(u"off/webcontrols.off"_s));
    if (!marker.open(QIODevice::WriteOnly))
        return false;

    QSettings ini(program.filePath(u"Kandil.ini"_s), QSettings::IniFormat);
    ini.setValue(u"Portal/Host"_s, portal.host());
    ini.setValue(u"Service/Host"_s, portal.service().host());
    ini.setValue(u"Tls/ExtraCaFile"_s, folder.filePath(u"ca.pem"_s));
    ini.sync();
    if (!portal.writeCaPem(folder.filePath(u"ca.pem"_s)))
        return false;
    TExDB db(program.filePath(u"Kandil.exdb"_s), AnsiCodePage::fromUnicode(InstallSettings().storeKey), true, false);
    const AyarlarTable stored(db);
    stored.Write(AyarlarTable::KullaniciKodu, portal.options().userCode);
    stored.Write(AyarlarTable::Parola, portal.options().password);
    stored.Write(AyarlarTable::Sifre, portal.options().pin);
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 5;

    DemoPortal portal(DemoPortalOptions::demoAccount());
    QTemporaryDir folder;
    if (!folder.isValid() || !portal.start() || !portal.service().start()) {
        std::printf("the demo portal did not start\n");
        return 1;
    }
    portal.service().setAnswer(DemoService::sampleAnswer(portal.service().origin()));
    const QDir dir(folder.path());
    if (!prepareKandil(dir, portal)) {
        std::printf("could not set up Kandil's folder\n");
        return 1;
    }
    const QString startPage = portal.origin() + u"/index.html"_s;
    const QString kandil = dir.filePath(u"program/Kandil"_s);
    const QString filledFile = dir.filePath(u"filled"_s);
    const DemoPortalOptions& account = portal.options();
    const QList<Program> programs{
        {u"bare"_s, QStringLiteral(START_BENCH_BARE), {startPage}, dir.path(), false},
        {u"flow"_s,
         QStringLiteral(START_BENCH_FLOW),
         {startPage, account.userCode, account.password, account.pin},
         dir.path(),
         true},
        {u"kandil"_s, kandil, {}, dir.filePath(u"off"_s), true},
        {u"kandil+ads"_s, kandil, {}, dir.filePath(u"ads"_s), true},
    };

    std::printf("StartBench: %d rounds of %lld programs on the demo portal %s\n", rounds,
                static_cast<long long>(programs.size()), qPrintable(portal.host()));
    std::printf("load average before: %s\n", qPrintable(loadAverage()));
    QMap<QString, Figures> figures;
    for (int round = 1; round <= rounds; ++round) {
        std::printf("round %d\n", round);
        for (const Program& program : programs) {
            runOnce(program, portal, filledFile, figures[program.name]);
            std::fflush(stdout);
        }
    }
    std::printf("load average after: %s\n\n", qPrintable(loadAverage()));

    std::printf("From the program's start (ms), and idle memory (PSS of all its processes, MiB):\n");
    for (const Program& program : programs) {
        const Figures& f = figures[program.name];
        printRow("start page requested", program.name, f.startPageMs, "ms");
        printRow("login form filled", program.name, f.formFilledMs, "ms");
        printRow("idle PSS", program.name, f.idleMiB, "MiB");
        printRow("processes", program.name, f.processes, "");
        for (auto kind = f.idleMiBByKind.cbegin(); kind != f.idleMiBByKind.cend(); ++kind)
            printRow(qPrintable(u"  PSS "_s + kind.key()), program.name, kind.value(), "MiB");
    }
    std::printf("\nRatios of the medians:\n");
    const Figures& bare = figures[u"bare"_s];
    const Figures& flow = figures[u"flow"_s];
    for (const QString& name : {u"kandil"_s, u"kandil+ads"_s}) {
        const Figures& f = figures[name];
        printRatio("start page requested", name, f.startPageMs, u"bare"_s, bare.startPageMs, 1.2);
        printRatio("login form filled", name, f.formFilledMs, u"flow"_s, flow.formFilledMs, 1.3);
        printRatio("idle PSS", name, f.idleMiB, u"bare"_s, bare.idleMiB, name == u"kandil"_s ? 1.15 : 1.4);
    }
    return 0;
}
