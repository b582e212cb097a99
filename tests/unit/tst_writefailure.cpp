/*
 * Checks that WriteFailure::diagnose turns a failed write into the right cause and the right
 * Turkish reason. The data function describes one situation per row, and Qt Test runs
 * reasonNamesTheCause once for each. That function takes either the shared temporary folder or a
 * small filesystem made for the row as its root, joins the row's folder to it and compares what
 * diagnose returns. Rows without a code make the disk or folder tell the cause; rows with a code
 * expect the code to decide.
 */
#include "SmallFilesystem.h"
#include "WriteFailure.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif
#include <cerrno>

using namespace Qt::StringLiterals;

// The reason a failed write is told with: named from the failing call's error code where it names one,
// else from the state of the disk and folder.
class tst_WriteFailure : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the rows run. The file stays behind, empty, when the QFile
    // closes at the end of the scope, and it makes "blocker/Veri" a path that can never be a
    // folder.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QFile blocker(m_dir.filePath(u"blocker"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }

    // Values are streamed into a row in the order of the columns, and their types must match the
    // column types exactly, which is why the enum values are cast to int.
    void reasonNamesTheCause_data()
    {
        QTest::addColumn<QString>("disk"); // "full", "readonly" (a small filesystem), or "" (the temporary folder)
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("code"); // the failing call's error code, 0 for none
        QTest::addColumn<QString>("systemText");
        QTest::addColumn<int>("cause");
        QTest::addColumn<QString>("reason");

        using C = WriteFailure::Cause;
        // Compared letter for letter with what diagnose returns, so a new wording there needs the
        // same change here.
        const QString noSpace = u"Diskte yer kalmadı"_s;
        const QString missing = u"Klasör bulunamadı"_s;
        const QString noPermission = u"Yazma izni yok"_s;
        const QString readOnly = u"Disk salt okunur"_s;
        const QString inUse = u"Dosya başka bir programda açık"_s;
#ifndef Q_OS_WIN
        // The state of the disk, where the failing call gave no code that names the cause.
        QTest::newRow("full disk, no code") << u"full"_s << u""_s << 0 << u""_s << int(C::NoSpace) << noSpace;
        // Nothing here creates Veri/2017, yet the full disk is expected to win over the missing
        // folder and over the text "Unknown error".
        QTest::newRow("full disk, Qt's unknown error")
            << u"full"_s << u"Veri/2017"_s << 0 << u"Unknown error"_s << int(C::NoSpace) << noSpace;
        QTest::newRow("read-only disk") << u"readonly"_s << u""_s << 0 << u""_s << int(C::ReadOnly) << readOnly;
        QTest::newRow("read-only disk, folder to be made")
            << u"readonly"_s << u"Veri/2017"_s << 0 << u""_s << int(C::ReadOnly) << readOnly;
#endif
        // No "usb" folder is made in the temporary folder, so the path is missing while its disk
        // is writable.
        QTest::newRow("folder gone") << u""_s << u"usb/Veri/2017"_s << 0 << u""_s << int(C::FolderMissing) << missing;
        // The parent is a file, not a missing folder. With neither a code nor a text to go by, the
        // general wording is expected.
        QTest::newRow("other failure without a code or text")
            << u""_s << u"blocker/Veri"_s << 0 << u""_s << int(C::Other) << u"Bilinmeyen hata"_s;
        // The code names the cause, whatever the text (a translated system, another wording).
        struct Code
        {
            const char* name;
            int code;
            C cause;
            QString reason;
        };
#ifdef Q_OS_WIN
        const Code codes[] = {
            {"disk full", ERROR_DISK_FULL, C::NoSpace, noSpace},
            {"handle disk full", ERROR_HANDLE_DISK_FULL, C::NoSpace, noSpace},
            {"quota used up", 1295 /* ERROR_DISK_QUOTA_EXCEEDED */, C::NoSpace, noSpace},
            {"write-protected", ERROR_WRITE_PROTECT, C::ReadOnly, readOnly},
            {"access denied", ERROR_ACCESS_DENIED, C::NoPermission, noPermission},
            {"no such folder", ERROR_PATH_NOT_FOUND, C::FolderMissing, missing},
            {"share gone", ERROR_BAD_NETPATH, C::FolderMissing, missing},
            {"open in another program", ERROR_SHARING_VIOLATION, C::InUse, inUse},
            {"locked by another program", ERROR_LOCK_VIOLATION, C::InUse, inUse},
            {"mapped by another program", ERROR_USER_MAPPED_FILE, C::InUse, inUse},
            // The POSIX number of "no space" means "the process cannot access the file" here.
            {"a POSIX number is no Windows code", ENOSPC, C::Other, u"Sistem metni"_s},
        };
#else
        // ENOTDIR expects FolderMissing although the same path without a code gives Other. EIO
        // names none of the causes, so the system's text becomes the reason.
        const Code codes[] = {
            {"no space", ENOSPC, C::NoSpace, noSpace},
            {"quota used up", EDQUOT, C::NoSpace, noSpace},
            {"read-only", EROFS, C::ReadOnly, readOnly},
            {"permission", EACCES, C::NoPermission, noPermission},
            {"not permitted", EPERM, C::NoPermission, noPermission},
            {"no such folder", ENOENT, C::FolderMissing, missing},
            {"a file where the folder goes", ENOTDIR, C::FolderMissing, missing},
            {"a running program", ETXTBSY, C::InUse, inUse},
            {"an unknown failure keeps the system's text", EIO, C::Other, u"Sistem metni"_s},
        };
#endif
        // These rows share the path that gives Other when there is no code, so a different cause
        // can only have come from the code.
        for (const Code& row : codes)
            QTest::newRow(row.name) << u""_s << u"blocker/Veri"_s << row.code << u"Sistem metni"_s << int(row.cause)
                                    << row.reason;
    }

    void reasonNamesTheCause()
    {
        QFETCH(QString, disk);
        QFETCH(QString, folder);
        QFETCH(int, code);
        QFETCH(QString, systemText);
        QFETCH(int, cause);
        QFETCH(QString, reason);

        // The folder is appended as plain text, so the root has to bring the slash.
        QString root = m_dir.path() + u'/';
        // Declared outside the block so that the small filesystem still exists when diagnose looks
        // at it.
        std::unique_ptr<SmallFilesystem> small;
        if (!disk.isEmpty()) {
            small = std::make_unique<SmallFilesystem>(64 * 1024);
            // Where the filesystem cannot be mounted, only the current row is skipped; rows on the
            // temporary folder still run.
            if (!small->isMounted())
                QSKIP(qPrintable(small->problem()));
            root = small->path();
            // Any disk value other than "full" ends up read-only, so a third kind of disk needs
            // its own branch here.
            QVERIFY(disk == u"full"_s ? small->fillLeaving(0) : small->remountReadOnly());
        }
        const WriteFailure failure = WriteFailure::diagnose(root + folder, 5000, {code, systemText});
        QCOMPARE(int(failure.cause()), cause);
        QCOMPARE(failure.reason(), reason);
    }

private:
    // Removed with the test object, together with the blocker file.
    QTemporaryDir m_dir;
};

QTEST_APPLESS_MAIN(tst_WriteFailure)
#include "tst_writefailure.moc"
