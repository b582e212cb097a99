#include "FormLook.h"

#include "UserMessages.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>

namespace {

const QString kTahoma = QStringLiteral("Tahoma");

bool tahomaKnown()
{
    return QFontDatabase::families().contains(kTahoma, Qt::CaseInsensitive);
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

QStringList FormLook::tahomaFolders()
{
    return {QStringLiteral("/usr/share/wine/fonts")};
}

void FormLook::apply(QApplication& app, UserMessages& messages)
{
    makeTahomaAvailable();
    applyTurquoiseGray(app, messages);
}

bool FormLook::makeTahomaAvailable(const QStringList& folders)
{
    if (tahomaKnown())
        return true;
    for (const QString& folder : folders) {
        const QDir fonts(folder);
        if (QFontDatabase::addApplicationFont(fonts.filePath(QStringLiteral("tahoma.ttf"))) < 0)
            continue;
        QFontDatabase::addApplicationFont(fonts.filePath(QStringLiteral("tahomabd.ttf")));
        break;
    }
    return tahomaKnown();
}
