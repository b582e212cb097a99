#include "KeyboardNavigation.h"

#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QWheelEvent>
#include <optional>

namespace {

bool canTakeTabFocus(const QWidget* widget)
{
    return widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus);
}

// A browser view takes the focus through its page's widget, its focus proxy.
bool paneTakesFocus(const QWidget* pane)
{
    return canTakeTabFocus(pane->focusProxy() ? pane->focusProxy() : pane);
}

// Gives the pane the focus; false when it can take none.
bool focusPane(QWidget* pane)
{
    if (!pane->isVisible() || !pane->isEnabled())
        return false;
    if (paneTakesFocus(pane)) {
        pane->setFocus(Qt::TabFocusReason);
        return true;
    }
    // A container: its first control in the Tab order.
    for (QWidget* widget = pane->nextInFocusChain(); widget && widget != pane; widget = widget->nextInFocusChain()) {
        if (pane->isAncestorOf(widget) && canTakeTabFocus(widget)) {
            widget->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return false;
}

// The key moves along the tab bar: forward, backward, or not at all.
std::optional<bool> tabBarStep(const QKeyEvent* key)
{
    if (key->modifiers() & ~Qt::KeypadModifier)
        return std::nullopt;
    switch (key->key()) {
    case Qt::Key_Right:
    case Qt::Key_Down:
        return true;
    case Qt::Key_Left:
    case Qt::Key_Up:
        return false;
    default:
        return std::nullopt;
    }
}

// Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PgDown and Ctrl+PgUp, as the pages of a tab widget take them.
std::optional<bool> pageStep(const QKeyEvent* key)
{
    if (!(key->modifiers() & Qt::ControlModifier))
        return std::nullopt;
    const bool shift = key->modifiers() & Qt::ShiftModifier;
    switch (key->key()) {
    case Qt::Key_Tab:
        return !shift;
    case Qt::Key_Backtab:
        return false;
    case Qt::Key_PageDown:
        return true;
    case Qt::Key_PageUp:
        return false;
    default:
        return std::nullopt;
    }
}

} // namespace

KeyboardNavigation::KeyboardNavigation(QTabWidget* pages) : QObject(pages), m_pages(pages)
{
    pages->installEventFilter(this);
    pages->tabBar()->installEventFilter(this);
    QWidget* window = pages->window();
    // Window-wide, so that the keys reach Kandil from inside the portal's page too.
    connect(new QShortcut(QKeySequence(Qt::Key_F6), window), &QShortcut::activated, this,
            [this] { focusNextPane(true); });
    connect(new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6), window), &QShortcut::activated, this,
            [this] { focusNextPane(false); });
}

void KeyboardNavigation::setPanes(QWidget* page, const QList<QWidget*>& panes)
{
    QList<QPointer<QWidget>>& kept = m_panes[page];
    kept.clear();
    for (QWidget* pane : panes)
        kept << pane;
}

bool KeyboardNavigation::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool onTabBar = watched == m_pages->tabBar();
        if (const std::optional<bool> step = onTabBar ? tabBarStep(key) : pageStep(key)) {
            showNextPage(*step, !onTabBar);
            return true;
        }
    } else if (event->type() == QEvent::Wheel && watched == m_pages->tabBar()) {
        const QPoint delta = static_cast<QWheelEvent*>(event)->angleDelta();
        const int steps = delta.y() ? delta.y() : delta.x();
        if (steps)
            showNextPage(steps < 0, false);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void KeyboardNavigation::showNextPage(bool forward, bool roundTheEnd)
{
    const int count = m_pages->count();
    const int step = forward ? 1 : -1;
    int index = m_pages->currentIndex();
    for (int tried = 1; tried < count; ++tried) {
        index += step;
        if (!roundTheEnd && (index < 0 || index >= count))
            break;
        index = (index + count) % count;
        if (m_pages->isTabVisible(index) && m_pages->isTabEnabled(index)) {
            m_pages->setCurrentIndex(index);
            break;
        }
    }
    // The control that had the focus may have gone with its page.
    if (!QApplication::focusWidget() || !QApplication::focusWidget()->isVisible())
        m_pages->tabBar()->setFocus(Qt::TabFocusReason);
}

QList<QWidget*> KeyboardNavigation::panesOfCurrentPage() const
{
    QWidget* page = m_pages->currentWidget();
    QList<QWidget*> panes;
    for (const QPointer<QWidget>& pane : m_panes.value(page))
        if (pane)
            panes << pane;
    if (panes.isEmpty())
        panes = {page, m_pages->tabBar()};
    return panes;
}

void KeyboardNavigation::focusNextPane(bool forward)
{
    const QList<QWidget*> panes = panesOfCurrentPage();
    const int count = int(panes.size());
    const QWidget* focus = QApplication::focusWidget();
    int current = -1;
    for (int i = 0; i < count && current < 0; ++i) {
        if (focus && (panes.at(i) == focus || panes.at(i)->isAncestorOf(focus)))
            current = i;
    }
    // From outside every pane, F6 goes to the first one (Shift+F6 to the last).
    if (current < 0)
        current = forward ? -1 : count;
    const int step = forward ? 1 : -1;
    for (int tried = 0, i = current; tried < count; ++tried) {
        i = (i + step + count) % count;
        if (i != current && focusPane(panes.at(i)))
            return;
    }
}
