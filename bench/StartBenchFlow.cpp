// StartBenchFlow: the browser engine alone doing the login flow, for StartBench to measure Kandil's
// start against. Two views: the first shows the portal's start page and runs openLoginPopup() once
// it has loaded; the window the portal opens goes into the second view, which comes to the front,
// and its login form is filled. The moment the form is filled goes, in milliseconds since the epoch,
// into the file that KANDIL_LOGIN_FILLED_FILE names. Started by StartBench, never on its own:
//
//     StartBenchFlow START_PAGE_ADDRESS USER PASSWORD PIN

#include "StartBenchEngine.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStackedWidget>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace {

// A page whose new windows open in the page given.
class OpenerPage : public QWebEnginePage
{
public:
    OpenerPage(QWebEngineProfile* profile, QWebEnginePage* target, QObject* parent)
        : QWebEnginePage(profile, parent), m_target(target)
    {
    }
    std::function<void()> windowOpened;

protected:
    QWebEnginePage* createWindow(WebWindowType) override
    {
        if (windowOpened)
            windowOpened();
        return m_target;
    }

private:
    QWebEnginePage* m_target;
};

QString literal(const QString& text)
{
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

void noteFilled()
{
    QFile file(qEnvironmentVariable("KANDIL_LOGIN_FILLED_FILE"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QByteArray::number(QDateTime::currentMSecsSinceEpoch()));
}

} // namespace

int main(int argc, char* argv[])
{
    StartBenchEngine::prepare();
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 5)
        return 2;
    const QString user = arguments.at(2), password = arguments.at(3), pin = arguments.at(4);

    QWebEngineProfile profile;
    QStackedWidget window;
    auto* startView = new QWebEngineView(&window);
    auto* loginView = new QWebEngineView(&window);
    auto* loginPage = new QWebEnginePage(&profile, loginView);
    auto* startPage = new OpenerPage(&profile, loginPage, startView);
    StartBenchEngine::trustLoopback(startPage);
    StartBenchEngine::trustLoopback(loginPage);
    startView->setPage(startPage);
    loginView->setPage(loginPage);
    window.addWidget(startView);
    window.addWidget(loginView);
    window.resize(1042, 772);
    window.show();

    startPage->windowOpened = [&] { window.setCurrentWidget(loginView); };
    QObject::connect(startPage, &QWebEnginePage::loadFinished, startPage, [startPage](bool ok) {
        if (ok && startPage->url().path() == QLatin1String("/index.html"))
            startPage->runJavaScript(QStringLiteral("openLoginPopup()"));
    });
    QObject::connect(loginPage, &QWebEnginePage::loadFinished, loginPage, [&](bool ok) {
        if (!ok || loginPage->url().path() != QLatin1String("/giris.html"))
            return;
        const QString fill = QStringLiteral("document.getElementById('username').value = %1;"
                                            "document.getElementById('password2').value = %2;"
                                            "document.getElementById('password1').value = %3;")
                                 .arg(literal(user), literal(password), literal(pin));
        loginPage->runJavaScript(fill, QWebEngineScript::ApplicationWorld, [](const QVariant&) { noteFilled(); });
    });
    startView->load(QUrl(arguments.at(1)));
    const int code = app.exec();
    delete startPage; // the pages before their profile
    delete loginPage;
    return code;
}
