/*
 * Moves credentials between the settings boxes and the credential store, whose results come back
 * through callbacks. A save gathers the stored values, tests them against the boxes for a first
 * complete save, then writes the boxes and shows the outcome. m_saving spans these steps and turns
 * away a second save meanwhile.
 */
#include "SettingsPage.h"

#include "AppError.h"
#include "ExLib.h"
#include "UserMessages.h"

using namespace Qt::StringLiterals;

namespace {

void showSaveFailed(UserMessages& messages, const QString& error)
{
    messages.showMessage(u"Kayıt Edilemedi! ("_s + error + u")"_s);
}

} // namespace

SettingsPage::SettingsPage(TExDB& db, CredentialStore& credentials, UserMessages& messages,
                           std::function<void()> restartApplication)
    : m_table(db), m_credentials(credentials), m_messages(messages), m_restartApplication(std::move(restartApplication))
{
}

void SettingsPage::showStored(std::function<void(const Credentials&)> fill)
{
    const Credentials file = m_credentials.readFile();
    fill(file);
    if (!m_credentials.secretInKeyring(file))
        return;
    // The keyring supplies just the password and PIN, so the user code is carried over from the
    // file. fill is moved only here, after its first call.
    m_credentials.loadSecret(file.KullaniciKodu, [file, fill = std::move(fill)](const PortalSecret& secret) {
        fill({file.KullaniciKodu, secret.password, secret.pin});
    });
}

// Only the stored values tell whether the credentials were ever saved: all three stored values
// empty and all three boxes filled. The tests run in this order and stop at the first false one.
bool SettingsPage::isFirstCompleteSave(const Credentials& stored, const Credentials& boxes)
{
    // Blanks alone do not fill a box: with nothing stored, boxes of "100", "ab" and " " give
    // false, so no restart follows.
    return stored.KullaniciKodu.isEmpty() && stored.Parola.isEmpty() && stored.Sifre.isEmpty() &&
           !TrimBlanks(boxes.KullaniciKodu).isEmpty() && !TrimBlanks(boxes.Parola).isEmpty() &&
           !TrimBlanks(boxes.Sifre).isEmpty();
}

void SettingsPage::save(const Credentials& boxes)
{
    if (m_saving)
        return;
    // The restart test is settled before store overwrites the values it looks at.
    withStoredForRestartTest(
        [this, boxes](const Credentials& stored) { store(boxes, isFirstCompleteSave(stored, boxes)); });
}

void SettingsPage::withStoredForRestartTest(std::function<void(const Credentials&)> test)
{
    // Read before m_saving is set, so that a throw leaves the page ready for another save.
    const Credentials file = m_credentials.readFile();
    m_saving = true;
    if (!file.KullaniciKodu.isEmpty() || !m_credentials.secretInKeyring(file)) {
        test(file);
        return;
    }
    m_credentials.loadSecret(file.KullaniciKodu, [file, test = std::move(test)](const PortalSecret& secret) {
        test({file.KullaniciKodu, secret.password, secret.pin});
    });
}

void SettingsPage::store(const Credentials& boxes, bool firstCompleteSave)
{
    m_credentials.store(boxes, [this, firstCompleteSave](const std::optional<QString>& failure) {
        // Cleared on success and failure alike, before any message, so a new save is accepted from
        // here on.
        m_saving = false;
        // An AppError raised while reporting or restarting becomes a message, so that saveFinished
        // still follows.
        try {
            if (failure) {
                showSaveFailed(m_messages, *failure);
            } else if (firstCompleteSave) {
                m_messages.showMessage(u"Kayıt Edildi, Uygulama Yeniden Başlatılıyor."_s);
                m_restartApplication();
            } else {
                m_messages.showMessage(u"Kayıt Edildi."_s);
            }
        } catch (const AppError& error) {
            showSaveFailed(m_messages, error.text());
        }
        emit saveFinished();
    });
}

void SettingsPage::saveOturumKurtarKullaniciKodu(const QString& boxText)
{
    try {
        m_table.Write(AyarlarTable::OturumKurtarKullaniciKodu, boxText);
        m_messages.showMessage(u"Kayıt Edildi."_s);
    } catch (const AppError& error) {
        showSaveFailed(m_messages, error.text());
    }
}
