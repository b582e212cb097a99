#include "TMain.h"

#include "AnsiCodePage.h"
#include "AyarlarTable.h"
#include "BulkDownloadRun.h"
#include "CredentialStore.h"
#include "CursorCellDelegate.h"
#include "DesktopOpen.h"
#include "DocumentFetcher.h"
#include "ExDB.h"
#include "ExLib.h"
#include "KeyboardNavigation.h"
#include "KeychainSecretStore.h"
#include "ListLoader.h"
#include "ListLoaderControls.h"
#include "ListSorting.h"
#include "ListViewFetchSource.h"
#include "MakerService.h"
#include "PortalBrowsers.h"
#include "PortalDocumentPage.h"
#include "PortalPage.h"
#include "ProcessHelpers.h"
#include "ProcessLifetime.h"
#include "RightEdgeAnchor.h"
#include "SettingsPage.h"
#include "TimedSecretStore.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QToolButton>
#include <QUrl>
#include <QWebEngineView>

namespace {

// The order is fixed: setUpImages and PortalControls pick pictures by position, with each grey
// image directly before its red one and the open padlock at 6 before the closed one at 7.
const char* const WebBrowserImages[] = {
    ":/kandil/images/back_grey.svg",    ":/kandil/images/back_red.svg",       ":/kandil/images/next_grey.svg",
    ":/kandil/images/next_red.svg",     ":/kandil/images/reload_grey.svg",    ":/kandil/images/reload_red.svg",
    ":/kandil/images/padlock_open.svg", ":/kandil/images/padlock_closed.svg",
};

// The popup menu uses these by position: 0 on the submenus, 1 on the actions that set a mark and 2
// on those that remove it.
const char* const YuklemeIslemleriImages[] = {
    ":/kandil/images/document.svg",
    ":/kandil/images/check.svg",
    ":/kandil/images/cross.svg",
};

// Right-edge distances of the stretching controls in the designed 1042-pixel-wide window.
constexpr int UrlBoxRightGap = 6;
constexpr int PopupUrlBoxRightGap = 13;
constexpr int MemoRightGap = 21;

// One width for each list column, by position. The 0 is a placeholder for NameColumn, which
// stretches and never reads its entry. A column added to the list needs an entry here too, or
// setUpListView reads past the end.
constexpr int ColumnWidths[] = {50, 50, 50, 0, 70, 55, 110, 90, 147};
constexpr int NameColumn = 3;

QIcon iconFrom(const char* path)
{
    return QIcon(QLatin1String(path));
}

} // namespace

TMain::TMain(const InstallSettings& settings, const DataFolder& dataFolder, UserMessages& messages,
             ProcessLifetime& lifetime, const Pacing& pacing, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_settings(settings), m_messages(messages), m_lifetime(lifetime), m_pacing(pacing), m_dataFolder(dataFolder),
      m_restartApplication([&lifetime] { lifetime.restart(); })
{
    setupUi(this);
    QFont face(QStringLiteral("Tahoma"));
    face.setPixelSize(11);
    setFont(face);
    resize(1042, 772);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    Timer_BeyannameController.setObjectName(QStringLiteral("Timer_BeyannameController"));
    Timer_BeyannameController.setInterval(1000);

    setUpImages();
    setUpListView();
    setUpPopupMenu();
    setUpStretching();
    setUpPortalNotice();
    setUpKeyboard();
    AttachPortalPages();
    connectHandlers();
    m_makerService =
        new MakerService({this, Tab_OturumKurtar, Chromium_TabOturumKurtar, TabSheet_Iletisim, Chromium_Iletisim},
                         m_state, m_settings, m_messages, m_lifetime, m_dataFolder.isProgramFolder());
    connectServiceToLogin();
    FormCreate();
}

// Runs before the members and child objects are destroyed, so FormDestroy can still decide the
// order in which views and settings go.
TMain::~TMain()
{
    FormDestroy();
}

// Puts the same pixmap into all four icon modes, so that Qt does not derive a greyed or
// highlighted variant when the button is disabled or hovered. The index must lie within
// ImageList_WebBrowser; at() does not accept one outside it.
void TMain::SetButtonImage(QToolButton* button, int imageIndex)
{
    const QIcon& image = ImageList_WebBrowser.at(imageIndex);
    QIcon icon;
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected})
        icon.addPixmap(image.pixmap(button->iconSize()), mode);
    button->setIcon(icon);
}

