#pragma once

#include <QObject>

class QWidget;

// Keeps a child's right edge at a fixed distance from its parent's right edge, so that a control
// placed at a fixed position stretches with the window.
class RightEdgeAnchor : public QObject
{
public:
    RightEdgeAnchor(QWidget* child, int rightGap);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();

    QWidget* m_child;
    int m_rightGap;
};
