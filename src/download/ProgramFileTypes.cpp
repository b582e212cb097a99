/*
 * Tells from a file's name alone whether the desktop would run it. The name is cut back over
 * trailing noise, and the type after its last dot is then looked up in lower case in a fixed set.
 * The content is not read; a type outside the set gives false, a missing type gives true.
 */
#include "ProgramFileTypes.h"

#include <QSet>

namespace {

// Windows and desktop Linux types that run code, directly or through an interpreter or the shell.
const QSet<QString>& programTypes()
{
    // Built at the first call and shared by later ones; C++ makes the initialisation of a local
    // static thread-safe. A new entry must be lower case and without its dot, since the lookup
    // passes the type in that form.
    static const QSet<QString> types = {
        QStringLiteral("exe"),         QStringLiteral("com"),        QStringLiteral("bat"),
        QStringLiteral("cmd"),         QStringLiteral("ps1"),        QStringLiteral("psm1"),
        QStringLiteral("psd1"),        QStringLiteral("vbs"),        QStringLiteral("vbe"),
        QStringLiteral("js"),          QStringLiteral("jse"),        QStringLiteral("mjs"),
        QStringLiteral("wsf"),         QStringLiteral("wsh"),        QStringLiteral("wsc"),
        QStringLiteral("msi"),         QStringLiteral("msp"),        QStringLiteral("mst"),
        QStringLiteral("msc"),         QStringLiteral("scr"),        QStringLiteral("pif"),
        QStringLiteral("lnk"),         QStringLiteral("url"),        QStringLiteral("hta"),
        QStringLiteral("reg"),         QStringLiteral("cpl"),        QStringLiteral("inf"),
        QStringLiteral("ins"),         QStringLiteral("isp"),        QStringLiteral("scf"),
        QStringLiteral("sct"),         QStringLiteral("shb"),        QStringLiteral("shs"),
        QStringLiteral("dll"),         QStringLiteral("sys"),        QStringLiteral("ocx"),
        QStringLiteral("appx"),        QStringLiteral("msix"),       QStringLiteral("appref-ms"),
        QStringLiteral("application"), QStringLiteral("gadget"),     QStringLiteral("settingcontent-ms"),
        QStringLiteral("library-ms"),  QStringLiteral("jar"),        QStringLiteral("jnlp"),
        QStringLiteral("class"),       QStringLiteral("sh"),         QStringLiteral("bash"),
        QStringLiteral("zsh"),         QStringLiteral("csh"),        QStringLiteral("ksh"),
        QStringLiteral("fish"),        QStringLiteral("run"),        QStringLiteral("bin"),
        QStringLiteral("out"),         QStringLiteral("elf"),        QStringLiteral("so"),
        QStringLiteral("py"),          QStringLiteral("pyw"),        QStringLiteral("pyc"),
        QStringLiteral("pl"),          QStringLiteral("rb"),         QStringLiteral("php"),
        QStringLiteral("lua"),         QStringLiteral("tcl"),        QStringLiteral("desktop"),
        QStringLiteral("appimage"),    QStringLiteral("flatpakref"), QStringLiteral("deb"),
        QStringLiteral("rpm"),         QStringLiteral("snap"),       QStringLiteral("command"),
        QStringLiteral("app"),         QStringLiteral("pkg"),        QStringLiteral("dmg"),
        QStringLiteral("workflow"),    QStringLiteral("action"),     QStringLiteral("applescript"),
        QStringLiteral("scpt"),        QStringLiteral("xbap"),       QStringLiteral("xll"),
        QStringLiteral("chm"),         QStringLiteral("hlp"),
    };
    return types;
}

// Counts the control characters up to 0x20 as blanks, so a tab or line break at the end goes too.
bool isTrailingNoise(QChar ch)
{
    return ch.unicode() <= 0x20 || ch == u'.' || ch == u'"' || ch == u'\'';
}

} // namespace

bool IsProgramOrScriptFile(const QString& fileName)
{
    QString name = fileName;
    // Goes one character at a time, so mixed endings vanish as well: "rapor.exe. " loses the
    // blank, then the dot.
    while (!name.isEmpty() && isTrailingNoise(name.back()))
        name.chop(1);
    // Windows drops trailing blanks and dots from a file name, so they cannot hide the real type.
    const qsizetype dot = name.lastIndexOf(u'.');
    // Reached for "README", but also for a name that was empty or nothing but noise.
    if (dot < 0)
        return true;
    // The last type decides: "rapor.pdf.exe" gives true, "setup.exe.pdf" false. QString::toLower
    // ignores the locale, so "MSI" becomes "msi" on a Turkish system too.
    return programTypes().contains(name.mid(dot + 1).toLower());
}