// Fills both image lists before any button or menu takes a picture from them. SetButtonImage reads
// ImageList_WebBrowser, so the padlock calls at the end depend on the first loop.
void TMain::setUpImages()
{
    for (const char* path : WebBrowserImages)
        ImageList_WebBrowser.append(iconFrom(path));
    for (const char* path : YuklemeIslemleriImages)
        ImageList_YuklemeIslemleri.append(iconFrom(path));

    // Each navigation button shows its grey image, and its red one while hot or pressed.
    const auto setNavigationImages = [this](QToolButton* button, int normal, int hot) {
        QIcon icon;
        icon.addFile(QLatin1String(WebBrowserImages[normal]), {}, QIcon::Normal);
        icon.addFile(QLatin1String(WebBrowserImages[hot]), {}, QIcon::Active);
        icon.addFile(QLatin1String(WebBrowserImages[hot]), {}, QIcon::Selected);
        button->setIcon(icon);
    };
    setNavigationImages(Button_WebBrowserBack, 0, 1);
    setNavigationImages(Button_WebBrowserNext, 2, 3);
    setNavigationImages(Button_WebBrowserReload, 4, 5);
    setNavigationImages(Button_WebbrowserPopupBack, 0, 1);
    setNavigationImages(Button_WebbrowserPopupNext, 2, 3);
    setNavigationImages(Button_WebbrowserPopupReload, 4, 5);
    // Both padlocks start open; PortalControls::showSecureState changes them later.
    SetButtonImage(Button_WebBrowserSecureState, 6);
    SetButtonImage(Button_WebBrowserPopupSecureState, 6);
}

void TMain::setUpListView()
{
    QHeaderView* header = ListView_BeyannameListesi->header();
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    for (int column = 0; column < ListView_BeyannameListesi->columnCount(); ++column) {
        if (column == NameColumn)
            header->setSectionResizeMode(column, QHeaderView::Stretch);
        else
            ListView_BeyannameListesi->setColumnWidth(column, ColumnWidths[column]);
    }
    // The selection stays as visible as with the focus when the list loses the focus.
    QPalette palette = ListView_BeyannameListesi->palette();
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    ListView_BeyannameListesi->setPalette(palette);
    ListView_BeyannameListesi->setItemDelegate(new CursorCellDelegate(ListView_BeyannameListesi));
}

void TMain::setUpPopupMenu()
{
    PopupMenu_YuklemeIslemleri_BeyannameListesi = new QMenu(this);
    QMenu* menu = PopupMenu_YuklemeIslemleri_BeyannameListesi;
    menu->setObjectName(QStringLiteral("PopupMenu_YuklemeIslemleri_BeyannameListesi"));

    const auto addSubmenu = [&](const char* name, const QString& caption, QAction* first, QAction* second) {
        QMenu* submenu = menu->addMenu(ImageList_YuklemeIslemleri.at(0), caption);
        submenu->setObjectName(QLatin1String(name));
        submenu->menuAction()->setObjectName(QLatin1String(name));
        submenu->addAction(first);
        submenu->addSeparator();
        submenu->addAction(second);
    };
    ndir1->setIcon(ImageList_YuklemeIslemleri.at(1));
    ndirme1->setIcon(ImageList_YuklemeIslemleri.at(2));
    ndir2->setIcon(ImageList_YuklemeIslemleri.at(1));
    ndirme2->setIcon(ImageList_YuklemeIslemleri.at(2));
    addSubmenu("Beyannameleri1", QStringLiteral("Beyanname 'leri"), ndir1, ndirme1);
    menu->addSeparator();
    addSubmenu("Tahakkuklar1", QStringLiteral("Tahakkuk 'ları"), ndir2, ndirme2);
    menu->addSeparator();
    addSubmenu("TumListeyi1", QStringLiteral("Tüm Liste 'yi"), PanoyaKopyala1, ExcelDosyasolarakKaydet1);

    connect(ListView_BeyannameListesi, &QWidget::customContextMenuRequested, this, &TMain::popupListMenu);
}

void TMain::popupListMenu(const QPoint& position)
{
    PopupMenu_YuklemeIslemleri_BeyannameListesi->popup(ListView_BeyannameListesi->viewport()->mapToGlobal(position));
}

void TMain::setUpKeyboard()
{
    auto* keyboard = new KeyboardNavigation(PageControl); // owned by the page control it watches
    QWidget* tabBar = PageControl->tabBar();
    keyboard->setPanes(TabSheet_WebBrowser, {WebBrowser, Edit_WebBrowserURL, tabBar});
    keyboard->setPanes(TabSheet_WebBrowserPopup,
                       {WebBrowserPopup, Button_BeyannameTahakkukYukle, Edit_WebBrowserPopupURL, tabBar});
    keyboard->setPanes(TabSheet_YuklemeIslemleri, {ListView_BeyannameListesi, Panel_YuklemeIslemleri, tabBar});
    // Space, Left, Right and Shift+F10 in the list, as the Menu key already opens its menu.
    ListView_BeyannameListesi->installEventFilter(this);
}

// Each anchor makes itself a child of the control it stretches and is deleted with it, so no
// pointer is kept. The controls must already sit in their final parents, since the anchor watches
// the parent it finds at construction.
void TMain::setUpStretching()
{
    new RightEdgeAnchor(Edit_WebBrowserURL, UrlBoxRightGap);
    new RightEdgeAnchor(Edit_WebBrowserPopupURL, PopupUrlBoxRightGap);
    new RightEdgeAnchor(Memo1, MemoRightGap);
}

