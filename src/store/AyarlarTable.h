#pragma once

#include <QLatin1String>
#include <QString>
#include <array>

class TExDB;

// Table "Ayarlar" of the settings database. Every key is the name of the edit box that shows its
// value, so a box's object name is its key. A key never written reads as empty, like a key written
// empty; there are no other defaults.
class AyarlarTable
{
public:
    static constexpr QLatin1String Name{"Ayarlar"};
    static constexpr QLatin1String KullaniciKodu{"Edit_eBeyannameKullaniciKodu"};
    static constexpr QLatin1String Parola{"Edit_eBeyannameParola"};
    static constexpr QLatin1String Sifre{"Edit_eBeyannameSifre"};
    static constexpr QLatin1String OturumKurtarKullaniciKodu{"Edit_TabOturumKurtar_KullaniciKodu"};
    // Every stored box, in the order the main window fills them when it is first shown.
    static constexpr std::array<QLatin1String, 4> StoredBoxes = {KullaniciKodu, Parola, Sifre,
                                                                 OturumKurtarKullaniciKodu};

    explicit AyarlarTable(TExDB& db) : m_db(db) {}

    // The stored value widened from the code page and trimmed. Throws AppError on a damaged file.
    QString Read(const QString& key) const;
    // Stores the box's text trimmed and narrowed to the code page (characters the page lacks are
    // lost). Throws AppError when the file cannot be written; the old value then stays.
    void Write(const QString& key, const QString& boxText) const;
    // A box's text as a read gives it back after it was written.
    static QString StoredForm(const QString& boxText);

private:
    TExDB& m_db;
};
