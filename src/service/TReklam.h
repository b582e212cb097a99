#pragma once

#include <QTimer>
#include <QWidget>

class AdvertPage;
class QPushButton;
class QWebEngineProfile;
class QWebEngineView;
class TGolgelendirme;

// An advert window: a borderless browser on an advert page next to or over the main window. The
// closable (middle) one blocks the main window and offers "KAPAT" after a countdown. Links followed
// inside the advert open in the user's default browser while the advert keeps its own page.
class TReklam : public QWidget
{
    Q_OBJECT

public:
    // What an address change inside an advert browser leads to.
    enum class AddressAction
    {
        Keep,
        Reload,
        ReloadAndOpen
    };
    // The advert's own address and "about:blank" are kept (letter case ignored); any other address
    // brings the advert back, and is handed to the default browser only when it is http(s).
    static AddressAction addressAction(const QString& newAddress, const QString& advertAddress);
    // Carries out the rule on a browser: stops it, reloads the advert and opens http(s) links outside.
    static void applyAddressRule(QWebEngineView* browser, const QUrl& newAddress, const QString& advertAddress);

    // mainWindow owns the advert and is disabled while a closable advert shows; shade may be null.
    TReklam(QWidget* mainWindow, QWebEngineProfile* profile, TGolgelendirme* shade);

    QString AdvertURL;
    bool AdvertCloseAble = false;
    int AdvertTime = 0;

    QWebEngineView* Chromium = nullptr;
    QPushButton* Button_CloseWindow = nullptr;
    QTimer Timer_CloseController;

    // Seconds left before "KAPAT" may be pressed.
    int closeCountdown() const { return m_closeCountdown; }

    void Timer_CloseControllerTimer();
    void Button_CloseWindowClick();
    void ChromiumAddressChange(const QUrl& url);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormShow();
    void placeCloseButton();

    QWidget* m_mainWindow = nullptr;
    TGolgelendirme* m_shade = nullptr;
    int m_closeCountdown = 0;
};