// Creates the notice label in code and places it in the tab's box layout directly after the
// toolbar panel: with the panel at position 0 the label goes to 1. If the tab has no box layout,
// the label remains a plain child without a managed place.
void TMain::setUpPortalNotice()
{
    Label_WebBrowserUyari = new QLabel(TabSheet_WebBrowser);
    Label_WebBrowserUyari->setObjectName(QStringLiteral("Label_WebBrowserUyari"));
    Label_WebBrowserUyari->setWordWrap(true);
    Label_WebBrowserUyari->setStyleSheet(
        QStringLiteral("QLabel#Label_WebBrowserUyari { background-color: rgb(255, 243, 205); color: rgb(102, 77, 3); "
                       "border-bottom: 1px solid rgb(230, 200, 120); padding: 6px 8px; font-size: 13px; }"));
    // Stays hidden, and so takes no room in the layout, until PortalControls::showPortalNotice
    // gives it a text.
    Label_WebBrowserUyari->hide();
    // Between the toolbar and the browser.
    if (auto* layout = qobject_cast<QBoxLayout*>(TabSheet_WebBrowser->layout()))
        layout->insertWidget(layout->indexOf(Panel_WebBrowser) + 1, Label_WebBrowserUyari);
}

void TMain::connectHandlers()
{
    // Clicks on these two images arrive through eventFilter, which acts on the release of the left
    // button.
    Image_YuklemeIslemleri_PaneliAc->installEventFilter(this);
    Image_YuklemeIslemleri_PaneliKapat->installEventFilter(this);
    connect(Button2, &QPushButton::clicked, this, &TMain::Button6Click);
    connect(Button6, &QPushButton::clicked, this, &TMain::Button6Click);
    // The filter reports when the settings page is shown, which makes eventFilter load the stored
    // credentials into its boxes.
    TabSheet_Ayarlar->installEventFilter(this);
    connect(Button_AyarlarKaydet, &QPushButton::clicked, this, &TMain::Button_AyarlarKaydetClick);
    connect(Button_TabOturumKurtar_Kaydet, &QPushButton::clicked, this, &TMain::Button_TabOturumKurtar_KaydetClick);
    connectPortalHandlers();
    connectListHandlers();
    connectDownloadHandlers();
}

void TMain::connectPortalHandlers()
{
    // Back and forward are the views' own, and so is the pop-up page's reload; the main page's reload
    // also brings a planned try of the start page forward. Both secure-state buttons reload the
    // pop-up page.
    connect(Button_WebBrowserBack, &QToolButton::clicked, WebBrowser, &QWebEngineView::back);
    connect(Button_WebBrowserNext, &QToolButton::clicked, WebBrowser, &QWebEngineView::forward);
    connect(Button_WebBrowserReload, &QToolButton::clicked, this, &TMain::Button_WebBrowserReloadClick);
    connect(Button_WebbrowserPopupBack, &QToolButton::clicked, WebBrowserPopup, &QWebEngineView::back);
    connect(Button_WebbrowserPopupNext, &QToolButton::clicked, WebBrowserPopup, &QWebEngineView::forward);
    connect(Button_WebbrowserPopupReload, &QToolButton::clicked, WebBrowserPopup, &QWebEngineView::reload);
    for (QToolButton* secureState : {Button_WebBrowserSecureState, Button_WebBrowserPopupSecureState})
        connect(secureState, &QToolButton::clicked, WebBrowserPopup, &QWebEngineView::reload);
    connect(Edit_WebBrowserURL, &QLineEdit::returnPressed, this, &TMain::Edit_WebBrowserURLKeyPress);
    connect(Edit_WebBrowserPopupURL, &QLineEdit::returnPressed, this, &TMain::Edit_WebBrowserPopupURLKeyPress);
    // The signal also comes with index -1 when no tab is left; widget() then returns null, which
    // does not match the page.
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int index) {
        if (PageControl->widget(index) == TabSheet_WebBrowserPopup)
            TabSheet_WebBrowserPopupShow();
    });
    connect(Button_TabOturumKutar_OturumuKurtar, &QPushButton::clicked, this,
            &TMain::Button_TabOturumKutar_OturumuKurtarClick);
}

void TMain::AttachPortalPages()
{
    // Each page belongs to its view, and the views go before the profile (FormDestroy). The documents
    // the pop-up page opens land in the download page, which never shows them.
    m_portalBrowsers = new PortalBrowsers({WebBrowser, WebBrowserPopup, WebBrowser2}, m_portalControls, m_state,
                                          m_settings, m_messages, m_pacing, m_lifetime, this);
    // The lambda reads m_restartApplication at the moment of the restart, so a function put there
    // later still takes effect.
    m_portalBrowsers->SetRestart([this] { m_restartApplication(); });
    m_mainPage = m_portalBrowsers->MainPage();
    m_popupPage = m_portalBrowsers->PopupPage();
    m_downloadPage = m_portalBrowsers->DownloadPage();
    // The default way to read the pop-up page for list loading and downloads; SetPopupDocument can
    // replace it. It shares m_popupMessages with the bulk download run.
    m_popupDocument = std::make_unique<PortalDocumentPage>(m_popupPage, m_popupMessages, m_pacing);
}

