/*
 * Draws a ring of sectors whose bright one moves on with a timer. Each tick advances the frame and
 * asks for a repaint, and paintEvent derives every sector's opacity from that frame. The running
 * timer is itself the animation state.
 */
#include "ActivityIndicator.h"

#include <QPainter>
#include <QPainterPath>

ActivityIndicator::ActivityIndicator(QWidget* parent) : QWidget(parent)
{
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_frame = (m_frame + 1) % SectorCount;
        update();
    });
    resize(sizeHint());
}

void ActivityIndicator::startAnimation()
{
    m_timer.start();
}

void ActivityIndicator::stopAnimation()
{
    m_timer.stop();
}

void ActivityIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    const QRectF outer((width() - side) / 2 + 1, (height() - side) / 2 + 1, side - 2, side - 2);
    const QRectF inner = outer.adjusted(side * 0.22, side * 0.22, -side * 0.22, -side * 0.22);
    // With eight sectors a step is 45 degrees, of which 8 stay empty and 37 are drawn.
    constexpr qreal sweep = 360.0 / SectorCount;
    constexpr qreal gap = 8.0;
    for (int sector = 0; sector < SectorCount; ++sector) {
        // The lit sector runs clockwise; the ones behind it fade out.
        const int age = (m_frame - sector + SectorCount) % SectorCount;
        QColor colour = palette().color(QPalette::WindowText);
        // Age 0 is opaque and age 7 has about 0.26; a stopped ring is an even 0.25.
        colour.setAlphaF(isAnimating() ? 1.0 - age * (0.85 / SectorCount) : 0.25);
        // Qt counts angles anticlockwise from three o'clock, so 90 is the top and negative sweeps
        // run clockwise. Sector 0 goes from 86 to 49 degrees.
        const qreal start = 90.0 - sector * sweep - gap / 2;
        QPainterPath path;
        path.arcMoveTo(outer, start);
        path.arcTo(outer, start, -(sweep - gap));
        // The inner arc runs back the other way, so closing the path yields a ring segment.
        path.arcTo(inner, start - (sweep - gap), sweep - gap);
        path.closeSubpath();
        painter.fillPath(path, colour);
    }
}
