#pragma once

#include "AppError.h"
#include "AppState.h"
#include "CredentialStore.h"
#include "DataFolder.h"
#include "InstallSettings.h"
#include "ListExport.h"
#include "ListMarking.h"
#include "Pacing.h"
#include "PortalControls.h"
#include "RoutedMessages.h"
#include "StorageFolder.h"
#include "TBilgilendirme.h"
#include "UserMessages.h"
#include "ui_TMain.h"

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class CredentialStore;
class DocumentFetcher;
class DocumentPage;
class ListLoader;
class ListLoaderControls;
class ListViewFetchSource;
class MakerService;
class PortalPage;
class PortalBrowsers;
class ProcessLifetime;
class SettingsPage;
class TExDB;
class TGolgelendirme;
class QFileDialog;
class QKeyEvent;
class QLabel;
class QMenu;
class QToolButton;
class QUrl;

// The main window. Its controls carry the names the rest of Kandil knows them by; the handlers are
// thin and hand their work to the subsystems.
class TMain : public QWidget, public Ui::TMain
{
    Q_OBJECT

public:
    // The settings file, the default storage folder and the debug dumps go into the data folder. The
    // window's close, the restart and the long runs' checks for the end go through lifetime.
    TMain(const InstallSettings& settings, const DataFolder& dataFolder, UserMessages& messages,
          ProcessLifetime& lifetime, const Pacing& pacing = {}, QWidget* parent = nullptr);
    ~TMain() override;

    AppState& State() { return m_state; }
    const InstallSettings& Settings() const { return m_settings; }

    // The notice window shown while the portal logout runs at close.
    void SetNoticeWindow(TBilgilendirme* window) { m_noticeWindow = window; }
    // The shade the middle advert of the maker's service darkens the main window with.
    void SetShadeWindow(TGolgelendirme* window);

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
    // The line above the main page saying that the portal cannot be reached now; hidden otherwise.
    QLabel* Label_WebBrowserUyari = nullptr;
    // The file-save dialog of the list export, made when it is first needed: a file dialog watches
    // the file system from a thread of its own and costs the start time and memory.
    QFileDialog* saveDialog();

    void FormCreate();
    void FormShow();
    void FormResize();
    void FormClose();
    void FormDestroy();
    void WebAyalariUygula();
    // Keeps the shade and the advert windows of the maker's service attached to the main window.
    void AdvertPosUpdate();
    MakerService* Service() const { return m_makerService; }
    PortalBrowsers* Portal() const { return m_portalBrowsers; }
    void EBeyanname_Logout();
    void Image_YuklemeIslemleri_PaneliAcClick();
    void Image_YuklemeIslemleri_PaneliKapatClick();
    void Button6Click();

    // The portal pages' own controls: Enter in an address field, the pop-up tab coming to the front,
    // "Oturumu Kurtar".
    void Button_WebBrowserReloadClick();
    void Edit_WebBrowserURLKeyPress();
    void Edit_WebBrowserPopupURLKeyPress();
    void TabSheet_WebBrowserPopupShow();
    void Button_TabOturumKutar_OturumuKurtarClick();

    // The settings page and the session-rescue page's user code, kept in SettingsDb.
    void TabSheet_AyarlarShow();
    void Button_AyarlarKaydetClick();
    void Button_TabOturumKurtar_KaydetClick();
    // What the first complete save of the credentials runs: the lifetime's restart unless a test
    // observes it instead.
    void SetRestartRoutine(std::function<void()> routine) { m_restartApplication = std::move(routine); }
    // Whether the password and PIN are still on their way from the keyring.
    bool CredentialsComing() const;

    // The declaration list: recognising and loading it from the pop-up page, marking, sorting and
    // exporting its rows.
    void Timer_BeyannameControllerTimer();
    void Button_BeyannameTahakkukYukleClick();
    void ndir1Click();
    void ndirme1Click();
    void ndir2Click();
    void ndirme2Click();
    void PanoyaKopyala1Click();
    void ExcelDosyasolarakKaydet1Click();
    void ListView_BeyannameListesiColumnClick(int column);
    void TabSheet_YuklemeIslemleri_TopluIsaretlemeShow();
    void Button_TopluSecme_IsaretleClick();
    void Button_TopluSecme_KaldirClick();

