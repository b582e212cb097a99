/*
 * Turns the password and PIN into compact JSON text and back.
 */
#include "PortalSecret.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

const QString kPassword = u"password"_s;
const QString kPin = u"pin"_s;

} // namespace

QString PortalSecret::toEntry() const
{
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{kPassword, password}, {kPin, pin}}).toJson(QJsonDocument::Compact));
}

std::optional<PortalSecret> PortalSecret::fromEntry(const QString& entry)
{
    // Text that is not JSON, or not an object, gives an empty object, which the next check
    // refuses; empty strings pass it.
    const QJsonObject object = QJsonDocument::fromJson(entry.toUtf8()).object();
    if (!object.value(kPassword).isString() || !object.value(kPin).isString())
        return std::nullopt;
    return PortalSecret{object.value(kPassword).toString(), object.value(kPin).toString()};
}
