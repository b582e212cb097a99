/*
 * Runs FileReplacement::replaceAll on a throwaway installation folder and compares the whole tree,
 * not just single files, so a forgotten temporary file or folder shows as a difference. init()
 * rebuilds the folder and three items before each test and data row, so a test may change both
 * freely. The failure test sets up one fault per row, takes a snapshot and expects it back along
 * with the error text. The full-disk test works on a small filesystem of its own and takes only
 * its source from the shared folder.
 */
#include "AppError.h"
#include "ExDBTestFiles.h"
#include "FileReplacement.h"
#include "SmallFilesystem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace ExDBTestFiles;

// Putting the files of an update in place: all of them or, after any failure, none.
class tst_FileReplacement : public QObject
{
    Q_OBJECT

private:
    // Assigning a new directory in init() deletes the previous one with all its files.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_install; // the installation folder, with a separator at its end
    // Order matters: tests address items by index, and replaceAll gets the list as it stands here.
    QList<FileReplacement::Item> m_items;

    // Every file below the installation folder with its content, "<folder>" for folders.
    QMap<QString, QByteArray> installation() const
    {
        QMap<QString, QByteArray> files;
        const QDir root(m_install);
        // A std::function, because the lambda calls itself by name for subfolders.
        std::function<void(const QString&)> walk = [&](const QString& folder) {
            // Hidden entries are included so that a leftover with a hidden name is seen too.
            // Without NoDotAndDotDot the walk would never end.
            for (const QFileInfo& entry :
                 QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
                const QString relative = root.relativeFilePath(entry.filePath());
                if (entry.isDir()) {
                    // Folders get an entry of their own, so an empty folder left behind also
                    // counts as a difference.
                    files.insert(relative, "<folder>");
                    walk(entry.filePath());
                } else {
                    files.insert(relative, fileBytes(entry.filePath()));
                }
            }
        };
        walk(m_install);
        return files;
    }

    // Numbers the source by the current list size (indirilen0.tmp, indirilen1.tmp and so on), so
    // names stay distinct while items are only appended. The sources lie beside the installation
    // folder, which keeps them out of the snapshots.
    void addSource(const QString& target, const QByteArray& content)
    {
        const QString source = m_dir->filePath(u"indirilen%1.tmp"_s.arg(m_items.size()));
        // A failed QVERIFY leaves only this helper: the test is marked as failed, but the caller
        // goes on without the item.
        QVERIFY(writeBytes(source, content));
        m_items.append({source, m_install + target});
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_install = m_dir->filePath(u"kurulum/"_s);
        QVERIFY(QDir().mkpath(m_install + u"lang"_s));
        QVERIFY(writeBytes(m_install + u"Kandil"_s, "old program"));
        // The execute right is set on the old program alone; the tests check later that the file
        // in its place still has it.
        QVERIFY(QFile::setPermissions(m_install + u"Kandil"_s,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeUser));
        QVERIFY(writeBytes(m_install + u"lang/tr.qm"_s, "old translation"));
        // The test object is shared by all tests, so the list is emptied before addSource numbers
        // the new files from 0.
        m_items.clear();
        addSource(u"Kandil"_s, "new program");
        addSource(u"lang/tr.qm"_s, "new translation");
        addSource(u"plugins/new.so"_s, "new plugin"); // neither file nor folder exist yet
    }

    void replacesEveryFile()
    {
        int moves = 0;
        FileReplacement::replaceAll(m_items, [&] { ++moves; });
        // The full map also rules out extra files: three files and two folders, nothing else.
        const QMap<QString, QByteArray> expected = {{u"Kandil"_s, "new program"},
                                                    {u"lang"_s, "<folder>"},
                                                    {u"lang/tr.qm"_s, "new translation"},
                                                    {u"plugins"_s, "<folder>"},
                                                    {u"plugins/new.so"_s, "new plugin"}};
        QCOMPARE(installation(), expected);
        // The callback runs once per item, here three times.
        QCOMPARE(moves, 3);
        // A replaced program stays runnable; the downloads are left to their owner.
#ifdef Q_OS_UNIX // Windows keeps no execute right: a program is one by its name
        QVERIFY(QFileInfo(m_install + u"Kandil"_s).isExecutable());
#endif
        QCOMPARE(fileBytes(m_items.first().source), QByteArray("new program"));
    }

    void laterItemOfATargetWins()
    {
        // Kandil is now the target of item 0 and of item 3; the content of item 3 must remain.
        addSource(u"Kandil"_s, "newest program");
        FileReplacement::replaceAll(m_items, {});
        QCOMPARE(fileBytes(m_install + u"Kandil"_s), QByteArray("newest program"));
        // Five entries are the three files and two folders of a normal run, so the doubled target
        // left no extra file.
        QCOMPARE(installation().size(), 5);
    }

    void leftoversOfACutRunAreReplaced()
    {
        // Both working names are occupied as if an earlier run had stopped midway: a half-written
        // new file for one target, a stale backup for another. The count of five below shows that
        // neither remains.
        QVERIFY(writeBytes(FileReplacement::newFileName(m_install + u"Kandil"_s), "half"));
        QVERIFY(writeBytes(FileReplacement::oldFileName(m_install + u"lang/tr.qm"_s), "stale"));
        FileReplacement::replaceAll(m_items, {});
        QCOMPARE(fileBytes(m_install + u"Kandil"_s), QByteArray("new program"));
        QCOMPARE(fileBytes(m_install + u"lang/tr.qm"_s), QByteArray("new translation"));
        QCOMPARE(installation().size(), 5);
    }