    // The documents: the download page's navigations, the bulk run and the storage folder.
    void WebBrowser2BeforeNavigate2(const QUrl& address, bool* cancel);
    void Button_YuklemeIslemleriDosyalariIndirClick();
    void Button1Click();
    void Button7Click();

    // The pop-up page as the list load and the bulk run see it; a test may put a scripted page in
    // its place.
    DocumentPage& PopupDocument() { return *m_popupDocument; }
    void SetPopupDocument(std::unique_ptr<DocumentPage> page);
    DocumentFetcher& Fetcher() { return *m_fetcher; }
    // How the export and "KLASÖRÜ AÇ" reach the desktop; the defaults unless a test records them.
    // Export hooks without a check for the end of the process get the lifetime's.
    void SetExportHooks(ExportHooks hooks) { m_exportHooks = std::move(hooks); }
    void SetFolderOpener(StorageFolder::Opener opener) { m_folderOpener = std::move(opener); }

    // Runs an event handler's work; an AppError it raises is shown in a message box and the rest of
    // the handler is skipped.
    template <typename Work> void Guarded(Work&& work)
    {
        try {
            work();
        } catch (const AppError& error) {
            m_messages.showMessage(error.text());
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
    void setUpPortalNotice();
    void setUpKeyboard();
    // The list's menu at a point of the list's viewport.
    void popupListMenu(const QPoint& position);
    // Space, Left, Right and Shift+F10 in the list; false for any other key.
    bool listKeyPressed(const QKeyEvent& key);
    void connectHandlers();
    void connectPortalHandlers();
    void connectListHandlers();
    void connectDownloadHandlers();
    // Puts the portal's browser pages, all of one profile, into the three portal views, with the
    // window routing, login and session closing that go with them.
    void AttachPortalPages();
    // When the service's windows may come: after the login form is filled.
    void connectServiceToLogin();
    // The settings page's three credential boxes, and a login form that waited for them.
    void showStoredCredentials();
    // Whether the boxes took the values.
    bool showCredentials(const CredentialStore::Credentials& stored, bool keyringAnswer);
    // The line under "Kaydet", the note beside the boxes, and whether "Kaydet" may be pressed.
    void showCredentialState();
    BulkSelectionControls bulkSelectionControls() const;
    ListLoader listLoader();
    // Whether the process is ending, as the long runs ask it.
    std::function<bool()> terminationCheck() const;
    ExportHooks exportHooks();

    InstallSettings m_settings;
    UserMessages& m_messages;
    ProcessLifetime& m_lifetime;
    // The pop-up page's messages: boxes, except during a bulk run.
    RoutedMessages m_popupMessages{m_messages};
    const Pacing m_pacing;
    DataFolder m_dataFolder;
    AppState m_state;
    QPointer<TBilgilendirme> m_noticeWindow;
    MakerService* m_makerService = nullptr;
    std::unique_ptr<TExDB> m_settingsDb; // SettingsDb
    std::unique_ptr<CredentialStore> m_credentials;
    std::unique_ptr<SettingsPage> m_settingsPage;
    std::function<void()> m_restartApplication;
    bool m_startPageLoaded = false;
    PortalControls m_portalControls{*this};
    PortalBrowsers* m_portalBrowsers = nullptr;
    PortalPage* m_mainPage = nullptr;
    PortalPage* m_popupPage = nullptr;
    PortalPage* m_downloadPage = nullptr;
    std::unique_ptr<DocumentPage> m_popupDocument;
    std::unique_ptr<ListLoaderControls> m_listLoaderControls;
    std::unique_ptr<ListViewFetchSource> m_fetchRows;
    DocumentFetcher* m_fetcher = nullptr;
    ExportHooks m_exportHooks;
    QFileDialog* SaveDialog = nullptr;
    StorageFolder::Opener m_folderOpener;
};