// The service may open windows after whichever comes first: a filled login form, or a loaded start
// page with no form to be filled. A third path lies in showCredentials, for a start page that
// loaded while the keyring's answer was still due.
void TMain::connectServiceToLogin()
{
    // The service's advert windows come once the user has the login form in front of them, or the
    // start page when no form is filled: made earlier, they hold up the portal's pages.
    connect(m_portalBrowsers, &PortalBrowsers::loginFormFilled, m_makerService, &MakerService::allowWindows);
    // The flag records the load even when the windows must still wait, because showCredentials
    // checks it once the credentials have settled.
    connect(m_portalBrowsers, &PortalBrowsers::startPageLoaded, m_makerService, [this] {
        m_startPageLoaded = true;
        if (!m_portalBrowsers->loginFormWillBeFilled())
            m_makerService->allowWindows();
    });
}

void TMain::showStoredCredentials()
{
    // The file's values come at once, the keyring's password and PIN a moment later.
    auto keyringAnswer = std::make_shared<bool>(false);
    m_settingsPage->showStored([this, keyringAnswer](const CredentialStore::Credentials& stored) {
        return showCredentials(stored, std::exchange(*keyringAnswer, true));
    });
}

bool TMain::showCredentials(const CredentialStore::Credentials& stored, bool keyringAnswer)
{
    bool taken = true;
    if (!keyringAnswer) {
        Edit_eBeyannameKullaniciKodu->setText(stored.KullaniciKodu);
        Edit_eBeyannameParola->setText(stored.Parola);
        Edit_eBeyannameSifre->setText(stored.Sifre);
    } else if (Edit_eBeyannameKullaniciKodu->text() == stored.KullaniciKodu) {
        // What was typed into the boxes meanwhile wins over the keyring's later answer.
        if (Edit_eBeyannameParola->text().isEmpty())
            Edit_eBeyannameParola->setText(stored.Parola);
        if (Edit_eBeyannameSifre->text().isEmpty())
            Edit_eBeyannameSifre->setText(stored.Sifre);
    } else {
        taken = false;
    }
    if (!CredentialsComing()) {
        m_portalBrowsers->fillWaitingLoginForm();
        // The start page let the service wait for a form that the keyring's answer leaves unfilled.
        if (m_startPageLoaded && !m_portalBrowsers->loginFormWillBeFilled())
            m_makerService->allowWindows();
    }
    return taken;
}

// Also answers false before FormCreate has created the credential store, so it may be called while
// the window is being built.
bool TMain::CredentialsComing() const
{
    return m_credentials && m_credentials->isLoadingSecret();
}

void TMain::showCredentialState()
{
    Label_AyarlarParolaDeposu->setText(m_settingsPage->secretPlaceText());
    Button_AyarlarKaydet->setEnabled(m_settingsPage->maySave());
    // The note beside the boxes says where the keyring keeps them in the words of the line above.
    static const QString fileNote =
        QStringLiteral("- Bilgileriniz program klasöründe şifrelenerek kayıt edilmektedir. ");
    static const QString keyringNote = QStringLiteral("- ") + SettingsPage::keyringPlaceText();
    QString note = Memo1->toPlainText();
    if (m_credentials->place() == CredentialStore::Place::Keyring)
        note.replace(fileNote, keyringNote);
    else
        note.replace(keyringNote, fileNote);
    if (note != Memo1->toPlainText())
        Memo1->setPlainText(note);
}

// Takes ownership and destroys the previous page object at once. List loaders and download runs
// hold a reference to that object, so it must not be swapped while one of them is working.
void TMain::SetPopupDocument(std::unique_ptr<DocumentPage> page)
{
    m_popupDocument = std::move(page);
}

