/*
 * Turns each parsed command of a service answer into calls on the target and into messages to the
 * user. runCommand picks the handler by kind; false from Terminate or from a started update ends
 * the loop in run, while the other commands let it go on. Handlers cut their value into fields and
 * numbers and test the numbers before using them. The banner handlers keep a fixed order of
 * creating, filling, showing and placing, and then wait.
 */
#include "RemoteCommandRunner.h"

#include "AppError.h"
#include "ExLib.h"
#include "RemoteCommandTarget.h"
#include "UserMessages.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;
using namespace RemoteCommands;

namespace {

// Each banner is followed by a short wait so the new window paints before the next command.
constexpr int kBannerWaitCycles = 25;

} // namespace

void RemoteCommandRunner::run(const QString& response)
{
    for (const RemoteCommand& command : parse(response)) {
        if (!runCommand(command))
            return;
    }
}

// A banner, Resize or PosFix that stopped early over a bad number still gives true, so the
// commands after it run.
bool RemoteCommandRunner::runCommand(const RemoteCommand& command)
{
    switch (command.kind) {
    case RemoteCommandKind::Terminate:
        return Terminate(command.value);
    case RemoteCommandKind::Update:
        return Update(command.value);
    case RemoteCommandKind::BannerMiddle:
        BannerMiddle(command.value);
        break;
    case RemoteCommandKind::BannerTop:
        BannerAround(AdvertSlot::Top, command.value);
        break;
    case RemoteCommandKind::BannerLeft:
        BannerAround(AdvertSlot::Left, command.value);
        break;
    case RemoteCommandKind::BannerRight:
        BannerAround(AdvertSlot::Right, command.value);
        break;
    case RemoteCommandKind::BannerBottom:
        BannerAround(AdvertSlot::Bottom, command.value);
        break;
    case RemoteCommandKind::BannerOturumKurtar:
        BannerOturumKurtar(command.value);
        break;
    case RemoteCommandKind::Resize:
        Resize(command.value);
        break;
    case RemoteCommandKind::PosFix:
        PosFix(command.value);
        break;
    }
    return true;
}

bool RemoteCommandRunner::Terminate(const QString& value)
{
    // The value "1" quits without a word; any other value is first shown to the user as the
    // parting message.
    if (value != QLatin1String("1"))
        m_messages.showMessage(value);
    m_target.quitApplication();
    return false;
}

bool RemoteCommandRunner::Update(const QString& value)
{
    // Tested before the question, so that the user is not offered an update that could not be
    // written. The commands after this one still run.
    if (!m_programFolderWritable) {
        m_messages.showMessage(
            u"Uygulamanın yeni sürümü mevcut. Bu kurulum, sistemin paket yöneticisi ile güncellenir."_s);
        return true;
    }
    if (!m_messages.askYesNo(u"Uygulamanın yeni sürümü mevcut, güncellemek istermisiniz?"_s))
        return true;
    // The updater is a copy of this same program under a temporary name, started in its "-update"
    // mode, so the copy rather than the installed executable does the work.
    const QString updaterCopy = MakeTempFileName(QStringLiteral(".exe"));
    const QString listFile = MakeTempFileName(QStringLiteral(".update"));
    const QString executable = QCoreApplication::applicationFilePath();
    // QFile::copy does not overwrite an existing file, so the name has to be free first.
    QFile::remove(updaterCopy);
    QFile::copy(executable, updaterCopy);
    if (!QFile::exists(updaterCopy)) {
        m_messages.showMessage(u"Geçiçi Temp Dosyası Oluşturulurken Hata!"_s);
        return true;
    }
    try {
        SaveTextFile(listFile, value);
    } catch (const AppError& error) {
        // Without its list the updater copy would have nothing to do: report and go on.
        QFile::remove(updaterCopy);
        m_messages.showMessage(error.text());
        return true;
    }
    // The copy gets only the path of the list, so the list must be saved by now. The quit follows
    // the start, and false keeps the remaining commands from running.
    m_target.startProgram(updaterCopy, updateParameters(listFile, GetAppFolder(), QFileInfo(executable).fileName()));
    m_target.quitApplication();
    return false;
}

