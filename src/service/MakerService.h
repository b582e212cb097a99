#pragma once

#include "RemoteCommandTarget.h"
#include "TGolgelendirme.h"

#include <QObject>
#include <QPointer>

class ProcessLifetime;
class RemoteCommandSchedule;
class QUrl;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;
class TReklam;
struct AppState;
struct InstallSettings;
class UserMessages;

// The main window's side of the maker's service: the one request of a run, the advert windows in
// their slots, the shade, the "Oturum Kurtar" page's advert browser and the contact page. Adverts
// and the contact page share one browser profile of their own, apart from the portal's. Their pages
// are made when first needed, so that none holds up the start with a renderer of its own.
class MakerService : public QObject, public RemoteCommandTarget
{
    Q_OBJECT

public:
    // The main window's controls this class works with; all of them outlive it except the views,
    // which the main window may delete first.
    struct Parts
    {
        QWidget* mainWindow = nullptr;
        QWidget* Tab_OturumKurtar = nullptr;
        QWebEngineView* Chromium_TabOturumKurtar = nullptr;
        QWidget* TabSheet_Iletisim = nullptr;
        QWebEngineView* Chromium_Iletisim = nullptr;
    };

    // An installation whose program folder this user cannot write takes no update from the service.
    // The service's quit command ends the process through lifetime.
    MakerService(const Parts& parts, AppState& state, const InstallSettings& settings, UserMessages& messages,
                 ProcessLifetime& lifetime, bool programFolderWritable);
    ~MakerService() override;

    // Starts the request on its worker thread; nothing when no service host is configured. The caller
    // makes sure this happens at most once a run.
    void startRequest();
    // The user has the login form, or the start page when no form is filled: the advert windows of
    // the answer may come now (see RemoteCommandSchedule).
    void allowWindows();

    void AdvertPosUpdate() override;
    void placeOturumKurtarAdvert() override;
    void oturumKurtarAdvertNavigated(const QUrl& url);
    void loadContactPage();

    TReklam* advert(AdvertSlot slot) const;
    // The process's one shade window, created at start-up beside the main window.
    TGolgelendirme* shade() const { return m_shade; }
    void setShade(TGolgelendirme* shade) { m_shade = shade; }
    QWebEngineProfile* profile() const { return m_profile; }

    // The rest of the command step's operations.
    QRect mainBounds() const override;
    void setMainSize(int width, int height) override;
    void moveMain(int left, int top) override;
    QSize primaryScreenSize() const override;
    void showShadeOverMain() override;
    void createAdvert(AdvertSlot slot) override;
    void makeAdvertCloseAble(AdvertSlot slot, int closeDelaySeconds) override;
    void setAdvertUrl(AdvertSlot slot, const QString& url) override;
    void showAdvert(AdvertSlot slot, int width, int height) override;
    void showOturumKurtarAdvert(const QString& url, int width, int height) override;
    void waitWithMessages(int milliseconds) override;
    void startProgram(const QString& program, const QString& parameters) override;
    void quitApplication() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<TReklam>& slotOf(AdvertSlot slot);
    // The browsers on the main window's pages, each with its page made on first use: the contact page
    // when its tab is first shown, the "Oturum Kurtar" page's advert when its command comes (that tab
    // is the form's first page, shown once at start before the portal's).
    QWebEngineView* oturumKurtarBrowser();
    QWebEngineView* contactBrowser();

    Parts m_parts;
    QPointer<QWebEngineView> m_Chromium_TabOturumKurtar;
    QPointer<QWebEngineView> m_Chromium_Iletisim;
    AppState& m_state;
    const InstallSettings& m_settings;
    UserMessages& m_messages;
    ProcessLifetime& m_lifetime;
    QPointer<TGolgelendirme> m_shade;
    bool m_programFolderWritable;
    QWebEngineProfile* m_profile = nullptr;
    QPointer<QWebEnginePage> m_oturumKurtarPage;
    QPointer<QWebEnginePage> m_contactPage;
    RemoteCommandSchedule* m_schedule = nullptr;
    QPointer<TReklam> m_AdvertMiddle;
    QPointer<TReklam> m_AdvertTop;
    QPointer<TReklam> m_AdvertLeft;
    QPointer<TReklam> m_AdvertRight;
    QPointer<TReklam> m_AdvertBottom;
};