void TMain::connectListHandlers()
{
    m_listLoaderControls = std::make_unique<ListLoaderControls>(ListLoaderControls::Widgets{
        Button_BeyannameTahakkukYukle, Panel_WebBrowserPopup_AltKontroller, &Timer_BeyannameController, WebBrowserPopup,
        ListView_BeyannameListesi, PageControl, TabSheet_YuklemeIslemleri, TabSheet_WebBrowserPopup,
        Label_BeyannameTahakkukYukleDurumu, Label_YuklemeIslemleriListeBilgisi, ListBox_YuklemeIslemleriMesajlar});
    connect(&Timer_BeyannameController, &QTimer::timeout, this, &TMain::Timer_BeyannameControllerTimer);
    connect(Button_BeyannameTahakkukYukle, &QPushButton::clicked, this, &TMain::Button_BeyannameTahakkukYukleClick);
    connect(ndir1, &QAction::triggered, this, &TMain::ndir1Click);
    connect(ndirme1, &QAction::triggered, this, &TMain::ndirme1Click);
    connect(ndir2, &QAction::triggered, this, &TMain::ndir2Click);
    connect(ndirme2, &QAction::triggered, this, &TMain::ndirme2Click);
    connect(PanoyaKopyala1, &QAction::triggered, this, &TMain::PanoyaKopyala1Click);
    connect(ExcelDosyasolarakKaydet1, &QAction::triggered, this, &TMain::ExcelDosyasolarakKaydet1Click);
    ListView_BeyannameListesi->header()->setSectionsClickable(true);
    connect(ListView_BeyannameListesi->header(), &QHeaderView::sectionClicked, this,
            &TMain::ListView_BeyannameListesiColumnClick);
    TabSheet_YuklemeIslemleri_TopluIsaretleme->installEventFilter(this);
    connect(Button_TopluSecme_Isaretle, &QPushButton::clicked, this, &TMain::Button_TopluSecme_IsaretleClick);
    connect(Button_TopluSecme_Kaldir, &QPushButton::clicked, this, &TMain::Button_TopluSecme_KaldirClick);
}

void TMain::connectDownloadHandlers()
{
    m_fetchRows = std::make_unique<ListViewFetchSource>(ListView_BeyannameListesi, Edit_DepolamaKonumu);
    m_fetcher = new DocumentFetcher(
        m_state, m_settings, *m_fetchRows, m_messages, m_pacing,
        [this](const QString& path) { OpenWithDesktop(path, DesktopItem::File, m_messages); }, this);
    m_fetcher->setSupportFolder(m_dataFolder.path());
    // Connected directly: the engine needs the answer before the call returns.
    connect(m_downloadPage, &PortalPage::beforeNavigate, this, &TMain::WebBrowser2BeforeNavigate2,
            Qt::DirectConnection);
    connect(Button_YuklemeIslemleriDosyalariIndir, &QPushButton::clicked, this,
            &TMain::Button_YuklemeIslemleriDosyalariIndirClick);
    connect(Button1, &QPushButton::clicked, this, &TMain::Button1Click);
    connect(Button7, &QPushButton::clicked, this, &TMain::Button7Click);
}

bool TMain::listKeyPressed(const QKeyEvent& key)
{
    if (key.key() == Qt::Key_Space && key.modifiers() == Qt::NoModifier) {
        ToggleMarkAtCursor(ListView_BeyannameListesi);
        return true;
    }
    if ((key.key() == Qt::Key_Left || key.key() == Qt::Key_Right) && key.modifiers() == Qt::NoModifier) {
        MoveCursorColumn(ListView_BeyannameListesi, key.key() == Qt::Key_Left ? -1 : 1);
        return true;
    }
    if (key.key() == Qt::Key_F10 && key.modifiers() == Qt::ShiftModifier) {
        popupListMenu(ListView_BeyannameListesi->visualRect(ListView_BeyannameListesi->currentIndex()).center());
        return true;
    }
    return false;
}

bool TMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ListView_BeyannameListesi && event->type() == QEvent::KeyPress &&
        listKeyPressed(*static_cast<QKeyEvent*>(event)))
        return true;
    // A page is shown when it comes to the front and when the window shows it; a restore from the
    // task bar is no new show.
    if (event->type() == QEvent::Show && !event->spontaneous()) {
        if (watched == TabSheet_Ayarlar)
            TabSheet_AyarlarShow();
        else if (watched == TabSheet_YuklemeIslemleri_TopluIsaretleme)
            TabSheet_YuklemeIslemleri_TopluIsaretlemeShow();
    }
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == Image_YuklemeIslemleri_PaneliAc) {
            Image_YuklemeIslemleri_PaneliAcClick();
            return true;
        }
        if (watched == Image_YuklemeIslemleri_PaneliKapat) {
            Image_YuklemeIslemleri_PaneliKapatClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Restoring from the task bar is no new show.
    if (!event->spontaneous())
        FormShow();
}

// Also runs for a resize during construction, when the maker service does not exist yet;
// AdvertPosUpdate checks for that.
void TMain::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

void TMain::closeEvent(QCloseEvent* event)
{
    // The window is never closed in the ordinary way: its close ends the process.
    event->ignore();
    FormClose();
}

