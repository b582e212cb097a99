/*
 * Filters the parent's resize events and works out the child's width anew after each, leaving the
 * child's position and height alone.
 */
#include "RightEdgeAnchor.h"

#include <QEvent>
#include <QWidget>

RightEdgeAnchor::RightEdgeAnchor(QWidget* child, int rightGap) : QObject(child), m_child(child), m_rightGap(rightGap)
{
    child->parentWidget()->installEventFilter(this);
}

bool RightEdgeAnchor::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::Resize)
        follow();
    return false;
}

void RightEdgeAnchor::follow()
{
    // With a parent 1000 wide, a child at x 200 and a gap of 6, the width becomes 794; a narrow
    // parent leaves the minimum width.
    const int width = m_child->parentWidget()->width() - m_child->x() - m_rightGap;
    m_child->resize(qMax(width, m_child->minimumWidth()), m_child->height());
}
