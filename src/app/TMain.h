#pragma once

#include "AppError.h"
#include "AppState.h"
#include "InstallSettings.h"
#include "MessageBoxes.h"
#include "TBilgilendirme.h"
#include "ui_TMain.h"

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class MakerService;
class QFileDialog;
class QMenu;
class QToolButton;

// The main window. Its controls carry the names the rest of Kandil knows them by; the handlers are
// thin and hand their work to the subsystems.
class TMain : public QWidget, public Ui::TMain
{
    Q_OBJECT

public:
    explicit TMain(const InstallSettings& settings, QWidget* parent = nullptr);
    ~TMain() override;

    AppState& State() { return m_state; }
    const InstallSettings& Settings() const { return m_settings; }

    // The notice window shown while the portal logout runs at close.
    void SetNoticeWindow(TBilgilendirme* window) { m_noticeWindow = window; }

    // Puts an image of ImageList_WebBrowser on a button for every state, the disabled one included:
    // the secure-state buttons are always disabled and still show their padlock in colour.
    void SetButtonImage(QToolButton* button, int imageIndex);

    // 0 grey left arrow, 1 red left arrow, 2 grey right arrow, 3 red right arrow, 4 grey circular
    // arrow, 5 red circular arrow, 6 open padlock on red, 7 closed padlock on green.
    QList<QIcon> ImageList_WebBrowser;
    // 0 document, 1 check mark, 2 cross.
    QList<QIcon> ImageList_YuklemeIslemleri;
    QTimer Timer_BeyannameController;
    QMenu* PopupMenu_YuklemeIslemleri_BeyannameListesi = nullptr;
    QFileDialog* SaveDialog = nullptr;

    void FormCreate();
    void FormShow();
    void FormResize();
    void FormClose();
    void FormDestroy();
    void WebAyalariUygula();
    // Keeps the shade and the advert windows of the maker's service attached to the main window.
    void AdvertPosUpdate();
    MakerService* Service() const { return m_makerService; }
    void EBeyanname_Logout();
    void Image_YuklemeIslemleri_PaneliAcClick();
    void Image_YuklemeIslemleri_PaneliKapatClick();
    void Button6Click();

    // Runs an event handler's work; an AppError it raises is shown in a message box and the rest of
    // the handler is skipped.
    template <typename Work> static void Guarded(Work&& work)
    {
        try {
            work();
        } catch (const AppError& error) {
            MessageBoxes::showMessage(error.text());
        }
    }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUpImages();
    void setUpListView();
    void setUpPopupMenu();
    void setUpStretching();
    void connectHandlers();

    InstallSettings m_settings;
    AppState m_state;
    QPointer<TBilgilendirme> m_noticeWindow;
    MakerService* m_makerService = nullptr;
};
