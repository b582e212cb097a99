/*
 * Fills an InstallSettings from an INI file, starting from the struct's own initialisers and
 * replacing a field only by what the file offers.
 */
#include "InstallSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

QString InstallSettings::configFilePath()
{
    const QString fromEnvironment = qEnvironmentVariable("KANDIL_CONFIG");
    // A variable that is set but empty counts as unset.
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Kandil.ini"));
}

InstallSettings InstallSettings::load(const QString& path)
{
    InstallSettings settings;
    const QSettings ini(path, QSettings::IniFormat);
    const auto read = [&ini](const char* key, QString& value) {
        // The field's present value is the fallback, so a missing key changes nothing, while a key
        // written with no value empties the field.
        value = ini.value(QLatin1String(key), value).toString();
    };
    read("Portal/Host", settings.portalHost);
    read("Service/Host", settings.serviceHost);
    read("Contact/Url", settings.contactUrl);
    read("Store/Key", settings.storeKey);
    read("Tls/ExtraCaFile", settings.extraCaFile);
    read("Update/PublicKey", settings.updatePublicKey);
    const QString inFile = ini.value(QStringLiteral("Store/SecretsInFile")).toString().trimmed().toLower();
    // Case and outer blanks are ignored, so " Yes " switches it on; other text, or no key, gives
    // false.
    settings.secretsInFile =
        QStringList{QStringLiteral("true"), QStringLiteral("1"), QStringLiteral("yes"), QStringLiteral("on")}.contains(
            inFile);
    // A value that is no number of minutes keeps the default.
    bool isNumber = false;
    const int minutes = ini.value(QStringLiteral("Download/OutageMinutes")).toInt(&isNumber);
    // Zero is accepted; "-3" leaves the default of 5.
    if (isNumber && minutes >= 0)
        settings.outageMinutes = minutes;
    return settings;
}
