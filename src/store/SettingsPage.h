#pragma once

#include "AyarlarTable.h"

#include <QString>
#include <functional>

class TExDB;
class UserMessages;

// The logic of the settings page "Ayarlar": shows the three stored portal credentials and saves
// them, restarting the program after the first complete save. The main window hands its boxes'
// texts in and puts the returned texts into the boxes; the boxes themselves never change on save.
class SettingsPage
{
public:
    struct Credentials
    {
        QString KullaniciKodu;
        QString Parola;
        QString Sifre;
    };

    // restartApplication starts a new copy of the program and ends this one.
    SettingsPage(TExDB& db, UserMessages& messages, std::function<void()> restartApplication);

    // The stored values for the three boxes; unsaved edits are thereby replaced. Throws AppError
    // when the file cannot be read.
    Credentials storedCredentials() const;

    // Saves the three boxes' trimmed texts and shows the outcome in a message box. Throws AppError,
    // before anything is written, when the stored values cannot be read for the restart test.
    void save(const Credentials& boxes);

    // The session-rescue page's "Kaydet": stores that page's user code and shows the outcome.
    void saveOturumKurtarKullaniciKodu(const QString& boxText);

private:
    bool isFirstCompleteSave(const Credentials& boxes) const;

    AyarlarTable m_table;
    UserMessages& m_messages;
    std::function<void()> m_restartApplication;
};
