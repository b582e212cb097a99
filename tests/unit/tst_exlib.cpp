/*
 * Checks the text, file, Base64, version and folder helpers of ExLib.h, and the creation of
 * private files, against fixed inputs and exact results. A slot whose name ends in _data fills a
 * table, and QtTest runs the slot of the same name without that ending once per row, where the
 * columns are fetched by name and compared with the helper's result. Slots that write files share
 * one temporary folder, so they remove or overwrite their own fixed file name first. Text
 * positions count from 1 with 0 for "not found", whereas GetField counts its fields from 0.
 */
#include "AppError.h"
#include "ExLib.h"
#include "FileModes.h"
#include "PrivateFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

class tst_ExLib : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object and is deleted with its contents when that object goes. All
    // slots and rows share it, so a file written by one row is still there for the next.
    QTemporaryDir m_dir;

    // Only joins the name to the folder and creates nothing, so a name with subfolders gives a
    // path whose parent may not exist.
    QString pathOf(const QString& name) const { return m_dir.filePath(name); }

    // Gives the raw bytes, with no text mode that could hide a wrong line break. A file that can't
    // be opened gives the same empty array as an empty file, so a comparison with non-empty bytes
    // fails when the file is missing.
    static QByteArray readBytes(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray();
        return file.readAll();
    }

    // Replaces whatever the file held, since WriteOnly without Append truncates. It must return
    // void because a failing QVERIFY expands to a plain return, which leaves this helper and not
    // the slot that called it. The local QFile closes on return, so the bytes are on disk before
    // the caller goes on.
    static void writeBytes(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private slots:
    // Fields count from 0, and an index outside the fields gives the last one instead of an empty
    // string. In "a|b|c" index 1 gives "b", while 9 and -1 both give "c".
    void getField_data()
    {
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("field");
        const QString bar = QStringLiteral("|");
        QTest::newRow("first") << bar << QStringLiteral("a|b|c") << 0 << QStringLiteral("a");
        QTest::newRow("middle") << bar << QStringLiteral("a|b|c") << 1 << QStringLiteral("b");
        QTest::newRow("last") << bar << QStringLiteral("a|b|c") << 2 << QStringLiteral("c");
        QTest::newRow("past the end gives the last") << bar << QStringLiteral("a|b|c") << 9 << QStringLiteral("c");
        QTest::newRow("negative gives the last") << bar << QStringLiteral("a|b|c") << -1 << QStringLiteral("c");
        QTest::newRow("no separator, index 0") << bar << QStringLiteral("abc") << 0 << QStringLiteral("abc");
        // Text without the separator is one single field, so index 3 is past the end and gives
        // that field, the whole text.
        QTest::newRow("no separator, index 3") << bar << QStringLiteral("abc") << 3 << QStringLiteral("abc");
        QTest::newRow("empty source") << bar << QString() << 0 << QString();
        // An empty separator splits nothing: the source comes back whole, whatever bars it
        // contains.
        QTest::newRow("empty separator") << QString() << QStringLiteral("a|b") << 1 << QStringLiteral("a|b");
        // Two separators in a row enclose an empty field that counts, so "a||c" has three fields.
        // In the next row the text after a closing separator counts as a field too.
        QTest::newRow("empty inner field") << bar << QStringLiteral("a||c") << 1 << QString();
        QTest::newRow("empty last field") << bar << QStringLiteral("a|b|") << 2 << QString();
        QTest::newRow("long separator") << QStringLiteral("::") << QStringLiteral("x::y::z") << 1
                                        << QStringLiteral("y");
        // QStringLiteral takes its length from the array, so the NUL and the "|c" behind it really
        // are in the string. The text ends at the NUL for GetField, which leaves the fields "a"
        // and "b", and index 5 then gives the last of them.
        QTest::newRow("read up to NUL") << bar << QStringLiteral("a|b\0|c") << 5 << QStringLiteral("b");
    }

    void getField()
    {
        QFETCH(QString, separator);
        QFETCH(QString, source);
        QFETCH(int, index);
        QFETCH(QString, field);
        QCOMPARE(GetField(separator, source, index), field);
    }

    // The result is a position in the whole text, not a distance from the start. From 2 in
    // "abcabc" the next "a" is at 4, and the start itself is included, as the first row shows.
    void findCharFrom_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QChar>("ch");
        QTest::addColumn<int>("position");
        QTest::newRow("at start") << 1 << QStringLiteral("abcabc") << QChar(u'a') << 1;
        QTest::newRow("after start") << 2 << QStringLiteral("abcabc") << QChar(u'a') << 4;
        QTest::newRow("last character") << 6 << QStringLiteral("abcabc") << QChar(u'c') << 6;
        // A start behind the last character is allowed and finds nothing.
        QTest::newRow("beyond the end") << 7 << QStringLiteral("abcabc") << QChar(u'c') << 0;
        QTest::newRow("none") << 1 << QStringLiteral("abc") << QChar(u'x') << 0;
        QTest::newRow("empty text") << 1 << QString() << QChar(u'x') << 0;
    }

    void findCharFrom()
    {
        QFETCH(int, start);
        QFETCH(QString, text);
        QFETCH(QChar, ch);
        QFETCH(int, position);
        QCOMPARE(FindCharFrom(start, text, ch), position);
    }

    // Both ends are inclusive and count from 1, so 2 to 4 of "abcdef" is "bcd" and equal ends give
    // one character.
    void copyRange_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QString>("range");
        QTest::newRow("inside") << QStringLiteral("abcdef") << 2 << 4 << QStringLiteral("bcd");
        QTest::newRow("one character") << QStringLiteral("abcdef") << 3 << 3 << QStringLiteral("c");
        QTest::newRow("last before first") << QStringLiteral("abc") << 2 << 1 << QString();
        // A search result can be passed straight on as the last position: 0 from the finders here,
        // or -1 as Qt's own searches give, leaves an empty range and not an error.
        QTest::newRow("not found as last") << QStringLiteral("abc") << 1 << 0 << QString();
        QTest::newRow("not found minus one as last") << QStringLiteral("abc") << 1 << -1 << QString();
        // Ends outside the text are clipped to it. From -3 to 2 only the positions 1 and 2 exist,
        // so the result is "ab" and not a range of six characters.
        QTest::newRow("first before the text") << QStringLiteral("abc") << -3 << 2 << QStringLiteral("ab");
        QTest::newRow("last past the text") << QStringLiteral("abc") << 2 << 99 << QStringLiteral("bc");
        QTest::newRow("all outside") << QStringLiteral("abc") << 5 << 9 << QString();
    }

    void copyRange()
    {
        QFETCH(QString, text);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QString, range);
        QCOMPARE(CopyRange(text, first, last), range);
    }

    // Same counting as FindCharFrom, but for a pattern that must fit completely: in "abc" the last
    // place where "bc" can match is 2.
    void findForward_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("position");
        QTest::newRow("match ending at the last character") << 1 << QStringLiteral("abc") << QStringLiteral("bc") << 2;
        QTest::newRow("start beyond the end") << 4 << QStringLiteral("abc") << QStringLiteral("c") << 0;
        QTest::newRow("pattern longer than text") << 1 << QStringLiteral("ab") << QStringLiteral("abc") << 0;
        QTest::newRow("second occurrence") << 2 << QStringLiteral("abcabc") << QStringLiteral("abc") << 4;
        QTest::newRow("at start") << 4 << QStringLiteral("abcabc") << QStringLiteral("abc") << 4;
        QTest::newRow("no occurrence") << 1 << QStringLiteral("abcabc") << QStringLiteral("x") << 0;
        QTest::newRow("empty text") << 1 << QString() << QStringLiteral("a") << 0;
        // An empty pattern matches where the search begins, so the start comes back unchanged.
        QTest::newRow("empty pattern at start") << 3 << QStringLiteral("abc") << QString() << 3;
        QTest::newRow("case matters") << 1 << QStringLiteral("ABC") << QStringLiteral("b") << 0;
    }

    void findForward()
    {
        QFETCH(int, start);
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(int, position);
        QCOMPARE(FindForward(start, text, pattern), position);
    }

    // The start is the last position where a match may begin, not where it must end. From 4 in
    // "abcabc" the occurrence at 4 counts although it reaches to 6, while from 3 the search goes
    // back to the one at 1.
    void findBackward_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("position");
        QTest::newRow("earlier occurrence") << 3 << QStringLiteral("abcabc") << QStringLiteral("abc") << 1;
        QTest::newRow("occurrence at start") << 4 << QStringLiteral("abcabc") << QStringLiteral("abc") << 4;
        QTest::newRow("from 5") << 5 << QStringLiteral("abcabc") << QStringLiteral("abc") << 4;
        QTest::newRow("start below 1") << 0 << QStringLiteral("abc") << QStringLiteral("a") << 0;
        // A start past the end is pulled back to the text and does not fail, so 99 still finds the
        // "bc" at 5.
        QTest::newRow("start past the end") << 99 << QStringLiteral("abcabc") << QStringLiteral("bc") << 5;
        // The "c" at 3 fits the pattern's first character, but "cd" would need a position 4. Such
        // a candidate is passed over without reading beyond the text.
        QTest::newRow("candidate running past the end") << 3 << QStringLiteral("abc") << QStringLiteral("cd") << 0;
        QTest::newRow("pattern longer than text") << 1 << QStringLiteral("ab") << QStringLiteral("abc") << 0;
        QTest::newRow("empty text") << 1 << QString() << QStringLiteral("a") << 0;
        QTest::newRow("empty pattern at start") << 2 << QStringLiteral("abc") << QString() << 2;
        // At 6 there is room for one character only, so the two-character pattern can begin at 5
        // at the latest. Going back from there, "ca" is found at 3.
        QTest::newRow("last fitting candidate") << 6 << QStringLiteral("abcabc") << QStringLiteral("ca") << 3;
        QTest::newRow("no occurrence") << 6 << QStringLiteral("abcabc") << QStringLiteral("x") << 0;
    }

    void findBackward()
    {
        QFETCH(int, start);
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(int, position);
        QCOMPARE(FindBackward(start, text, pattern), position);
    }

    // The value is what stands between the first marker and a following CR LF. Without a marker or
    // without a line end there is no value, and the result is empty.
    void extractLineValue_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("marker");
        QTest::addColumn<QString>("value");
        QTest::newRow("value and line end") << QStringLiteral("X:1\r\n") << QStringLiteral("X:") << QStringLiteral("1");
        QTest::newRow("no line end") << QStringLiteral("X:1") << QStringLiteral("X:") << QString();
        QTest::newRow("no marker") << QStringLiteral("Y:1\r\n") << QStringLiteral("X:") << QString();
        QTest::newRow("among lines") << QStringLiteral("A:0\r\nUPDATE:http://h/a\r\nB:2\r\n")
                                     << QStringLiteral("UPDATE:") << QStringLiteral("http://h/a");
        QTest::newRow("first occurrence counts")
            << QStringLiteral("X:1\r\nX:2\r\n") << QStringLiteral("X:") << QStringLiteral("1");
        // Only the pair CR LF ends a value. The lone LF after "1" is carried along up to the CR LF
        // after "Y:2".
        QTest::newRow("lone line feed is part of the value")
            << QStringLiteral("X:1\nY:2\r\n") << QStringLiteral("X:") << QStringLiteral("1\nY:2");
        // A line end directly behind the marker isn't taken as the end of the value. The value
        // starts with that CR LF and runs on to the next one, which gives "\r\nY:2".
        QTest::newRow("empty value takes the next line")
            << QStringLiteral("X:\r\nY:2\r\n") << QStringLiteral("X:") << QStringLiteral("\r\nY:2");
        // As above the first CR LF is not the end, and here no second one follows, so the result
        // is empty.
        QTest::newRow("empty value on the last line")
            << QStringLiteral("X:\r\nY:2") << QStringLiteral("X:") << QString();
        QTest::newRow("marker at the very end") << QStringLiteral("a\r\nX:") << QStringLiteral("X:") << QString();
    }

    void extractLineValue()
    {
        QFETCH(QString, source);
        QFETCH(QString, marker);
        QFETCH(QString, value);
        QCOMPARE(ExtractLineValue(source, marker), value);
    }

    // What is kept are ASCII letters, digits and the twelve Turkish letters listed below. With a
    // one-character replacement a run gives one replacement: in "ABC  Ltd. Şti." the two spaces
    // give one underscore, and so do the dot and the space after "Ltd".
    void keepLettersDigits_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("result");
        const QString bar = QStringLiteral("_");
        QTest::newRow("runs become one") << QStringLiteral("ABC  Ltd. Şti.") << bar << QStringLiteral("ABC_Ltd_Şti_");
        QTest::newRow("turkish letters") << QStringLiteral("Öztürk-İnşaat A.Ş.") << bar
                                         << QStringLiteral("Öztürk_İnşaat_A_Ş_");
        QTest::newRow("every turkish letter stays")
            << QStringLiteral("çğıöşüÇĞİÖŞÜ") << bar << QStringLiteral("çğıöşüÇĞİÖŞÜ");
        // Being a letter in Unicode isn't enough to stay. Both accented letters are replaced, and
        // as neighbours they share one underscore.
        QTest::newRow("other accented letters go") << QStringLiteral("Âé9") << bar << QStringLiteral("_9");
        QTest::newRow("kept underscore absorbs the next") << QStringLiteral("a_b") << bar << QStringLiteral("a_b");
        QTest::newRow("leading run") << QStringLiteral("..ab") << bar << QStringLiteral("_ab");
        // Runs are not merged when the replacement is longer than one character: two dots give
        // "--" twice, so four hyphens.
        QTest::newRow("longer replacement every time")
            << QStringLiteral("a..b") << QStringLiteral("--") << QStringLiteral("a----b");
        QTest::newRow("empty replacement drops") << QStringLiteral("a. b/c") << QString() << QStringLiteral("abc");
        QTest::newRow("empty source") << QString() << bar << QString();
        // Two dots and a backslash are one run and give a single underscore, so no path separator,
        // dot or colon is left in the result.
        QTest::newRow("path characters") << QStringLiteral("..\\x/y:z") << bar << QStringLiteral("_x_y_z");
    }

    void keepLettersDigits()
    {
        QFETCH(QString, source);
        QFETCH(QString, replacement);
        QFETCH(QString, result);
        QCOMPARE(KeepLettersDigits(source, replacement), result);
    }

    // The number differs from run to run, so the shape of the result is matched and not its value.
    void expandRandomToken()
    {
        const QString expanded = ExpandRandomToken(QStringLiteral("a={random}&b={RANDOM}&c={Random}"));
        const QRegularExpression shape(QStringLiteral("^a=(\\d+)&b=(\\d+)&c=(\\d+)$"));
        const QRegularExpressionMatch match = shape.match(expanded);
        QVERIFY2(match.hasMatch(), qPrintable(expanded));
        // The token is recognised in any case, and all tokens of one text get the same number.
        // Separate numbers per token would fail here.
        QCOMPARE(match.captured(2), match.captured(1));
        QCOMPARE(match.captured(3), match.captured(1));
        // The bound is 2^31 - 2, the largest value below the maximum of a signed 32-bit integer.
        // Parsing as a 64-bit number keeps a larger value from overflowing before it is compared.
        QVERIFY(match.captured(1).toLongLong() <= 2147483646);
        // Only the complete word in braces is a token; anything else passes through unchanged.
        QCOMPARE(ExpandRandomToken(QStringLiteral("no token {Rand}")), QStringLiteral("no token {Rand}"));
    }

    // The width is a minimum: 123 at width 2 stays whole, and a width of zero or less adds
    // nothing.
    void zeroPad_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("text");
        QTest::newRow("padded") << 7 << 2 << QStringLiteral("07");
        QTest::newRow("wider than width") << 123 << 2 << QStringLiteral("123");
        QTest::newRow("exact width") << 12 << 2 << QStringLiteral("12");
        // The zeros go in front of the finished text, sign included. "-5" has two characters, so
        // width 4 puts two zeros before it.
        QTest::newRow("negative: zeros before the sign") << -5 << 4 << QStringLiteral("00-5");
        QTest::newRow("zero width") << 0 << 0 << QStringLiteral("0");
        QTest::newRow("negative width") << 3 << -2 << QStringLiteral("3");
    }

    void zeroPad()
    {
        QFETCH(int, value);
        QFETCH(int, width);
        QFETCH(QString, text);
        QCOMPARE(ZeroPad(value, width), text);
    }

    // The folder ends with a separator, so names can be appended directly. MakeTempFileName relies
    // on the same folder, which is why its result is cut at folder.size() to look at the bare
    // name.
    void tempFolderAndNames()
    {
        const QString folder = GetTempFolder();
        QVERIFY(folder.endsWith(QDir::separator()));
        QVERIFY(QDir(folder).exists());

        const QString name = MakeTempFileName(QStringLiteral(".update"));
        QVERIFY(name.startsWith(folder));
        QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.update$")).match(name.mid(folder.size())).hasMatch());
        // The name is only proposed. No file is created for it, so the caller has to do that.
        QVERIFY(!QFile::exists(name));
    }

    // An existing file decides the encoding through its byte-order mark; without a file or a mark
    // the text is written in the ANSI code page. Line breaks become CR LF and the last line gets
    // one as well.
    void saveTextFile_data()
    {
        QTest::addColumn<QByteArray>("existing"); // empty: no file before
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        const QString text = QStringLiteral("Ğü\nb");
        // D0 FC is "Ğü" in Windows-1254, and these rows need that code page. In the literals a
        // digit or a letter from a to f directly behind a \x escape would be read as part of it.
        QTest::newRow("new file in the ANSI code page") << QByteArray() << text << QByteArray("\xD0\xFC\r\nb\r\n");
        QTest::newRow("file without a mark stays ANSI") << QByteArray("old") << text << QByteArray("\xD0\xFC\r\nb\r\n");
        // The old content goes and only its mark survives. "Ğ" is C4 9E and "ü" is C3 BC in UTF-8.
        QTest::newRow("UTF-8 mark kept") << QByteArray("\xEF\xBB\xBFold") << text
                                         << QByteArray("\xEF\xBB\xBF\xC4\x9E\xC3\xBC\r\nb\r\n");
        // The length is given because the text contains NUL bytes, at which QByteArray would
        // otherwise stop. "Ğ" is U+011E, so its bytes are 1E 01 here and 01 1E in the big-endian
        // row, and CR and LF take two bytes each as well.
        QTest::newRow("UTF-16 LE mark kept")
            << QByteArray("\xFF\xFEo\0", 4) << QStringLiteral("Ğ") << QByteArray("\xFF\xFE\x1E\x01\r\0\n\0", 8);
        QTest::newRow("UTF-16 BE mark kept")
            << QByteArray("\xFE\xFF\0o", 4) << QStringLiteral("Ğ") << QByteArray("\xFE\xFF\x01\x1E\0\r\0\n", 8);
        // An empty text has no lines and so gets no line break; only the three bytes of the mark
        // remain.
        QTest::newRow("UTF-8 mark kept for an empty text")
            << QByteArray("\xEF\xBB\xBFold") << QString() << QByteArray("\xEF\xBB\xBF");
        // CR LF counts as one break, not two, so "a" is not followed by an empty line.
        QTest::newRow("every kind of line break")
            << QByteArray() << QStringLiteral("a\r\nb\rc\nd") << QByteArray("a\r\nb\r\nc\r\nd\r\n");
        QTest::newRow("break at the end starts no line")
            << QByteArray() << QStringLiteral("a\r\n") << QByteArray("a\r\n");
        QTest::newRow("empty lines kept") << QByteArray() << QStringLiteral("\n\na") << QByteArray("\r\n\r\na\r\n");
        QTest::newRow("empty text, empty file") << QByteArray("old") << QString() << QByteArray();
        // The code page has no byte for this character, so a question mark takes its place and the
        // save goes on without an error.
        QTest::newRow("character outside the code page")
            << QByteArray() << QStringLiteral("a\u4E2D") << QByteArray("a?\r\n");
    }

    void saveTextFile()
    {
        QFETCH(QByteArray, existing);
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        const QString path = pathOf(QStringLiteral("save.txt"));
        // Rows share the path, and the mark left by an earlier row would choose the encoding of
        // this one.
        QFile::remove(path);
        if (!existing.isEmpty())
            writeBytes(path, existing);
        SaveTextFile(path, text);
        QCOMPARE(readBytes(path), bytes);
    }

    // Debug dumps and saved pages are their owner's alone, also when an older file was not; other
    // text files follow the umask and keep the rights they have.
    void saveTextFileRights_data()
    {
        QTest::addColumn<FileRights>("rights");
        QTest::addColumn<int>("before"); // -1: no file yet
        QTest::addColumn<int>("expected");

        QTest::newRow("usual, new file") << FileRights::Usual << -1 << 0644;
        QTest::newRow("usual, file keeps its rights") << FileRights::Usual << 0640 << 0640;
        QTest::newRow("owner only, new file") << FileRights::OwnerOnly << -1 << 0600;
        QTest::newRow("owner only, file others could read") << FileRights::OwnerOnly << 0644 << 0600;
    }

    void saveTextFileRights()
    {
        QFETCH(FileRights, rights);
        QFETCH(int, before);
        QFETCH(int, expected);

        // Fixes the umask so that the result doesn't depend on who runs the test: a new file asked
        // for with 0666 ends up as 0644 under 022.
        const FileModes::ScopedUmask mask(022);
        const QString path = pathOf(QStringLiteral("rights.txt"));
        QFile::remove(path);
        if (before >= 0) {
            writeBytes(path, "old");
            // Sets the rights explicitly, because those from writeBytes depend on the umask and
            // 0640 or 0644 has to be exact.
            QVERIFY(FileModes::setMode(path, before));
        }
        SaveTextFile(path, QStringLiteral("Vergi No 1234567890"), rights);
        COMPARE_RIGHTS(FileModes::modeOf(path), expected);
        QCOMPARE(readBytes(path), QByteArray("Vergi No 1234567890\r\n"));
    }

    // A private file is its owner's alone from its creation, before its first byte, not made so
    // afterwards: whatever the umask and whatever rights the file it replaces had. The umask is the
    // process's own again afterwards.
    void privateFileFromItsCreation_data()
    {
        QTest::addColumn<int>("umask");
        QTest::addColumn<int>("before"); // -1: no file yet

        QTest::newRow("new file, umask 022") << 022 << -1;
        QTest::newRow("new file, umask 000") << 0 << -1;
        QTest::newRow("file others could read") << 022 << 0644;
        QTest::newRow("file anyone could change, umask 000") << 0 << 0666;
    }

    void privateFileFromItsCreation()
    {
        QFETCH(int, umask);
        QFETCH(int, before);

        const FileModes::ScopedUmask mask(umask);
        const QString path = pathOf(QStringLiteral("private.txt"));
        QFile::remove(path);
        if (before >= 0) {
            writeBytes(path, "old");
            QVERIFY(FileModes::setMode(path, before));
        }
        // QSaveFile writes to a temporary file beside the target and puts it in place on commit,
        // so there are two moments to check: the open temporary file now and the finished file at
        // the end.
        QSaveFile file(path);
        QVERIFY(PrivateFiles::openOwnerOnly(file, QIODevice::WriteOnly));
        // Asked through the open handle and before the write, since the path still leads to the
        // old file or to none.
        COMPARE_RIGHTS(FileModes::modeOfOpenFile(file.handle()), 0600);
        QCOMPARE(FileModes::currentUmask(), umask);
        // The text has 19 characters, all ASCII, so 19 bytes must be accepted.
        QCOMPARE(file.write("Vergi No 1234567890"), 19);
        QVERIFY(file.commit());
        // The commit must not bring back the rights of the file it replaced, such as 0644 or 0666.
        COMPARE_RIGHTS(FileModes::modeOf(path), 0600);
    }

    // The parent folders don't exist and SaveTextFile is expected not to create them but to raise
    // AppError.
    void saveTextFileFailsWithTheSystemsReason()
    {
        const QString path = pathOf(QStringLiteral("missing/folder/x.txt"));
        try {
            SaveTextFile(path, QStringLiteral("a"));
            // Reached only if nothing was thrown; without it a silent success would pass the test.
            QFAIL("no error raised");
        } catch (const AppError& error) {
            // The message must name the path as the user's system writes it, hence the native
            // separators.
            QVERIFY2(error.text().contains(QDir::toNativeSeparators(path)), qPrintable(error.text()));
        }
    }

    // The reverse of saving: the mark is used to choose the encoding and isn't part of the text.
    // Any kind of break becomes CR LF, and a last line without one gets it, so "Ğü\nb" loads with
    // two breaks.
    void loadTextFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ANSI") << QByteArray("\xD0\xFC\nb") << QStringLiteral("Ğü\r\nb\r\n");
        QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF\xC4\x9E\rx\r\n") << QStringLiteral("Ğ\r\nx\r\n");
        QTest::newRow("UTF-16 LE mark") << QByteArray("\xFF\xFE\x1E\x01\n\0", 6) << QStringLiteral("Ğ\r\n");
        QTest::newRow("UTF-16 BE mark") << QByteArray("\xFE\xFF\x01\x1E", 4) << QStringLiteral("Ğ\r\n");
        // An empty file has no lines, so no break is added and the text stays empty.
        QTest::newRow("empty file") << QByteArray() << QString();
    }

    void loadTextFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        const QString path = pathOf(QStringLiteral("load.txt"));
        writeBytes(path, bytes);
        QCOMPARE(LoadTextFile(path), text);
    }

    void loadTextFileFailsForMissingFile()
    {
        // The name is used nowhere else in these tests, so no earlier slot can have created the
        // file in the shared folder.
        QVERIFY_THROWS_EXCEPTION(AppError, LoadTextFile(pathOf(QStringLiteral("nothing-here.txt"))));
    }

    // The text is encoded as UTF-8 first, and lines break after 76 characters. 57 bytes are 19
    // groups of three, which give 19 times 4, exactly 76 characters.
    void base64Encode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("abc") << QStringLiteral("abc") << QStringLiteral("YWJj");
        QTest::newRow("one byte padded") << QStringLiteral("a") << QStringLiteral("YQ==");
        QTest::newRow("two bytes padded") << QStringLiteral("ab") << QStringLiteral("YWI=");
        QTest::newRow("UTF-8 bytes") << QStringLiteral("Ş") << QStringLiteral("xZ4=");
        // "aaa" encodes to "YWFh", so this is one full line for 57 letters "a".
        const QString line = QStringLiteral("YWFh").repeated(19);
        // A full line is always closed with CR LF, even when nothing follows, while a partial last
        // line isn't. Byte 58 therefore stands alone as "YQ==" with no break behind it.
        QTest::newRow("57 bytes: line break at the very end")
            << QStringLiteral("a").repeated(57) << line + QStringLiteral("\r\n");
        QTest::newRow("58 bytes: rest padded, no break after it")
            << QStringLiteral("a").repeated(58) << line + QStringLiteral("\r\nYQ==");
        QTest::newRow("114 bytes: two full lines")
            << QStringLiteral("a").repeated(114) << line + QStringLiteral("\r\n") + line + QStringLiteral("\r\n");
        // 54 bytes make 18 full groups, and the remaining two give "YWE=". That is 76 characters
        // too, but the line holds only 56 bytes, so it gets no break.
        QTest::newRow("56 bytes: no break")
            << QStringLiteral("a").repeated(56) << QStringLiteral("YWFh").repeated(18) + QStringLiteral("YWE=");
    }

    void base64Encode()
    {
        QFETCH(QString, text);
        QFETCH(QString, encoded);
        QCOMPARE(Base64EncodeText(text), encoded);
    }

    // Decoding is lenient: characters outside the alphabet are skipped, and padding isn't
    // required.
    void base64Decode_data()
    {
        QTest::addColumn<QString>("encoded");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("line break skipped") << QStringLiteral("YW\r\nJj") << QStringLiteral("abc");
        QTest::newRow("padding") << QStringLiteral("YQ==") << QStringLiteral("a");
        // Two characters carry 12 bits, enough for one byte; three carry 18 bits and give two. A
        // lone one has only 6 bits and is dropped.
        QTest::newRow("two trailing characters give one byte") << QStringLiteral("YWJjYQ") << QStringLiteral("abca");
        QTest::newRow("three trailing characters give two bytes") << QStringLiteral("YWI") << QStringLiteral("ab");
        QTest::newRow("lone trailing character gives none") << QStringLiteral("YWJjY") << QStringLiteral("abc");
        QTest::newRow("foreign characters skipped") << QStringLiteral("Y W*J.j ü") << QStringLiteral("abc");
        QTest::newRow("UTF-8 bytes") << QStringLiteral("xZ4=") << QStringLiteral("Ş");
        // The encoded form is plain ASCII although the path has a Turkish letter, which takes two
        // bytes in UTF-8: 15 bytes give 20 characters without padding.
        QTest::newRow("path on a command line")
            << QStringLiteral("QzpcQXLFn2l2XGEudG1w") << QStringLiteral("C:\\Arşiv\\a.tmp");
    }

    void base64Decode()
    {
        QFETCH(QString, encoded);
        QFETCH(QString, text);
        QCOMPARE(Base64DecodeText(encoded), text);
    }

    void base64TextRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("leading byte-order mark") << QStringLiteral("\uFEFFabc");
        QTest::newRow("only a byte-order mark") << QStringLiteral("\uFEFF");
        QTest::newRow("inner byte-order mark") << QStringLiteral("a\uFEFFb");
        QTest::newRow("Turkish letters") << QStringLiteral("ĞÜŞİÖÇığüşöç");
    }

    void base64TextRoundTrip()
    {
        QFETCH(QString, text);
        QCOMPARE(Base64DecodeText(Base64EncodeText(text)), text);
    }

    // Tests the stream functions on binary data, with the text functions out of play, against Qt's
    // own encoder.
    void base64StreamsRoundTripOverPieces()
    {
        // Longer than several encoder pieces, so groups and lines straddle piece borders.
        QByteArray data;
        // 7 has no common factor with 256, so the bytes run through all 256 values. 5000 is
        // divisible by neither 3 nor 57, so the data also ends with a padded group and a partial
        // line.
        for (int i = 0; i < 5000; ++i)
            data.append(char(i * 7 % 256));
        QBuffer in(&data);
        QByteArray encoded;
        QBuffer out(&encoded);
        in.open(QIODevice::ReadOnly);
        out.open(QIODevice::WriteOnly);
        Base64EncodeStream(in, out);
        QByteArray expected;
        const QByteArray plain = data.toBase64();
        // Qt gives one long line, so the breaks are added here by the rule for full lines. 5000
        // bytes give 6668 characters: 87 lines of 76 with a break, then 56 characters without one.
        for (qsizetype at = 0; at < plain.size(); at += 76)
            expected += plain.mid(at, 76) + (plain.size() - at >= 76 ? "\r\n" : "");
        QCOMPARE(encoded, expected);

        // Decodes the wrapped output, so the line breaks must be skipped even where they fall
        // between two pieces.
        QBuffer encodedIn(&encoded);
        QByteArray decoded;
        QBuffer decodedOut(&decoded);
        encodedIn.open(QIODevice::ReadOnly);
        decodedOut.open(QIODevice::WriteOnly);
        Base64DecodeStream(encodedIn, decodedOut);
        QCOMPARE(decoded, data);
    }

    // Has to change along with the program's version. The casts are needed because QCOMPARE wants
    // both sides to be of the same type.
    void versionText()
    {
        const FileVersion version = GetFileVersionNumbers();
        QCOMPARE(version.major, quint16(1));
        QCOMPARE(version.minor, quint16(4));
        QCOMPARE(version.release, quint16(0));
        QCOMPARE(version.build, quint16(0));
        // The text shows the major and minor number only; release and build are left out.
        QCOMPARE(GetVersionText(), QStringLiteral("1.4"));
    }

    void appFolder()
    {
        const QString folder = GetAppFolder();
        QVERIFY(folder.endsWith(QDir::separator()));
        // Both sides are made canonical, so that links, the trailing separator and the separator
        // style don't count as differences.
        QCOMPARE(QDir(folder).canonicalPath(), QDir(QCoreApplication::applicationDirPath()).canonicalPath());
    }
};

// Runs the slots under a QCoreApplication without any GUI, which applicationDirPath needs. The moc
// file must be included below, since the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_GUILESS_MAIN(tst_ExLib)
#include "tst_exlib.moc"
