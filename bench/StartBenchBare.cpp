// StartBenchBare: the browser engine alone, for StartBench to measure Kandil's start against. One
// view shows the portal's start page, nothing more. Started by StartBench, never on its own:
//
//     StartBenchBare START_PAGE_ADDRESS
//
// It trusts the demo portal's certificate on loopback only, and runs under the same event
// dispatcher and context sharing as Kandil.

#include "StartBenchEngine.h"

#include <QApplication>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

int main(int argc, char* argv[])
{
    StartBenchEngine::prepare();
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2)
        return 2;
    QWebEngineProfile profile;
    QWebEngineView view;
    auto* page = new QWebEnginePage(&profile, &view);
    StartBenchEngine::trustLoopback(page);
    view.setPage(page);
    view.resize(1042, 772);
    view.show();
    view.load(QUrl(arguments.at(1)));
    const int code = app.exec();
    delete page; // before its profile
    return code;
}