QString RemoteCommandRunner::updateParameters(const QString& listFile, const QString& appFolder, const QString& exeName)
{
    // startProgram splits this text at spaces, so the parts are encoded and joined by single
    // spaces to arrive as one argument each.
    return QStringLiteral("-update ") + argumentText(listFile) + u' ' + argumentText(appFolder) + u' ' +
           argumentText(exeName);
}

void RemoteCommandRunner::BannerMiddle(const QString& value)
{
    // The steps sit in a lambda so that an early return leaves only them; the wait below runs in
    // every case. The fields are address, closing delay and size.
    [&] {
        const QString nAdURL = field(value, 0);
        const QString nAdTime = field(value, 1);
        const NumberPair size = numberPair(field(value, 2));
        if (!size.first || !size.second)
            return;
        m_target.showShadeOverMain();
        m_target.createAdvert(AdvertSlot::Middle);
        // The size is tested before anything is shown, the delay only after the shade is up and
        // the window made. With a bad delay that window gets no address and is not shown.
        const std::optional<int> closeDelay = wholeNumber(nAdTime);
        if (!closeDelay)
            return; // the shade stays over the main window without an advert, as the service asked
        m_target.makeAdvertCloseAble(AdvertSlot::Middle, *closeDelay);
        m_target.setAdvertUrl(AdvertSlot::Middle, nAdURL);
        m_target.showAdvert(AdvertSlot::Middle, *size.first, *size.second);
        // Comes after showAdvert because only visible adverts are placed.
        m_target.AdvertPosUpdate();
    }();
    m_target.waitWithMessages(kBannerWaitCycles);
}

// Shared by the four sides, which differ only in their slot. The value has no closing delay, so
// the size is field 1 here and not field 2, and no shade is shown.
void RemoteCommandRunner::BannerAround(AdvertSlot slot, const QString& value)
{
    [&] {
        const QString nAdURL = field(value, 0);
        const NumberPair size = numberPair(field(value, 1));
        if (!size.first || !size.second)
            return;
        m_target.createAdvert(slot);
        m_target.setAdvertUrl(slot, nAdURL);
        m_target.showAdvert(slot, *size.first, *size.second);
        m_target.AdvertPosUpdate();
    }();
    m_target.waitWithMessages(kBannerWaitCycles);
}

void RemoteCommandRunner::BannerOturumKurtar(const QString& value)
{
    [&] {
        const QString nAdURL = field(value, 0);
        const NumberPair size = numberPair(field(value, 1));
        if (!size.first || !size.second)
            return;
        // Showing comes first: it makes the view visible and gives it the width from which the
        // next call computes its position.
        m_target.showOturumKurtarAdvert(nAdURL, *size.first, *size.second);
        m_target.placeOturumKurtarAdvert();
    }();
    m_target.waitWithMessages(kBannerWaitCycles);
}

void RemoteCommandRunner::Resize(const QString& value)
{
    const NumberPair size = numberPair(value);
    if (size.first && size.second)
        m_target.setMainSize(*size.first, *size.second);
    // Centred in every case, also when the sizes did not convert.
    const QSize screen = m_target.primaryScreenSize();
    // Read after the resize, so that the new size is the one centred. On a 1920 x 1080 screen a
    // window of 1000 x 700 goes to (460, 190).
    const QRect bounds = m_target.mainBounds();
    m_target.moveMain((screen.width() - bounds.width()) / 2, (screen.height() - bounds.height()) / 2);
}

// Shifts the window from where it is now: at (460, 190), a shift of -10 and 20 moves it to (450,
// 210). Unlike Resize, it does nothing unless both numbers convert.
void RemoteCommandRunner::PosFix(const QString& value)
{
    const NumberPair shift = numberPair(value);
    if (!shift.first || !shift.second)
        return;
    const QRect bounds = m_target.mainBounds();
    m_target.moveMain(bounds.left() + *shift.first, bounds.top() + *shift.second);
}
