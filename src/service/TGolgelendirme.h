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
};
