/*
 * Turns the service's answer into an ordered list of commands and supplies the helpers that read
 * their values. parse asks the answer for each key of one table in turn and keeps the value raw;
 * field then cuts such a value at "|", and numberPair and wholeNumber read numbers from text.
 */
#include "RemoteCommands.h"

#include "ExLib.h"

namespace {

struct KeyOf
{
    RemoteCommandKind kind;
    const char16_t* key;
};

// Rows stand in the order parse returns them, so moving a row changes which command comes first.
constexpr KeyOf kKeysInOrder[] = {
    {RemoteCommandKind::Terminate, u"TERMINATE:"},
    {RemoteCommandKind::Update, u"UPDATE:"},
    {RemoteCommandKind::BannerMiddle, u"BANNER.MIDDLE:"},
    {RemoteCommandKind::BannerTop, u"BANNER.TOP:"},
    {RemoteCommandKind::BannerLeft, u"BANNER.LEFT:"},
    {RemoteCommandKind::BannerRight, u"BANNER.RIGHT:"},
    {RemoteCommandKind::BannerBottom, u"BANNER.BUTTOM:"},
    {RemoteCommandKind::BannerOturumKurtar, u"BANNER.OTURUMKURTAR:"},
    {RemoteCommandKind::Resize, u"RESIZE:"},
    {RemoteCommandKind::PosFix, u"POSFIX:"},
};

} // namespace

namespace RemoteCommands {

QString key(RemoteCommandKind kind)
{
    for (const KeyOf& entry : kKeysInOrder) {
        if (entry.kind == kind)
            return QString::fromUtf16(entry.key);
    }
    // A kind without a row ends here with a null string; a new enumerator needs a row above too,
    // or parse cannot return it.
    return {};
}

QList<RemoteCommand> parse(const QString& response)
{
    QList<RemoteCommand> commands;
    for (const KeyOf& entry : kKeysInOrder) {
        const QString value = ExtractLineValue(response, QString::fromUtf16(entry.key));
        if (!value.isEmpty())
            commands.append({entry.kind, value});
    }
    return commands;
}

bool makesWindow(RemoteCommandKind kind)
{
    switch (kind) {
    case RemoteCommandKind::BannerMiddle:
    case RemoteCommandKind::BannerTop:
    case RemoteCommandKind::BannerLeft:
    case RemoteCommandKind::BannerRight:
    case RemoteCommandKind::BannerBottom:
    case RemoteCommandKind::BannerOturumKurtar:
        return true;
    case RemoteCommandKind::Terminate:
    case RemoteCommandKind::Update:
    case RemoteCommandKind::Resize:
    case RemoteCommandKind::PosFix:
        break;
    }
    return false;
}

QString field(const QString& value, int index)
{
    return TrimBlanks(GetField(QStringLiteral("|"), value, index));
}

std::optional<int> wholeNumber(const QString& text)
{
    // toInt skips surrounding whitespace by itself, so padded text is refused first: "-5" gives
    // -5, " 5" gives nothing. A number outside the range of int gives nothing either.
    if (text.isEmpty() || text != TrimBlanks(text))
        return std::nullopt;
    bool ok = false;
    const int number = text.toInt(&ok, 10);
    return ok ? std::optional<int>(number) : std::nullopt;
}

NumberPair numberPair(const QString& text)
{
    const QString separator = QStringLiteral("x");
    // Each part is trimmed because wholeNumber refuses padding: "300 x 250" gives 300 and 250. The
    // halves are judged separately, so "300xabc" keeps 300 and has no second number.
    return {wholeNumber(TrimBlanks(GetField(separator, text, 0))),
            wholeNumber(TrimBlanks(GetField(separator, text, 1)))};
}

QString argumentText(const QString& text)
{
    // Base64 contains neither blanks nor quotes, so a path with spaces stays one argument.
    return Base64EncodeText(text).remove(u'\r').remove(u'\n');
}

QString requestAddress(const QString& serviceHost, const QString& version, int screenWidth, int screenHeight)
{
    const QString address = QStringLiteral("http://") + serviceHost + QStringLiteral("/kandil/kandil.php?v=") +
                            version + QStringLiteral("&swidth=") + QString::number(screenWidth) +
                            QStringLiteral("&sheight=") + QString::number(screenHeight) +
                            QStringLiteral("&rnd={Random}");
    return ExpandRandomToken(address);
}

} // namespace RemoteCommands
