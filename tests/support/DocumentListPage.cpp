/*
 * Builds the page as one string, with rows in the order of oids; an empty list gives an empty
 * table.
 */
#include "DocumentListPage.h"

#include "DemoDocumentArea.h"
#include "DemoLoginArea.h"

using namespace Qt::StringLiterals;

QString DocumentListPage(const QString& token, const QStringList& oids, bool taxNumbers)
{
    QString rows;
    for (qsizetype i = 0; i < oids.size(); ++i) {
        const QString& oid = oids.at(i);
        // The index is appended as text, not added: row 0 gets 1000000000, row 10 gets
        // 10000000010.
        const QString taxNumberCell =
            taxNumbers ? u"<td align=\"left\">100000000"_s + QString::number(i) + u"</td>"_s : QString();
        // The oid goes in unescaped, also inside a quoted script argument, so it must hold no
        // quotes or markup.
        rows += u"<tr id=\"row"_s + oid + u"\"><td>KDV1</td>"_s + taxNumberCell +
                u"<td><a href=\"#\" onclick=\"beyannameGoruntule('"_s + oid +
                u"')\">Beyanname</a> <a href=\"#\" onclick=\"tahakkukGoruntule('"_s + oid +
                u"')\">Tahakkuk</a></td></tr>\n"_s;
    }
    return u"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Beyanname Listesi</title>"_s +
           DemoLoginArea::sessionScript(token) + DemoDocumentArea::documentScript() + u"</head><body><table>\n"_s +
           rows + u"</table></body></html>"_s;
}
