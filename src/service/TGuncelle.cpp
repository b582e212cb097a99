#include "TGuncelle.h"

#include "ActivityIndicator.h"

#include <QGuiApplication>
#include <QProgressBar>
#include <QScreen>

namespace {

QProgressBar* makeBar(QWidget* parent, const char* name, int top)
{
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(QLatin1String(name));
    bar->setGeometry(45, top, 207, 13);
    bar->setTextVisible(false);
    return bar;
}

} // namespace

TGuncelle::TGuncelle(const QStringList& arguments, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TGuncelle"));
    setFixedSize(275, 40);

    ActivityIndicator = new ::ActivityIndicator(this);
    ActivityIndicator->setObjectName(QStringLiteral("ActivityIndicator"));
    ActivityIndicator->setGeometry(8, 8, 24, 24);
    ActivityIndicator->startAnimation();

    ProgressBar_FileCount = makeBar(this, "ProgressBar_FileCount", 6);
    ProgressBar_DownloadStatus = makeBar(this, "ProgressBar_DownloadStatus", 18);

    StartUpdate.setObjectName(QStringLiteral("StartUpdate"));
    StartUpdate.setInterval(2000);
    StartUpdate.setSingleShot(true);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FormCreate(arguments);
}

void TGuncelle::FormCreate(const QStringList& arguments)
{
    if (arguments.size() < 2 || arguments.at(1).toLower() != QLatin1String("-update"))
        return;
    setWindowTitle(QStringLiteral("Kandil, Güncelleniyor.."));
    ProgressBar_DownloadStatus->setRange(0, 100);
    ProgressBar_DownloadStatus->setValue(0);
    ProgressBar_FileCount->setRange(0, 100);
    ProgressBar_FileCount->setValue(0);
}
