#include "TGolgelendirme.h"

#include <QGuiApplication>

#if QT_CONFIG(xcb)
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>
#endif

namespace {

#if QT_CONFIG(xcb)
// A compositing manager owns the selection "_NET_WM_CM_S<n>" of the screen it composites: the X11
// desktops' common way of telling that one runs.
bool compositingManagerRuns()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    int screen = 0;
    char* host = nullptr;
    int display = 0;
    if (xcb_parse_display(nullptr, &host, &display, &screen))
        std::free(host);
    const QByteArray selection = "_NET_WM_CM_S" + QByteArray::number(screen);
    const auto freed = [](void* reply) { std::free(reply); };
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(freed)> atom(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, /*only_if_exists=*/1, selection.size(), selection.constData()),
            nullptr),
        freed);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(freed)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr), freed);
    return owner && owner->owner != XCB_WINDOW_NONE;
}
#endif

} // namespace

TGolgelendirme::TGolgelendirme(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("TGolgelendirme"));
    // Plain black whatever the application's style sheet says.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("background-color: black; border: none;"));
    setEnabled(false);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(223, 191);
}

void TGolgelendirme::SetWindowOpacity(quint8 Value)
{
    // Qt expects 0.0 to 1.0, so 175 becomes about 0.686.
    setWindowOpacity(Value / 255.0);
}

bool TGolgelendirme::canBeTranslucent()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("windows") || platform == QLatin1String("cocoa"))
        return true;
#if QT_CONFIG(xcb)
    if (platform == QLatin1String("xcb"))
        return compositingManagerRuns();
#endif
    return false;
}
