#pragma once

#include <QTimer>
#include <QWidget>

// A small spinner: a ring of sectors of which one is dark and the ones behind it fade, moving on
// one sector a frame.
class ActivityIndicator : public QWidget
{
    Q_OBJECT

public:
    explicit ActivityIndicator(QWidget* parent = nullptr);

    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return m_timer.isActive(); }
    int frame() const { return m_frame; }

    void setFrameDelay(int milliseconds) { m_timer.setInterval(milliseconds); }
    int frameDelay() const { return m_timer.interval(); }

    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int SectorCount = 8;

    QTimer m_timer;
    int m_frame = 0;
};
