#pragma once

#include <QString>
#include <optional>

// The portal password and PIN of one user code, as one keyring entry holds them.
struct PortalSecret
{
    QString password;
    QString pin;

    bool operator==(const PortalSecret&) const = default;
    bool isEmpty() const { return password.isEmpty() && pin.isEmpty(); }

    // The entry's text: a small JSON object, so that both travel in one entry and a password
    // manager shows them readably.
    QString toEntry() const;
    // Nothing when the entry is not one this program wrote.
    static std::optional<PortalSecret> fromEntry(const QString& entry);
};
