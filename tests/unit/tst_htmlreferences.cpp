/*
 * Feeds tables of texts to DecodeHtmlReferences and ShownText and compares each result with a
 * fixed answer. The first table sets out which references decode and which stay exactly as
 * written, and the second repeats short pieces to put load on the same function. The third covers
 * ShownText, which decodes in the same way and then turns control characters into blanks and
 * blanks or drops no-break spaces.
 */
#include "HtmlReferences.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Known answers of the reference decoding that every value read from a list page goes through.
class tst_HtmlReferences : public QObject
{
    Q_OBJECT

private slots:
    void decodes_data();
    void decodes();
    void longTextsDecodeAsTheirPieces_data();
    void longTextsDecodeAsTheirPieces();
    void shownText_data();
    void shownText();
};

// Two kinds of rows: complete, valid references that are replaced by their character, and anything
// else, which must come out unchanged down to the last character. Nothing is dropped or replaced
// by a substitute sign.
void tst_HtmlReferences::decodes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no reference") << u"ÇAĞRI ÖZTÜRK"_s << u"ÇAĞRI ÖZTÜRK"_s;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("the markup's own") << u"&quot;ÖZ&quot; &amp; &apos;A&apos; &lt;B&gt;"_s << u"\"ÖZ\" & 'A' <B>"_s;
    // Covers the small and the capital x as well as leading zeros: 00160 is still 160, the
    // no-break space. It stays U+00A0 here; turning it into a blank is left to ShownText.
    QTest::newRow("no-break space, named and numeric")
        << u"&nbsp;A&#160;B&#xA0;C&#XA0;D&#00160;"_s << u"\u00A0A\u00A0B\u00A0C\u00A0D\u00A0"_s;
    // &imath; and &inodot; are two names of one letter, which is why the expected text has ı twice
    // in a row.
    QTest::newRow("Turkish letters by name")
        << u"&Ccedil;&ccedil;&Gbreve;&gbreve;&Idot;&imath;&inodot;&Ouml;&ouml;&Scedil;&scedil;&Uuml;&uuml;"_s
        << u"ÇçĞğİııÖöŞşÜü"_s;
    QTest::newRow("other Latin-1 names, first and last") << u"&iexcl;&Agrave;&yuml;&eacute;"_s << u"¡Àÿé"_s;
    QTest::newRow("signs of the Turkish code page") << u"&euro;&ndash;&hellip;&rsquo;"_s << u"€–…’"_s;
    QTest::newRow("decimal") << u"O&#39;NEIL &#350;"_s << u"O'NEIL Ş"_s;
    QTest::newRow("decimal with leading zeros") << u"&#00039;"_s << u"'"_s;
    QTest::newRow("hexadecimal, either case of x and digits") << u"&#x15F;&#X15e;&#x131;"_s << u"şŞı"_s;
    // Browsers read the numbers 128 to 159 as the bytes of Windows-1252.
    QTest::newRow("128 to 159 as Windows-1252, decimal")
        << u"&#128;&#130;&#131;&#132;&#133;&#134;&#135;&#136;&#137;&#138;&#139;&#140;&#142;"_s << u"€‚ƒ„…†‡ˆ‰Š‹ŒŽ"_s;
    // With the decimal row above, this covers the 27 numbers from 128 to 159 that have a
    // Windows-1252 character. For example, x91 is 145 and gives ‘. The gaps, such as x9D, are in
    // the row on free bytes.
    QTest::newRow("128 to 159 as Windows-1252, hexadecimal")
        << u"&#x91;&#x92;&#x93;&#x94;&#x95;&#x96;&#x97;&#x98;&#x99;&#x9A;&#x9b;&#x9C;&#x9E;&#x9F;"_s
        << u"‘’“”•–—˜™š›œžŸ"_s;
    // 150 gives the dash and 146 the apostrophe; taken as plain code points, both would be
    // invisible control characters.
    QTest::newRow("a dash and an apostrophe in a name") << u"ÖZ&#150;YAPI O&#146;NEIL"_s << u"ÖZ–YAPI O’NEIL"_s;
    QTest::newRow("the five bytes Windows-1252 leaves free keep their control character")
        << u"&#129;&#141;&#143;&#144;&#157;"_s << u"\u0081\u008D\u008F\u0090\u009D"_s;
    // 127 and 160 are the neighbours of the remapped range and keep their own code points.
    QTest::newRow("just outside the range") << u"&#127;&#160;&#x7F;"_s << u"\u007F\u00A0\u007F"_s;
    QTest::newRow("control characters decode, to be blanked by the shown text")
        << u"A&#9;B&#10;C&#13;D&#x1F;"_s << u"A\tB\nC\rD\u001F"_s;
    // 128512 is 0x1F600 in decimal. The character takes two UTF-16 units in a QString, so it has
    // to be written as a surrogate pair.
    QTest::newRow("beyond the basic plane") << u"&#x1F600;&#128512;"_s << u"\U0001F600\U0001F600"_s;
    // The output is not read again: &amp;quot; becomes &quot; and stops there. A second pass would
    // turn text that the page shows literally into other characters.
    QTest::newRow("decoded once") << u"&amp;quot; &amp;amp; &amp;#39;"_s << u"&quot; &amp; &#39;"_s;
    QTest::newRow("names are case-sensitive") << u"&QUOT;&Amp;&NBSP;"_s << u"&QUOT;&Amp;&NBSP;"_s;
    QTest::newRow("unknown name") << u"A &foo; B"_s << u"A &foo; B"_s;
    QTest::newRow("bare ampersand") << u"İNŞAAT & TİCARET"_s << u"İNŞAAT & TİCARET"_s;
    // The first two ampersands begin nothing and stay, the third begins &amp; and becomes one
    // ampersand, and the last stays: four in all.
    QTest::newRow("ampersands in a row") << u"&&&amp;&"_s << u"&&&&"_s;
    QTest::newRow("name without semicolon") << u"A &amp B"_s << u"A &amp B"_s;
    // From here on the text ends inside a reference. It stays as it is, and the decoder must not
    // read past the end.
    QTest::newRow("cut off at the end, named") << u"ÇINAR &quot"_s << u"ÇINAR &quot"_s;
    QTest::newRow("cut off at the end, decimal") << u"A &#39"_s << u"A &#39"_s;
    QTest::newRow("cut off at the end, hexadecimal") << u"A &#x"_s << u"A &#x"_s;
    QTest::newRow("only the ampersand at the end") << u"A &"_s << u"A &"_s;
    QTest::newRow("only &# at the end") << u"A &#"_s << u"A &#"_s;
    // The a in the last piece is no decimal digit, and without an x the number is not hexadecimal.
    QTest::newRow("no digits") << u"&#;&#x;&#a;"_s << u"&#;&#x;&#a;"_s;
    // The 1 alone is not decoded: the F stands where the semicolon is required, so the whole piece
    // stays.
    QTest::newRow("hexadecimal digits without x") << u"&#1F;"_s << u"&#1F;"_s;
    QTest::newRow("code point zero") << u"&#0;"_s << u"&#0;"_s;
    // 0xD800 is the first surrogate and 57343 (0xDFFF) the last; neither is a character on its
    // own.
    QTest::newRow("surrogate") << u"&#xD800;&#57343;"_s << u"&#xD800;&#57343;"_s;
    // 0x110000 is one past the last code point, 0x10FFFF. The second number does not fit into 64
    // bits, so a sum that wrapped around could pass for a valid character.
    QTest::newRow("beyond the last code point")
        << u"&#x110000;&#99999999999999999999;"_s << u"&#x110000;&#99999999999999999999;"_s;
    QTest::newRow("a name longer than any known") << u"&abcdefghijklmnop;"_s << u"&abcdefghijklmnop;"_s;
    // After giving up on "&am" the decoder has to go on at the second ampersand, not behind it, or
    // the valid &amp; would be missed.
    QTest::newRow("a reference right after a malformed one") << u"&am&amp;"_s << u"&am&"_s;
    QTest::newRow("blank inside") << u"& amp;&#3 9;"_s << u"& amp;&#3 9;"_s;
}