void TMain::FormCreate()
{
    // Both marker files are looked up in the working folder, not in the program's folder.
    m_state.DebugMode = QFileInfo::exists(QStringLiteral("debug.on"));
    if (QFileInfo::exists(QStringLiteral("webcontrols.off")))
        m_state.WebControlsOn = false;
    // Nothing is read from the settings file yet, so a missing or damaged file cannot stop the window.
    const QString fileName = m_dataFolder.path() +
                             QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() +
                             QStringLiteral(".exdb");
    m_settingsDb = std::make_unique<TExDB>(fileName, AnsiCodePage::fromUnicode(m_settings.storeKey), true, false);
    m_state.SettingsDb = m_settingsDb.get();
    std::unique_ptr<SecretStore> keyring;
    KeyringRefusal refusal;
    if (!m_settings.secretsInFile) {
        keyring = std::make_unique<TimedSecretStore>(std::make_unique<KeychainSecretStore>(), m_pacing.keyringAnswer);
        refusal = KeyringRefusal(m_dataFolder.path() + QStringLiteral("keyring-refused"));
    }
    m_credentials = std::make_unique<CredentialStore>(*m_settingsDb, std::move(keyring), std::move(refusal));
    m_settingsPage =
        std::make_unique<SettingsPage>(*m_settingsDb, *m_credentials, m_messages, [this] { m_restartApplication(); });
    connect(m_credentials.get(), &CredentialStore::stateChanged, this, &TMain::showCredentialState);
    connect(m_settingsPage.get(), &SettingsPage::saveFinished, this, &TMain::showCredentialState);
    showCredentialState();
}

// Brings the window to its starting state on each show that is not a restore. The steps run inside
// one guard, and their order counts: the boxes are filled and the tabs arranged before the start
// page begins to load, and the remote settings are requested last.
void TMain::FormShow()
{
    Guarded([this] {
        setWindowTitle(QStringLiteral("Kandil v") + GetVersionText());
        // The password and PIN may come from the keyring a moment later; nothing waits for them.
        showStoredCredentials();
        Edit_TabOturumKurtar_KullaniciKodu->setText(
            AyarlarTable(*m_settingsDb).Read(AyarlarTable::OturumKurtarKullaniciKodu));
        m_credentials->moveIn();
        Edit_DepolamaKonumu->setText(StorageFolder::defaultText(m_dataFolder.path()));
        // Outside debug mode the download page's tab is hidden. The page itself keeps working, as
        // downloads go through it whether or not its tab can be seen.
        if (!m_state.DebugMode)
            PageControl->setTabVisible(PageControl->indexOf(TabSheet_WebBrowserDownload), false);
        ActivityIndicator_TabOturumKurtar->hide();
        ActivityIndicator_TabOturumKurtar->stopAnimation();
        // The list and pop-up tabs start hidden; the portal browsers show them through
        // PortalControls when there is something in them.
        PageControl->setTabVisible(PageControl->indexOf(TabSheet_YuklemeIslemleri), false);
        PageControl->setTabVisible(PageControl->indexOf(TabSheet_WebBrowserPopup), false);
        PageControl->setCurrentWidget(TabSheet_WebBrowser);
        WebBrowser->setUrl(QUrl(QStringLiteral("https://") + m_settings.portalHost + QStringLiteral("/index.html")));
        WebAyalariUygula();
    });
}

void TMain::FormResize()
{
    AdvertPosUpdate();
}

// The shade belongs to the adverts, so it is handed straight to the maker service. The service
// must exist, which holds once the constructor has finished.
void TMain::SetShadeWindow(TGolgelendirme* window)
{
    m_makerService->setShade(window);
}

void TMain::AdvertPosUpdate()
{
    if (m_makerService) // a resize may come while the window is being built
        m_makerService->AdvertPosUpdate();
}

// Hides the window first, so the user sees it close at once although the logout may take a while.
// AppClosing is set before the logout so that code running during the wait already knows of the
// closing. With an empty session token there is nothing to log out of, and the process ends
// without the notice or the wait.
void TMain::FormClose()
{
    hide();
    m_state.AppClosing = true;
    if (!m_state.SessionToken.isEmpty()) {
        if (m_noticeWindow)
            m_noticeWindow->show();
        // The guard keeps a failing logout from stopping the close. The wait afterwards keeps
        // messages flowing, giving the logout request time to go out before quit ends the process.
        Guarded([this] { EBeyanname_Logout(); });
        WaitWithMessages(m_pacing.logoutAtClose);
    }
    m_lifetime.quit();
}

// Takes the window apart in dependency order: the views with their pages, the settings page, the
// credential store and at last the database they work on.
void TMain::FormDestroy()
{
    // Browser pages go before the profiles they belong to, which other windows may own.
    for (QWidget* browser :
         {static_cast<QWidget*>(WebBrowser), static_cast<QWidget*>(WebBrowserPopup), static_cast<QWidget*>(WebBrowser2),
          static_cast<QWidget*>(Chromium_TabOturumKurtar), static_cast<QWidget*>(Chromium_Iletisim)})
        delete browser;
    // The views are gone, so the pointers are cleared; a leftover pointer would refer to freed
    // memory.
    WebBrowser = WebBrowserPopup = WebBrowser2 = Chromium_TabOturumKurtar = Chromium_Iletisim = nullptr;
    m_settingsPage.reset();
    m_credentials.reset();
    // Cleared before the database is destroyed, so that users of the shared state cannot reach a
    // freed object.
    m_state.SettingsDb = nullptr;
    m_settingsDb.reset();
}

