#include "SettingsPage.h"

#include "AppError.h"
#include "ExLib.h"
#include "UserMessages.h"

using namespace Qt::StringLiterals;

namespace {

void showSaveFailed(UserMessages& messages, const AppError& error)
{
    messages.showMessage(u"Kayıt Edilemedi! ("_s + error.text() + u")"_s);
}

} // namespace

SettingsPage::SettingsPage(TExDB& db, UserMessages& messages, std::function<void()> restartApplication)
    : m_table(db), m_messages(messages), m_restartApplication(std::move(restartApplication))
{
}

SettingsPage::Credentials SettingsPage::storedCredentials() const
{
    Credentials stored;
    stored.KullaniciKodu = m_table.Read(AyarlarTable::KullaniciKodu);
    stored.Parola = m_table.Read(AyarlarTable::Parola);
    stored.Sifre = m_table.Read(AyarlarTable::Sifre);
    return stored;
}

// Only the database tells whether the credentials were ever saved: all three stored values empty
// and all three boxes filled. The tests run in this order and stop at the first false one.
bool SettingsPage::isFirstCompleteSave(const Credentials& boxes) const
{
    return m_table.Read(AyarlarTable::KullaniciKodu).isEmpty() && m_table.Read(AyarlarTable::Parola).isEmpty() &&
           m_table.Read(AyarlarTable::Sifre).isEmpty() && !TrimBlanks(boxes.KullaniciKodu).isEmpty() &&
           !TrimBlanks(boxes.Parola).isEmpty() && !TrimBlanks(boxes.Sifre).isEmpty();
}

void SettingsPage::save(const Credentials& boxes)
{
    const bool firstCompleteSave = isFirstCompleteSave(boxes);
    try {
        m_table.Write(AyarlarTable::KullaniciKodu, boxes.KullaniciKodu);
        m_table.Write(AyarlarTable::Parola, boxes.Parola);
        m_table.Write(AyarlarTable::Sifre, boxes.Sifre);
        if (firstCompleteSave) {
            m_messages.showMessage(u"Kayıt Edildi, Uygulama Yeniden Başlatılıyor."_s);
            m_restartApplication();
        } else {
            m_messages.showMessage(u"Kayıt Edildi."_s);
        }
    } catch (const AppError& error) {
        showSaveFailed(m_messages, error);
    }
}

void SettingsPage::saveOturumKurtarKullaniciKodu(const QString& boxText)
{
    try {
        m_table.Write(AyarlarTable::OturumKurtarKullaniciKodu, boxText);
        m_messages.showMessage(u"Kayıt Edildi."_s);
    } catch (const AppError& error) {
        showSaveFailed(m_messages, error);
    }
}
