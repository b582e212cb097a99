/*
 * Pins down how character references such as &amp; or &#39; are turned into characters and which
 * malformed ones are left alone. The first table pairs single cases with their results; the second
 * repeats short pieces 20000 times and expects the same answer as for one piece, repeated. A
 * reference counts here only with its semicolon, and what cannot be decoded passes through
 * unchanged instead of being dropped.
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
};

void tst_HtmlReferences::decodes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no reference") << u"ÇAĞRI ÖZTÜRK"_s << u"ÇAĞRI ÖZTÜRK"_s;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("the markup's own") << u"&quot;ÖZ&quot; &amp; &apos;A&apos; &lt;B&gt;"_s << u"\"ÖZ\" & 'A' <B>"_s;
    QTest::newRow("no-break space becomes a plain space") << u"&nbsp;A&nbsp;B&nbsp;"_s << u" A B "_s;
    QTest::newRow("Turkish letters by name")
        << u"&Ccedil;&ccedil;&Gbreve;&gbreve;&Idot;&imath;&inodot;&Ouml;&ouml;&Scedil;&scedil;&Uuml;&uuml;"_s
        << u"ÇçĞğİııÖöŞşÜü"_s;
    QTest::newRow("other Latin-1 names, first and last") << u"&iexcl;&Agrave;&yuml;&eacute;"_s << u"¡Àÿé"_s;
    QTest::newRow("signs of the Turkish code page") << u"&euro;&ndash;&hellip;&rsquo;"_s << u"€–…’"_s;
    QTest::newRow("decimal") << u"O&#39;NEIL &#350;"_s << u"O'NEIL Ş"_s;
    QTest::newRow("decimal with leading zeros") << u"&#00039;"_s << u"'"_s;
    QTest::newRow("hexadecimal, either case of x and digits") << u"&#x15F;&#X15e;&#x131;"_s << u"şŞı"_s;
    // 128512 is 0x1F600, so both forms name the same character, which takes two UTF-16 units in a
    // QString.
    QTest::newRow("beyond the basic plane") << u"&#x1F600;&#128512;"_s << u"\U0001F600\U0001F600"_s;
    // The ampersand made from &amp; must not start a new reference, or &amp;quot; would end as a
    // quotation mark.
    QTest::newRow("decoded once") << u"&amp;quot; &amp;amp; &amp;#39;"_s << u"&quot; &amp; &#39;"_s;
    QTest::newRow("names are case-sensitive") << u"&QUOT;&Amp;&NBSP;"_s << u"&QUOT;&Amp;&NBSP;"_s;
    QTest::newRow("unknown name") << u"A &foo; B"_s << u"A &foo; B"_s;
    QTest::newRow("bare ampersand") << u"İNŞAAT & TİCARET"_s << u"İNŞAAT & TİCARET"_s;
    // The first two and the last stand for themselves and the third starts a real reference, which
    // makes four.
    QTest::newRow("ampersands in a row") << u"&&&amp;&"_s << u"&&&&"_s;
    QTest::newRow("name without semicolon") << u"A &amp B"_s << u"A &amp B"_s;
    QTest::newRow("cut off at the end, named") << u"ÇINAR &quot"_s << u"ÇINAR &quot"_s;
    QTest::newRow("cut off at the end, decimal") << u"A &#39"_s << u"A &#39"_s;
    QTest::newRow("cut off at the end, hexadecimal") << u"A &#x"_s << u"A &#x"_s;
    QTest::newRow("only the ampersand at the end") << u"A &"_s << u"A &"_s;
    QTest::newRow("only &# at the end") << u"A &#"_s << u"A &#"_s;
    QTest::newRow("no digits") << u"&#;&#x;&#a;"_s << u"&#;&#x;&#a;"_s;
    QTest::newRow("hexadecimal digits without x") << u"&#1F;"_s << u"&#1F;"_s;
    QTest::newRow("code point zero") << u"&#0;"_s << u"&#0;"_s;
    // 0xD800 is the first surrogate and 57343, or 0xDFFF, the last; neither is a character by
    // itself.
    QTest::newRow("surrogate") << u"&#xD800;&#57343;"_s << u"&#xD800;&#57343;"_s;
    // The last code point is 0x10FFFF. Twenty nines do not fit in 64 bits, so the value must not
    // wrap round into the valid range.
    QTest::newRow("beyond the last code point")
        << u"&#x110000;&#99999999999999999999;"_s << u"&#x110000;&#99999999999999999999;"_s;
    QTest::newRow("a name longer than any known") << u"&abcdefghijklmnop;"_s << u"&abcdefghijklmnop;"_s;
    // The ampersand that ends the malformed &am has to be looked at again as the start of the next
    // reference.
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
    // None of these pieces has a semicolon, so the text stays as it is. Searching for one to the
    // end of the text from each ampersand would take time growing with the square of the length.
    for (const QString& piece : {u"&"_s, u"&#"_s, u"&#x"_s, u"&#1"_s, u"&quot"_s, u"&abcdefgh"_s, u"&#9999999"_s})
        QTest::newRow(qPrintable(piece)) << piece << piece;
    QTest::newRow("&amp;") << u"&amp;"_s << u"&"_s;
    QTest::newRow("&#x15F;") << u"&#x15F;"_s << u"ş"_s;
}

void tst_HtmlReferences::longTextsDecodeAsTheirPieces()
{
    QFETCH(QString, piece);
    QFETCH(QString, expected);
    QCOMPARE(DecodeHtmlReferences(piece.repeated(20000)), expected.repeated(20000));
}

QTEST_GUILESS_MAIN(tst_HtmlReferences)
#include "tst_htmlreferences.moc"
