#include "SmallFilesystem.h"
#include "WriteFailure.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>

using namespace Qt::StringLiterals;

// The reason a failed write is told with: named from the system's text where it gives one, else from
// the state of the disk and folder.
class tst_WriteFailure : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QFile blocker(m_dir.filePath(u"blocker"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }

    void reasonNamesTheCause_data()
    {
        QTest::addColumn<QString>("disk"); // "full", "readonly" (a small filesystem), or "" (the temporary folder)
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("systemText");
        QTest::addColumn<int>("cause");
        QTest::addColumn<QString>("reason");

        using C = WriteFailure::Cause;
        QTest::newRow("full disk, no text")
            << u"full"_s << u""_s << u""_s << int(C::NoSpace) << u"Diskte yer kalmadı"_s;
        QTest::newRow("full disk, Qt's unknown error")
            << u"full"_s << u"Veri/2017"_s << u"Unknown error"_s << int(C::NoSpace) << u"Diskte yer kalmadı"_s;
        QTest::newRow("read-only disk") << u"readonly"_s << u""_s << u""_s << int(C::ReadOnly) << u"Disk salt okunur"_s;
        QTest::newRow("read-only disk, folder to be made")
            << u"readonly"_s << u"Veri/2017"_s << u""_s << int(C::ReadOnly) << u"Disk salt okunur"_s;
        QTest::newRow("folder gone") << u""_s << u"usb/Veri/2017"_s << u""_s << int(C::FolderMissing)
                                     << u"Klasör bulunamadı"_s;
        QTest::newRow("system text: no space")
            << u""_s << u""_s << qt_error_string(ENOSPC) << int(C::NoSpace) << u"Diskte yer kalmadı"_s;
        QTest::newRow("system text: permission")
            << u""_s << u""_s << qt_error_string(EACCES) << int(C::NoPermission) << u"Yazma izni yok"_s;
        QTest::newRow("system text: read-only")
            << u""_s << u""_s << qt_error_string(EROFS) << int(C::ReadOnly) << u"Disk salt okunur"_s;
        QTest::newRow("system text: no such folder")
            << u""_s << u""_s << qt_error_string(ENOENT) << int(C::FolderMissing) << u"Klasör bulunamadı"_s;
        QTest::newRow("system text: quota used up")
            << u""_s << u""_s << qt_error_string(EDQUOT) << int(C::NoSpace) << u"Diskte yer kalmadı"_s;
        QTest::newRow("system text: a file where the folder goes")
            << u""_s << u"blocker/Veri"_s << qt_error_string(ENOTDIR) << int(C::FolderMissing)
            << u"Klasör bulunamadı"_s;
        QTest::newRow("an unknown failure keeps the system's text")
            << u""_s << u"blocker/Veri"_s << qt_error_string(EIO) << int(C::Other) << qt_error_string(EIO);
        QTest::newRow("other failure without a text")
            << u""_s << u"blocker/Veri"_s << u""_s << int(C::Other) << u"Bilinmeyen hata"_s;
    }

    void reasonNamesTheCause()
    {
        QFETCH(QString, disk);
        QFETCH(QString, folder);
        QFETCH(QString, systemText);
        QFETCH(int, cause);
        QFETCH(QString, reason);

        QString root = m_dir.path() + u'/';
        std::unique_ptr<SmallFilesystem> small;
        if (!disk.isEmpty()) {
            small = std::make_unique<SmallFilesystem>(64 * 1024);
            if (!small->isMounted())
                QSKIP(qPrintable(small->problem()));
            root = small->path();
            QVERIFY(disk == u"full"_s ? small->fillLeaving(0) : small->remountReadOnly());
        }
        const WriteFailure failure = WriteFailure::diagnose(root + folder, 5000, systemText);
        QCOMPARE(int(failure.cause()), cause);
        QCOMPARE(failure.reason(), reason);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_APPLESS_MAIN(tst_WriteFailure)
#include "tst_writefailure.moc"
