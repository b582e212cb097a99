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

void SettingsPage::showStored(CredentialStore::Fill fill)
{
    // While a save runs the boxes hold what is being saved; the file is still on its way to it.
    if (m_saving)
        return;
    m_credentials.show(std::move(fill));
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
    // While the keyring's answer is on its way, what the boxes show is not yet what is stored.
    if (!maySave())
        return;
    withStoredForRestartTest(
        [this, boxes](const Credentials& stored) { store(boxes, isFirstCompleteSave(stored, boxes)); });
}

void SettingsPage::withStoredForRestartTest(std::function<void(const Credentials&)> test)
{
    const Credentials file = m_credentials.readFile();
    m_saving = true;
    // "Kaydet" is the user's word that the keyring may prompt again.
    m_credentials.forgetRefusal();
    if (!file.KullaniciKodu.isEmpty() || !file.secret().isEmpty()) {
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

QString SettingsPage::keyringPlaceText()
{
    return u"Parola ve şifre sistemin parola deposunda saklanıyor."_s;
}

QString SettingsPage::secretPlaceText() const
{
    using Place = CredentialStore::Place;
    QString place;
    switch (m_credentials.place()) {
    case Place::Keyring:
        place = keyringPlaceText();
        break;
    case Place::File:
        place = u"Parola ve şifre ayar dosyasında saklanıyor."_s;
        break;
    case Place::None:
        place = u"Kayıtlı parola ve şifre yok."_s;
        break;
    case Place::Unknown:
        if (m_credentials.isWaiting())
            place = u"Sistemin parola deposunun yanıtı bekleniyor."_s;
        else if (m_credentials.keyringDidNotAnswer() && !m_credentials.keyringRefused())
            place = u"Sistemin parola deposu yanıt vermedi; kayıtlı parola ve şifre değiştirilmedi."_s;
    }
    if (!m_credentials.keyringRefused())
        return place;
    const QString refused =
        u"Sistemin parola deposu kullanılamadı: \"Kaydet\"e yeniden basılana dek ayar dosyası kullanılır."_s;
    return place.isEmpty() ? refused : place + u" "_s + refused;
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
