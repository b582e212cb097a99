#pragma once

#include <QString>

// The installation's settings: `Kandil.ini` beside the executable, or the file named by the
// environment variable KANDIL_CONFIG. Read once at start and handed to whoever needs them.
struct InstallSettings
{
    QString portalHost = QStringLiteral("ebeyanname.gib.gov.tr");     // Portal/Host, may carry ":port"
    QString serviceHost;                                              // Service/Host, empty: no request
    QString contactUrl = QStringLiteral("qrc:/kandil/iletisim.html"); // Contact/Url
    QString storeKey = QStringLiteral("Rq9#Vb2!Xm&Kz7$");             // Store/Key
    QString extraCaFile;                                              // Tls/ExtraCaFile (PEM)
    QString updatePublicKey;                                          // Update/PublicKey (Base64 Ed25519)
    // Store/SecretsInFile: the portal password and PIN stay in the settings file, never in the
    // system's keyring.
    bool secretsInFile = false;
    // Download/OutageMinutes: how long a bulk run waits for a portal it cannot reach before it stops.
    int outageMinutes = kDefaultOutageMinutes;

    static constexpr int kDefaultOutageMinutes = 5;

    // The file the settings come from: KANDIL_CONFIG when set, else Kandil.ini beside the executable.
    static QString configFilePath();
    // Reads the given INI file; keys it lacks keep their defaults, a missing file gives all defaults.
    static InstallSettings load(const QString& path);
    static InstallSettings load() { return load(configFilePath()); }
};