void tst_HtmlReferences::decodes()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(DecodeHtmlReferences(text), expected);
}

// Long texts made of one piece again and again, as a hostile list might hold: the answer is the
// piece's answer repeated, each piece read on its own.
void tst_HtmlReferences::longTextsDecodeAsTheirPieces_data()
{
    QTest::addColumn<QString>("piece");
    QTest::addColumn<QString>("expected");
    // None of these pieces is a complete reference, even with the next copy behind it, so each is
    // its own expected answer.
    for (const QString& piece : {u"&"_s, u"&#"_s, u"&#x"_s, u"&#1"_s, u"&quot"_s, u"&abcdefgh"_s, u"&#9999999"_s})
        QTest::newRow(qPrintable(piece)) << piece << piece;
    QTest::newRow("&amp;") << u"&amp;"_s << u"&"_s;
    QTest::newRow("&#x15F;") << u"&#x15F;"_s << u"ş"_s;
}

void tst_HtmlReferences::longTextsDecodeAsTheirPieces()
{
    QFETCH(QString, piece);
    QFETCH(QString, expected);
    // A decoder that searched from each ampersand to the end of the text would do quadratic work
    // here: "&abcdefgh" makes 180000 characters with 20000 ampersands, about 1.8 billion steps.
    QCOMPARE(DecodeHtmlReferences(piece.repeated(20000)), expected.repeated(20000));
}

