#pragma once

#include <QTimer>
#include <QWidget>

class ActivityIndicator;
class QProgressBar;

// The updater window: the only window of the "-update" run mode.
class TGuncelle : public QWidget
{
    Q_OBJECT

public:
    explicit TGuncelle(const QStringList& arguments, QWidget* parent = nullptr);

    ::ActivityIndicator* ActivityIndicator = nullptr;
    QProgressBar* ProgressBar_FileCount = nullptr;
    QProgressBar* ProgressBar_DownloadStatus = nullptr;
    QTimer StartUpdate;

private:
    void FormCreate(const QStringList& arguments);
};
