#pragma once

#include <QWidget>

class ActivityIndicator;
class QLabel;

// The notice window shown on top while Kandil logs out of the portal before it ends.
class TBilgilendirme : public QWidget
{
    Q_OBJECT

public:
    explicit TBilgilendirme(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    ::ActivityIndicator* ActivityIndicator = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
};