// A value as the page shows it: no control character and no no-break space is left in it, in
// whatever form the markup holds them, so that the export's columns and rows stay as they are and
// one name on the screen is one value.
void tst_HtmlReferences::shownText_data()
{
    QTest::addColumn<QString>("text");
    // A plain bool in the table; shownText() maps it to the NoBreakSpaces value.
    QTest::addColumn<bool>("dropNoBreakSpaces");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain text as it is") << u"ÇAĞRI ÖZTÜRK"_s << false << u"ÇAĞRI ÖZTÜRK"_s;
    QTest::newRow("references decoded once") << u"A &amp;amp; &#x15F;"_s << false << u"A &amp; ş"_s;
    // The named, decimal, hexadecimal and raw forms become one ordinary blank each.
    QTest::newRow("every form of the no-break space is one blank")
        << u"&nbsp;A&#160;B&#xA0;C\u00A0"_s << false << u" A B C "_s;
    QTest::newRow("no-break spaces dropped") << u"&nbsp;Onaylandı&#160;\u00A0"_s << true << u"Onaylandı"_s;
    // Only the no-break space is dropped; the ordinary blank after it is kept.
    QTest::newRow("dropped, a blank after them stays") << u"&#160; Onaylandı"_s << true << u" Onaylandı"_s;
    // One blank per character, without merging: the two references &#10;&#13; give two blanks.
    QTest::newRow("tabs and line breaks written as references")
        << u"AYŞE&#9;GÜLEÇ&#10;&#13;A.Ş."_s << false << u"AYŞE GÜLEÇ  A.Ş."_s;
    QTest::newRow("raw tabs and line breaks") << u"AYŞE\tGÜLEÇ\r\nA.Ş."_s << false << u"AYŞE GÜLEÇ  A.Ş."_s;
    // Covers control characters on both sides of ASCII: U+0085 is blanked in its raw form, and
    // &#x81; is decoded to U+0081 first and blanked then.
    QTest::newRow("other control characters, raw and written")
        << u"A\u0001B\u007FC\u0085D&#x81;E&#127;"_s << false << u"A B C D E "_s;
    // Decoding has to come before blanking and use the Windows-1252 reading: 150 becomes a dash
    // and survives, whereas U+0096 would turn into a blank.
    QTest::newRow("a C1 reference is a character, not a control") << u"ÖZ&#150;YAPI"_s << false << u"ÖZ–YAPI"_s;
    // Blanks at both ends are kept, two on each side here, so a caller that wants them gone has to
    // trim.
    QTest::newRow("not trimmed") << u" &#9;A\t "_s << false << u"  A  "_s;
}

void tst_HtmlReferences::shownText()
{
    QFETCH(QString, text);
    QFETCH(bool, dropNoBreakSpaces);
    QFETCH(QString, expected);
    QCOMPARE(ShownText(text, dropNoBreakSpaces ? NoBreakSpaces::Dropped : NoBreakSpaces::Blanks), expected);
}

QTEST_GUILESS_MAIN(tst_HtmlReferences)
#include "tst_htmlreferences.moc"
