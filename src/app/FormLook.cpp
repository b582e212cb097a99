#include "FormLook.h"

#include "ExLib.h"
#include "UserMessages.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>

namespace {

const QString kTahoma = QStringLiteral("Tahoma");

bool familyKnown(const QString& family)
{
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

void applyTurquoiseGray(QApplication& app, UserMessages& messages)
{
    QFile styleSheet(QStringLiteral(":/kandil/style/TurquoiseGray.qss"));
    if (!styleSheet.open(QIODevice::ReadOnly | QIODevice::Text)) {
        messages.showMessage(QStringLiteral("Pencere görünümü uygulanamadı: ") + styleSheet.errorString());
        return;
    }
    app.setStyleSheet(QString::fromUtf8(styleSheet.readAll()));
}

} // namespace

QString FormLook::standInFamily()
{
    return QStringLiteral("Kandil Tahoma");
}

QString FormLook::fontFolder()
{
    return GetAppFolder() + QStringLiteral("fonts");
}

void FormLook::apply(QApplication& app, UserMessages& messages, const QString& fonts)
{
    makeTahomaAvailable(fonts);
    applyTurquoiseGray(app, messages);
}

bool FormLook::makeTahomaAvailable(const QString& fonts)
{
    // A real Tahoma is never shadowed: the stand-in has a family name of its own.
    if (familyKnown(kTahoma))
        return true;
    const QDir folder(fonts);
    for (const QString& file : {QStringLiteral("KandilTahoma.ttf"), QStringLiteral("KandilTahoma-Bold.ttf")})
        QFontDatabase::addApplicationFont(folder.filePath(file));
    // Loading results are not looked at: the font database decides, so one file that brings in the
    // family is enough.
    if (!familyKnown(standInFamily()))
        return false;
    QFont::insertSubstitution(kTahoma, standInFamily());
    return true;
}
