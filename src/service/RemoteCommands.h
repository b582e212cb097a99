#pragma once

#include <QList>
#include <QString>
#include <optional>

// The maker's service answer: a short text of "KEY:value" lines. Only the keys below are read, each
// at most once and in this order, whatever order the answer has them in.
enum class RemoteCommandKind
{
    Terminate,
    Update,
    BannerMiddle,
    BannerTop,
    BannerLeft,
    BannerRight,
    BannerBottom,
    BannerOturumKurtar,
    Resize,
    PosFix,
};

struct RemoteCommand
{
    RemoteCommandKind kind;
    QString value; // exactly as extracted, untrimmed

    bool operator==(const RemoteCommand&) const = default;
};

namespace RemoteCommands {

// "TERMINATE:", "UPDATE:", "BANNER.MIDDLE:", … ("BANNER.BUTTOM:" is spelled as the service sends it).
QString key(RemoteCommandKind kind);

// The commands of a trimmed answer whose value is not empty, in the order they are carried out.
// A value ends at the next carriage return, so a command on the last line never takes effect.
QList<RemoteCommand> parse(const QString& response);

// The banners: each makes an advert window, or loads the advert of the "Oturum Kurtar" page.
bool makesWindow(RemoteCommandKind kind);

// Field `index` of a value split at "|", trimmed; past the last "|" the last field.
QString field(const QString& value, int index);

// A whole decimal number, optionally signed; nothing when the text is not one.
std::optional<int> wholeNumber(const QString& text);

// The two numbers of "A x B" (lower-case "x"); a single number stands for both.
struct NumberPair
{
    std::optional<int> first;
    std::optional<int> second;
};
NumberPair numberPair(const QString& text);

// A text as one command-line argument between the updater copy and the installed program: its
// Base64 encoding with the encoder's line breaks removed.
QString argumentText(const QString& text);

// http://HOST/kandil/kandil.php?v=VERSION&swidth=W&sheight=H&rnd=N with N a fresh random number.
QString requestAddress(const QString& serviceHost, const QString& version, int screenWidth, int screenHeight);

} // namespace RemoteCommands
