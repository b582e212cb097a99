#include "TGolgelendirme.h"

#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

using namespace Qt::StringLiterals;

// Whether the shade can be translucent, asked of a real X server (Xvfb, which composites nothing) on
// the xcb platform: no compositing manager, no shade; once a window owns the compositing manager's
// selection of the screen, as a running compositor does, the shade may dim the main window.
class tst_ShadeTranslucency : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void withoutACompositingManagerTheShadeIsLeftOut();
    void aCompositingManagerLetsTheShadeDimWhileItRuns();

private:
    // Makes a window of ours own "_NET_WM_CM_S0", or gives the selection up.
    void ownCompositingSelection(bool own);

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = XCB_WINDOW_NONE;
};

void tst_ShadeTranslucency::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    QVERIFY(x11);
    m_connection = x11->connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    m_window = xcb_generate_id(m_connection);
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_flush(m_connection);
}

void tst_ShadeTranslucency::ownCompositingSelection(bool own)
{
    const QByteArray name = "_NET_WM_CM_S0";
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, name.size(), name.constData()), nullptr),
        &std::free);
    QVERIFY(atom);
    xcb_set_selection_owner(m_connection, own ? m_window : xcb_window_t(XCB_WINDOW_NONE), atom->atom, XCB_CURRENT_TIME);
    xcb_flush(m_connection);
}

void tst_ShadeTranslucency::withoutACompositingManagerTheShadeIsLeftOut()
{
    QVERIFY(!TGolgelendirme::canBeTranslucent());
}

void tst_ShadeTranslucency::aCompositingManagerLetsTheShadeDimWhileItRuns()
{
    ownCompositingSelection(true);
    const bool whileItRuns = TGolgelendirme::canBeTranslucent();
    ownCompositingSelection(false);
    QVERIFY(whileItRuns);
    QVERIFY(!TGolgelendirme::canBeTranslucent());
}

// The test runs on an X server of its own: Xvfb on a free display, which it names on its output.
int main(int argc, char* argv[])
{
    const QString xvfb = QStandardPaths::findExecutable(u"Xvfb"_s);
    if (xvfb.isEmpty()) {
        qWarning("Xvfb is missing (scripts/install-deps installs it): the X11 check could not run");
        return 1;
    }
    QProcess server;
    server.start(xvfb, {u"-displayfd"_s, u"1"_s, u"-nolisten"_s, u"tcp"_s, u"-screen"_s, u"0"_s, u"640x480x24"_s});
    QByteArray display;
    while (!display.endsWith('\n') && server.waitForReadyRead(-1))
        display += server.readAllStandardOutput();
    if (display.trimmed().isEmpty()) {
        qWarning("Xvfb did not start");
        return 1;
    }
    qputenv("DISPLAY", ':' + display.trimmed());
    qputenv("QT_QPA_PLATFORM", "xcb");
    int result = 0;
    {
        QApplication app(argc, argv);
        tst_ShadeTranslucency test;
        result = QTest::qExec(&test, argc, argv);
    }
    server.terminate();
    server.waitForFinished(-1);
    return result;
}

#include "tst_shadetranslucency.moc"
