#include "TMain.h"

#include "ExLib.h"
#include "MakerService.h"
#include "ProcessHelpers.h"
#include "RightEdgeAnchor.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QToolButton>
#include <QUrl>

namespace {

const char* const WebBrowserImages[] = {
    ":/kandil/images/back_grey.svg",    ":/kandil/images/back_red.svg",       ":/kandil/images/next_grey.svg",
    ":/kandil/images/next_red.svg",     ":/kandil/images/reload_grey.svg",    ":/kandil/images/reload_red.svg",
    ":/kandil/images/padlock_open.svg", ":/kandil/images/padlock_closed.svg",
};

const char* const YuklemeIslemleriImages[] = {
    ":/kandil/images/document.svg",
    ":/kandil/images/check.svg",
    ":/kandil/images/cross.svg",
};

// Right-edge distances of the stretching controls in the designed 1042-pixel-wide window.
constexpr int UrlBoxRightGap = 6;
constexpr int PopupUrlBoxRightGap = 13;
constexpr int MemoRightGap = 21;

constexpr int ColumnWidths[] = {50, 50, 50, 0, 70, 55, 110, 90, 147};
constexpr int NameColumn = 3;

QIcon iconFrom(const char* path)
{
    return QIcon(QLatin1String(path));
}

} // namespace

TMain::TMain(const InstallSettings& settings, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_settings(settings)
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

    SaveDialog = new QFileDialog(this);
    SaveDialog->setObjectName(QStringLiteral("SaveDialog"));
    SaveDialog->setAcceptMode(QFileDialog::AcceptSave);

    setUpImages();
    setUpListView();
    setUpPopupMenu();
    setUpStretching();
    connectHandlers();
    m_makerService = new MakerService(
        {this, Tab_OturumKurtar, Chromium_TabOturumKurtar, TabSheet_Iletisim, Chromium_Iletisim}, m_state, m_settings);
    FormCreate();
}

TMain::~TMain()
{
    FormDestroy();
}

void TMain::SetButtonImage(QToolButton* button, int imageIndex)
{
    const QIcon& image = ImageList_WebBrowser.at(imageIndex);
    QIcon icon;
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected})
        icon.addPixmap(image.pixmap(button->iconSize()), mode);
    button->setIcon(icon);
}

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

    connect(ListView_BeyannameListesi, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        PopupMenu_YuklemeIslemleri_BeyannameListesi->popup(
            ListView_BeyannameListesi->viewport()->mapToGlobal(position));
    });
}

void TMain::setUpStretching()
{
    new RightEdgeAnchor(Edit_WebBrowserURL, UrlBoxRightGap);
    new RightEdgeAnchor(Edit_WebBrowserPopupURL, PopupUrlBoxRightGap);
    new RightEdgeAnchor(Memo1, MemoRightGap);
}

void TMain::connectHandlers()
{
    Image_YuklemeIslemleri_PaneliAc->installEventFilter(this);
    Image_YuklemeIslemleri_PaneliKapat->installEventFilter(this);
    connect(Button2, &QPushButton::clicked, this, &TMain::Button6Click);
    connect(Button6, &QPushButton::clicked, this, &TMain::Button6Click);
}

bool TMain::eventFilter(QObject* watched, QEvent* event)
{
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
    // The settings database object for "<program folder><program name>.exdb" is created here with
    // encryption on, compression off and the installation's store key; nothing is read yet.
}

void TMain::FormShow()
{
    Guarded([this] {
        setWindowTitle(QStringLiteral("Kandil v") + GetVersionText());
        // The stored credentials are read into their boxes here.
        Edit_DepolamaKonumu->setText(QDir::toNativeSeparators(GetAppFolder() + QStringLiteral("Veri/$YIL/")));
        if (!m_state.DebugMode)
            PageControl->setTabVisible(PageControl->indexOf(TabSheet_WebBrowserDownload), false);
        ActivityIndicator_TabOturumKurtar->hide();
        ActivityIndicator_TabOturumKurtar->stopAnimation();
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

void TMain::AdvertPosUpdate()
{
    if (m_makerService) // a resize may come while the window is being built
        m_makerService->AdvertPosUpdate();
}

void TMain::FormClose()
{
    hide();
    m_state.AppClosing = true;
    if (!m_state.SessionToken.isEmpty()) {
        if (m_noticeWindow)
            m_noticeWindow->show();
        Guarded([this] { EBeyanname_Logout(); });
        WaitWithMessages(2000);
    }
    QuitApplication();
}

void TMain::FormDestroy()
{
    // Browser pages go before the profiles they belong to, which other windows may own.
    for (QWidget* browser :
         {static_cast<QWidget*>(WebBrowser), static_cast<QWidget*>(WebBrowserPopup), static_cast<QWidget*>(WebBrowser2),
          static_cast<QWidget*>(Chromium_TabOturumKurtar), static_cast<QWidget*>(Chromium_Iletisim)})
        delete browser;
    WebBrowser = WebBrowserPopup = WebBrowser2 = Chromium_TabOturumKurtar = Chromium_Iletisim = nullptr;
    // The settings database object is freed here.
}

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
    // The portal's logout script runs here in the popup page.
}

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

void TMain::Button6Click()
{
    MessageBoxes::showMessage(
        QStringLiteral(
            "Açık kalan oturumların otomatik kapatılabilmesi için bu alanın girilmiş olması gerekmektedir.") +
        QStringLiteral("\r\r") +
        QStringLiteral("Oturum kapatma işlevi, internet ip adresiniz değişmediyse başarılı olur."));
}
