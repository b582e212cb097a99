#pragma once

#include <QWidget>

// The black shade that dims the main window behind the middle advert. It takes no input.
class TGolgelendirme : public QWidget
{
    Q_OBJECT

public:
    explicit TGolgelendirme(QWidget* parent = nullptr);

    // 0 is fully transparent, 255 opaque.
    void SetWindowOpacity(quint8 Value);

    // Whether the window system can draw a window translucent now: on Windows and macOS always; on
    // X11 only while a compositing manager runs (without one the shade would be drawn opaque black
    // and hide the program); not on the other platforms, which set no window opacity.
    static bool canBeTranslucent();
};