// Starts the service's request at most once, however often the window is shown. The started flag
// is set even when web controls are switched off by the marker file, so in that case no request
// follows later either.
void TMain::WebAyalariUygula()
{
    if (m_state.RemoteSettingsStarted)
        return;
    m_state.RemoteSettingsStarted = true;
    if (!m_state.WebControlsOn)
        return;
    m_makerService->startRequest();
}

void TMain::EBeyanname_Logout()
{
    m_portalBrowsers->EBeyanname_Logout();
}

void TMain::Button_WebBrowserReloadClick()
{
    m_portalBrowsers->reloadMainPage();
}

void TMain::Edit_WebBrowserURLKeyPress()
{
    m_portalBrowsers->openAddress(PortalBrowsers::Browser::Main, Edit_WebBrowserURL->text());
}

void TMain::Edit_WebBrowserPopupURLKeyPress()
{
    m_portalBrowsers->openAddress(PortalBrowsers::Browser::Popup, Edit_WebBrowserPopupURL->text());
}

void TMain::TabSheet_WebBrowserPopupShow()
{
    // The browser takes the page's current size.
    if (QLayout* layout = TabSheet_WebBrowserPopup->layout())
        layout->activate();
}

void TMain::Button_TabOturumKutar_OturumuKurtarClick()
{
    m_portalBrowsers->rescueSession();
}

// The open image and the panel replace each other: this handler hides one and shows the other, and
// its counterpart reverses that. The panel opens on the save page, whichever page was in front
// before.
void TMain::Image_YuklemeIslemleri_PaneliAcClick()
{
    Image_YuklemeIslemleri_PaneliAc->hide();
    Panel_YuklemeIslemleri->show();
    PageControl2->setCurrentWidget(TabSheet_YuklemeIslemleri_Kaydet);
}

void TMain::Image_YuklemeIslemleri_PaneliKapatClick()
{
    Panel_YuklemeIslemleri->hide();
    Image_YuklemeIslemleri_PaneliAc->show();
}

// Loads the stored values afresh whenever the page comes to the front, so text typed there but not
// saved is replaced by what is stored.
void TMain::TabSheet_AyarlarShow()
{
    Guarded([this] { showStoredCredentials(); });
}

void TMain::Button_AyarlarKaydetClick()
{
    Guarded([this] {
        m_settingsPage->save(
            {Edit_eBeyannameKullaniciKodu->text(), Edit_eBeyannameParola->text(), Edit_eBeyannameSifre->text()});
        // A keyring answers later: one save at a time.
        showCredentialState();
    });
}

void TMain::Button_TabOturumKurtar_KaydetClick()
{
    m_settingsPage->saveOturumKurtarKullaniciKodu(Edit_TabOturumKurtar_KullaniciKodu->text());
}

void TMain::Button6Click()
{
    m_messages.showMessage(
        QStringLiteral(
            "Açık kalan oturumların otomatik kapatılabilmesi için bu alanın girilmiş olması gerekmektedir.") +
        QStringLiteral("\r\r") +
        QStringLiteral("Oturum kapatma işlevi, internet ip adresiniz değişmediyse başarılı olur."));
}

// Runs once for each interval while the timer is active, 1000 milliseconds by the constructor's
// setting. PortalControls::setControllerTimerActive starts and stops it.
void TMain::Timer_BeyannameControllerTimer()
{
    Guarded([this] { listLoader().controllerTick(); });
}

void TMain::Button_BeyannameTahakkukYukleClick()
{
    Guarded([this] { listLoader().load(); });
}

// Builds a new loader for each tick and each button click, so a loader keeps nothing from one call
// to the next. Whatever has to last must live in the objects handed over by reference: m_state,
// the page, the controls or the messages.
ListLoader TMain::listLoader()
{
    ListLoader::Hooks hooks;
    hooks.terminating = terminationCheck();
    ListLoader loader(m_state, *m_popupDocument, *m_listLoaderControls, m_messages, m_pacing, std::move(hooks));
    loader.setDumpFolder(m_dataFolder.path());
    return loader;
}

// Captures the lifetime object and not this window, so the returned function stays usable for as
// long as the lifetime object exists, even in hooks that are passed on by value.
std::function<bool()> TMain::terminationCheck() const
{
    return [&lifetime = m_lifetime] { return lifetime.terminationRequested(); };
}

// Created on first use and then reused, so the dialog keeps its state between exports. It is a
// child of the window and is deleted with it.
QFileDialog* TMain::saveDialog()
{
    if (!SaveDialog) {
        SaveDialog = new QFileDialog(this);
        SaveDialog->setObjectName(QStringLiteral("SaveDialog"));
    }
    return SaveDialog;
}

