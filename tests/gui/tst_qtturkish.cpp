#include "QtTurkish.h"

#include <QAbstractFileIconProvider>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

// Qt's standard buttons and dialogs in Turkish, from Qt's catalog where the program finds it.
class tst_QtTurkish : public QObject
{
    Q_OBJECT

private slots:
    void standardTextsAreTurkish_data();
    void standardTextsAreTurkish();
    void theProgramsOwnFolderComesFirst();
    void withoutACatalogNothingIsLoaded();

private:
    static QString qtFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }
};

void tst_QtTurkish::standardTextsAreTurkish_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("Yes") << int(QDialogButtonBox::Yes) << u"&Evet"_s;
    QTest::newRow("No") << int(QDialogButtonBox::No) << u"&Hayır"_s;
    QTest::newRow("OK") << int(QDialogButtonBox::Ok) << u"Tamam"_s;
    QTest::newRow("Cancel") << int(QDialogButtonBox::Cancel) << u"İptal"_s;
}

void tst_QtTurkish::standardTextsAreTurkish()
{
    QFETCH(int, button);
    QFETCH(QString, text);
    QtTurkish translator;
    QVERIFY2(translator.loadFrom(), qPrintable(QtTurkish::folders().join(u", "_s)));
    QCoreApplication::installTranslator(&translator);
    // The buttons of the message boxes and of the folder and save dialogs.
    const auto standard = QDialogButtonBox::StandardButton(button);
    QDialogButtonBox box(standard);
    const QString shown = box.button(standard)->text();
    // The dialogs' type column: Qt asks for this name under a context its Turkish catalog lacks.
    const QString folderType = QAbstractFileIconProvider().type(QFileInfo(QDir::tempPath()));
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(shown, text);
    QCOMPARE(folderType, u"Klasör"_s);
}

void tst_QtTurkish::theProgramsOwnFolderComesFirst()
{
    QTemporaryDir beside;
    QVERIFY(QFile::copy(qtFolder() + u"/qtbase_tr.qm"_s, beside.filePath(u"qtbase_tr.qm"_s)));
    QtTurkish translator;
    QVERIFY(translator.loadFrom({beside.path(), qtFolder()}));
    QCOMPARE(QFileInfo(translator.filePath()).absolutePath(), QFileInfo(beside.path()).absoluteFilePath());

    QTemporaryDir empty;
    QtTurkish fallback;
    QVERIFY(fallback.loadFrom({empty.path(), qtFolder()}));
    QCOMPARE(QFileInfo(fallback.filePath()).absolutePath(), QFileInfo(qtFolder()).absoluteFilePath());
}

void tst_QtTurkish::withoutACatalogNothingIsLoaded()
{
    QTemporaryDir empty;
    QtTurkish translator;
    QVERIFY(!translator.loadFrom({empty.path()}));
    QVERIFY(translator.isEmpty());
}

QTEST_MAIN(tst_QtTurkish)
#include "tst_qtturkish.moc"