    void failureLeavesTheInstallationAsItWas_data()
    {
        QTest::addColumn<QString>("fault");
        // Compared as the beginning of the error text. The "full" row stops at the opening
        // bracket, so the system's own wording is not pinned down.
        QTest::addColumn<QString>("reason"); // "%1": the installation folder
        QTest::newRow("disk full while the second new file is written")
            << u"full"_s << u"Yeni dosya hazırlanamadı: \"%1lang/tr.qm\" ("_s;
        QTest::newRow("target is a folder")
            << u"folder"_s << u"Yeni dosya hazırlanamadı: \"%1lang/tr.qm\" (hedef bir klasör)"_s;
        QTest::newRow("target's folder cannot be made")
            << u"nofolder"_s << u"Yeni dosya hazırlanamadı: \"%1plugins/new.so\" (klasör oluşturulamadı)"_s;
        // The one row whose expected text includes the sentence about restored files. "%1" occurs
        // twice, and arg() fills both places.
        QTest::newRow("third target cannot be set aside after two were replaced")
            << u"aside"_s
            << u"Dosya yerine konamadı: \"%1lang/tr.qm\" (eski dosyanın yedeği için \"%1lang/tr.qm.kandil-old\" "
               "boşaltılamadı). Kurulumdaki dosyalar eski haline getirildi."_s;
    }

    void failureLeavesTheInstallationAsItWas()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
#ifdef Q_OS_UNIX
        // Declared outside the branches so that the limit still holds while replaceAll runs.
        std::unique_ptr<FileSizeLimit> fullDisk;
#endif
        if (fault == u"full"_s) {
#ifdef Q_OS_UNIX
            // The source is written before the limit is set, being larger than the limit itself.
            // The 11 bytes of "new program" fit into 1024, the 65536 bytes of the second item do
            // not, so the failure comes at the second file.
            QVERIFY(writeBytes(m_items[1].source, QByteArray(64 * 1024, 'x')));
            fullDisk = std::make_unique<FileSizeLimit>(1024);
#else
            QSKIP("a disk that runs full is made with a file size limit, which Windows lacks");
#endif
        } else if (fault == u"folder"_s) {
            // The file has to go first, as mkpath cannot make a folder where a file has the name.
            QVERIFY(QFile::remove(m_install + u"lang/tr.qm"_s));
            QVERIFY(QDir().mkpath(m_install + u"lang/tr.qm"_s));
        } else if (fault == u"nofolder"_s) {
            QVERIFY(writeBytes(m_install + u"plugins"_s, "a file where the folder should be"));
        } else if (fault == u"aside"_s) {
            // The plugin comes first so that two files are in place when the third fails.
            m_items.move(2, 0);
            // A folder with another folder inside takes the backup name, so it cannot be cleared
            // away like the stale file in leftoversOfACutRunAreReplaced. The order is now plugin,
            // Kandil, lang/tr.qm.
            QVERIFY(QDir().mkpath(FileReplacement::oldFileName(m_install + u"lang/tr.qm"_s) + u"/inside"_s));
        }
        // Taken after the fault is set up, since the setup changes the tree as well.
        const QMap<QString, QByteArray> before = installation();

        QString error;
        try {
            FileReplacement::replaceAll(m_items, {});
        } catch (const AppError& e) {
            error = e.text();
        }
#ifdef Q_OS_UNIX
        // Lifted before the checks, so that nothing after the call runs under the limit.
        fullDisk.reset();
#endif
        // If nothing was thrown, error is empty and this check fails.
        QVERIFY2(error.startsWith(QDir::toNativeSeparators(reason.arg(m_install))), qPrintable(error));
        // In the "aside" row this means that the new plugin and its folder are gone again and the
        // old program is back.
        QCOMPARE(installation(), before);
#ifdef Q_OS_UNIX // Windows keeps no execute right: a program is one by its name
        QVERIFY(QFileInfo(m_install + u"Kandil"_s).isExecutable());
#endif
    }

    // On a real disk that runs full, small files included: the reason is told in Turkish and nothing
    // short is left in place.
    void fullDiskIsToldInTurkish_data()
    {
        QTest::addColumn<int>("size");
        // 6000 bytes can sit in the buffer, so the lack of space may show only when it is flushed;
        // the larger file meets it while writing.
        QTest::newRow("file within the write buffer") << 6000;
        QTest::newRow("file larger than the write buffer") << 100 * 1024;
    }

    void fullDiskIsToldInTurkish()
    {
        QFETCH(int, size);
        SmallFilesystem disk(64 * 1024);
        if (!disk.isMounted())
            QSKIP(qPrintable(disk.problem()));
        const QString target = disk.path() + u"Kandil"_s;
        QVERIFY(writeBytes(target, "old program"));
        // The old program is written before this, while there is still room for it.
        QVERIFY(disk.fillLeaving(0));
        // Kept off the small disk, so the source can be written although the target's disk is
        // full.
        const QString source = m_dir->filePath(u"buyuk.tmp"_s);
        QVERIFY(writeBytes(source, QByteArray(size, 'n')));

        QString error;
        try {
            FileReplacement::replaceAll({{source, target}}, {});
        } catch (const AppError& e) {
            error = e.text();
        }
        QCOMPARE(error,
                 u"Yeni dosya hazırlanamadı: \"%1\" (Diskte yer kalmadı)"_s.arg(QDir::toNativeSeparators(target)));
        QCOMPARE(fileBytes(target), QByteArray("old program"));
        QStringList files = QDir(disk.path()).entryList(QDir::Files | QDir::Hidden);
        // Sorting by character code puts "Kandil" before "filler.bin", as capital letters come
        // before small ones; the expected list relies on it.
        files.sort();
        QCOMPARE(files, (QStringList{u"Kandil"_s, u"filler.bin"_s}));
    }
};

QTEST_GUILESS_MAIN(tst_FileReplacement)
#include "tst_filereplacement.moc"