// Works on a copy of m_exportHooks and fills only the gaps: a hook that was set beforehand wins,
// and an empty one gets the termination check or the save dialog. The members themselves stay
// unchanged.
ExportHooks TMain::exportHooks()
{
    ExportHooks hooks = m_exportHooks;
    if (!hooks.terminating)
        hooks.terminating = terminationCheck();
    if (!hooks.askFileName)
        hooks.askFileName = [this] { return AskExcelFileName(*saveDialog(), m_messages); };
    return hooks;
}

// The four menu handlers differ only in the kind of document and in the last argument, which is
// true to set the mark on the selected rows and false to remove it.
void TMain::ndir1Click()
{
    MarkSelectedRows(ListView_BeyannameListesi, MarkKind::Beyanname, true);
}

void TMain::ndirme1Click()
{
    MarkSelectedRows(ListView_BeyannameListesi, MarkKind::Beyanname, false);
}

void TMain::ndir2Click()
{
    MarkSelectedRows(ListView_BeyannameListesi, MarkKind::Tahakkuk, true);
}

void TMain::ndirme2Click()
{
    MarkSelectedRows(ListView_BeyannameListesi, MarkKind::Tahakkuk, false);
}

void TMain::PanoyaKopyala1Click()
{
    PanoyaKopyala(ListView_BeyannameListesi, this, m_messages, exportHooks());
}

void TMain::ExcelDosyasolarakKaydet1Click()
{
    ExcelDosyasiKaydet(ListView_BeyannameListesi, this, m_messages, exportHooks());
}

// The column is the header's logical index. It matches the visible position, because setUpListView
// forbids moving sections.
void TMain::ListView_BeyannameListesiColumnClick(int column)
{
    SortByColumn(ListView_BeyannameListesi, column);
}

// Bundles the status list and the two check boxes, so that filling the list, marking and unmarking
// work on the same three controls.
BulkSelectionControls TMain::bulkSelectionControls() const
{
    return {CheckListBox_BeyannameDurumListesi, CheckBox_TopluSecme_Beyanname, CheckBox_TopluSecme_Tahakkuk};
}

// Refilled at each show because the list may have been loaded or cleared since the page was last
// in front.
void TMain::TabSheet_YuklemeIslemleri_TopluIsaretlemeShow()
{
    RefillStatusList(bulkSelectionControls(), ListView_BeyannameListesi);
}

// Marks by the chosen statuses; the handler after it passes false to remove the marks in the same
// way.
void TMain::Button_TopluSecme_IsaretleClick()
{
    BulkMarkByStatus(bulkSelectionControls(), ListView_BeyannameListesi, true, m_messages);
}

void TMain::Button_TopluSecme_KaldirClick()
{
    BulkMarkByStatus(bulkSelectionControls(), ListView_BeyannameListesi, false, m_messages);
}

// The answer goes back through the cancel pointer, so the fetcher has to decide before it returns
// and cannot postpone the decision.
void TMain::WebBrowser2BeforeNavigate2(const QUrl& address, bool* cancel)
{
    m_fetcher->WebBrowser2BeforeNavigate2(address, cancel);
}

void TMain::Button_YuklemeIslemleriDosyalariIndirClick()
{
    Guarded([this] {
        StorageFolder::makeDefaultFolderPrivate(Edit_DepolamaKonumu->text(), m_dataFolder.path());
        BulkDownloadRun run(m_state, *m_popupDocument, *m_fetcher,
                            {ListView_BeyannameListesi, Panel_YuklemeIslemleri, Button_YuklemeIslemleriDosyalariIndir,
                             TabSheet_WebBrowserPopup, ProgressBar_YuklemeDurumu, Edit_DepolamaKonumu,
                             Button_YuklemeIslemleriDurdur, ListBox_YuklemeIslemleriMesajlar, terminationCheck()},
                            m_messages, m_pacing);
        run.setPageMessages(&m_popupMessages);
        // The pop-up page showing the portal's login page during the run: the session has ended.
        const QMetaObject::Connection leftWorkArea =
            connect(m_portalBrowsers, &PortalBrowsers::popupReachedLoginPage, this, [&run] { run.sessionEnded(); });
        const auto disconnectPage = qScopeGuard([&leftWorkArea] { disconnect(leftWorkArea); });
        run.run();
        if (run.stoppedForEndedSession())
            m_portalBrowsers->offerNewLogin();
    });
    // The run switched the button off under the focus; it is where the next run starts.
    if (Button_YuklemeIslemleriDosyalariIndir->isVisible())
        Button_YuklemeIslemleriDosyalariIndir->setFocus(Qt::OtherFocusReason);
}

// Prepares the folder in the same way as the bulk download does before opening it, so the button
// also works from the path currently in the box and not from one remembered earlier.
void TMain::Button1Click()
{
    StorageFolder::makeDefaultFolderPrivate(Edit_DepolamaKonumu->text(), m_dataFolder.path());
    StorageFolder::openFolder(Edit_DepolamaKonumu->text(), m_messages, m_folderOpener);
}

void TMain::Button7Click()
{
    StorageFolder::chooseFolder(this, Edit_DepolamaKonumu, m_dataFolder.path());
}
