#pragma once

#include "AyarlarTable.h"
#include "CredentialStore.h"

#include <QObject>
#include <QString>
#include <functional>

class TExDB;
class UserMessages;

// The logic of the settings page "Ayarlar": shows the three stored portal credentials and saves
// them, restarting the program after the first complete save. The main window hands its boxes'
// texts in and puts the texts it is given into the boxes; the boxes themselves never change on save.
class SettingsPage : public QObject
{
    Q_OBJECT

public:
    using Credentials = CredentialStore::Credentials;

    // restartApplication starts a new copy of the program and ends this one.
    SettingsPage(TExDB& db, CredentialStore& credentials, UserMessages& messages,
                 std::function<void()> restartApplication);

    // Hands the stored values to fill, which puts them in the boxes (unsaved edits are thereby
    // replaced): at once what the file holds, and again once the keyring's password and PIN have
    // come; nothing while a save runs. Throws AppError when the file cannot be read.
    void showStored(CredentialStore::Fill fill);

    // Saves the three boxes' trimmed texts and shows the outcome in a message box; saveFinished
    // follows. Does nothing while a save runs or a keyring answer is on its way. Throws AppError, before anything is
    // written, when the stored values cannot be read for the restart test.
    void save(const Credentials& boxes);
    bool isSaving() const { return m_saving; }

    // The line under "Kaydet": where the password and PIN are, as far as the program knows.
    QString secretPlaceText() const;
    // That line's words where the keyring keeps them, which the note beside the boxes repeats.
    static QString keyringPlaceText();
    // Whether "Kaydet" may be pressed now: no save runs and no keyring answer is on its way.
    bool maySave() const { return !m_saving && !m_credentials.isWaiting(); }

    // The session-rescue page's "Kaydet": stores that page's user code and shows the outcome.
    void saveOturumKurtarKullaniciKodu(const QString& boxText);

signals:
    void saveFinished();

private:
    // The stored values as the restart test needs them: the keyring is asked only when the file
    // holds no user code, password or PIN, since a stored user code already ends the test.
    void withStoredForRestartTest(std::function<void(const Credentials&)> test);
    void store(const Credentials& boxes, bool firstCompleteSave);
    static bool isFirstCompleteSave(const Credentials& stored, const Credentials& boxes);

    AyarlarTable m_table;
    CredentialStore& m_credentials;
    UserMessages& m_messages;
    std::function<void()> m_restartApplication;
    bool m_saving = false;
};
