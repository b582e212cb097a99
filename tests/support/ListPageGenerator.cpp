/*
 * Builds HTML result pages from options, either as a current declaration list or as an archive
 * list. pages() cuts the row count into pages, row() draws the data of one row, and page() puts
 * head, title, table and optional counter around the rows. The draws share one generator seeded
 * from the options, so an added or moved draw changes what follows for the same seed. Irregular
 * pages get missing cells, odd spacing, changed case and repeated identifiers through chance().
 */
#include "ListPageGenerator.h"

#include <QRandomGenerator>

namespace {

// The window title's markup is shared by both kinds of page; the text that page() appends tells
// them apart.
const QString kTitleClass = QStringLiteral("<DIV class=\"alphacube_title title_window top_draggable\">");
const QString kHint = QStringLiteral("<DIV id=ipucu>Vergi Kimlik Numarası kolonunda bulunan mükelllef Ad Soyad / "
                                     "Unvan bilgisi görüntülenir.</DIV>");
const QString kComment = QStringLiteral("<!--bu alanlar onaySonuc.jsp icinde de guncelleniyor-->");

const QStringList kTypes = {QStringLiteral("KDV1"), QStringLiteral("MUHSGK"), QStringLiteral("KDV2"),
                            QStringLiteral("GEKAP"), QStringLiteral("DAMGA")};
const QStringList kOffices = {QStringLiteral("KADIKÖY"), QStringLiteral("BEŞİKTAŞ"), QStringLiteral("ŞİŞLİ"),
                              QStringLiteral("ÇANKAYA"), QStringLiteral("KARŞIYAKA")};
const QStringList kNames = {QStringLiteral("ACME Ltd. Şti."), QStringLiteral("Öztürk İnşaat A.Ş."),
                            QStringLiteral("AHMET YILMAZ"), QStringLiteral("ığüşöç Gıda"),
                            QStringLiteral("Kaya & Oğulları")};
// Irregular pages' names as the serialiser writes them when they hold the markup's own characters, and
// texts that only look like references.
const QStringList kNamesWithReferences = {
    QStringLiteral("ÇINAR; &quot;ÖZ&quot; YAPI A.Ş."), QStringLiteral("Kaya &amp; O&#287;ullar&#x131;"),
    QStringLiteral("&nbsp;D&#39;ORO &foo; & Co&nbsp;"), QStringLiteral("Yarım &quot")};

struct Row
{
    QString id;
    QString type, vkn, name, office, period, status;
};

// Meant for one pages() call: m_random moves on with each draw, so a second call on the same
// object would give other rows.
class Generator
{
public:
    explicit Generator(const ListPageOptions& options) : m_o(options), m_random(options.seed) {}

    QStringList pages()
    {
        QStringList result;
        const int total = m_o.rows;
        // With 25 rows and a page size of 10, first takes 0, 10 and 20, which gives rows 1-10,
        // 11-20 and 21-25. With no rows the second condition still lets one empty page through,
        // whose counter reads "1 - 0 / 0".
        for (int first = 0; first < total || (total == 0 && result.isEmpty()); first += m_o.pageSize) {
            const int last = qMin(first + m_o.pageSize, total);
            QList<Row> rows;
            for (int i = first; i < last; ++i)
                rows.append(row(i));
            result.append(page(rows, first + 1, last, total));
            // A page size of 0 would never move first forward, so the loop ends after one page.
            if (m_o.pageSize <= 0)
                break;
        }
        return result;
    }

private:
    // On regular pages the left side is false and no number is drawn, so the irregular cases cost
    // the regular sequence nothing.
    bool chance(int percent) { return m_o.irregular && int(m_random.bounded(100)) < percent; }
    QString pick(const QStringList& list) { return list[int(m_random.bounded(quint32(list.size())))]; }

    // Regular identifiers are unique: row 7 gets 100007. Irregular ones run from 0 to 39, some
    // with an "x", so "1", "12" and "1x" can meet on one page and a search for "row1" also hits
    // "row12".
    QString id(int i)
    {
        if (!m_o.irregular)
            return QString::number(100000 + i);
        // Short identifiers from a small range collide by prefix and repeat.
        const int n = int(m_random.bounded(quint32(40)));
        return chance(10) ? QString::number(n) + QStringLiteral("x") : QString::number(n);
    }

    Row row(int i)
    {
        Row r;
        r.id = id(i);
        r.type = pick(kTypes);
        // The LL suffix makes the sum 64 bits wide, so large row numbers do not overflow. Row 2
        // gets 1000015838.
        r.vkn = QString::number(1000000000LL + 7919LL * i);
        r.name = chance(15) ? pick(kNamesWithReferences) : pick(kNames);
        r.office = pick(kOffices);
        // A single arg() fills both %1 marks with the month, padded to two digits. Row 0 gives
        // 01/2026-01/2026, row 11 gives month 12, and row 12 starts again at 01.
        r.period = QStringLiteral("%1/2026-%1/2026").arg(i % 12 + 1, 2, 10, QLatin1Char('0'));
        // Counts from 1: with cancelledEvery at 3, the rows with i = 2, 5, 8 are cancelled. 0
        // turns it off and also guards the remainder against division by zero.
        const bool cancelled = m_o.cancelledEvery > 0 && (i + 1) % m_o.cancelledEvery == 0;
        r.status = cancelled ? QStringLiteral("Iptal") : QStringLiteral("Onaylandı");
        // Replaces the status whether or not the row was cancelled, with variants in letter case
        // and dotted or dotless i, or with no text.
        if (chance(10))
            r.status = pick({QStringLiteral("ONAYLANDı"), QStringLiteral("ONAYLANDI"), QStringLiteral("Iptal"),
                             QStringLiteral("Onaylandi"), QString()});
        return r;
    }

    // A missing cell shifts the cells after it one column to the left, while an empty one keeps
    // the columns in place. The second draw happens only if the first did not apply.
    QString cell(const QString& tag, const QString& value)
    {
        if (chance(4))
            return QString(); // the cell is missing
        if (chance(4))
            return tag + QStringLiteral("</TD>"); // the cell is empty
        return tag + value + QStringLiteral("</TD>");
    }

    // The identifier stands in the row's own id, in the id of the status cell and in the actions
    // cell. Row 100007 has "row100007" and "durum100007".
    QString listRow(const Row& r)
    {
        const QString nameCell = chance(20) ? QString(QStringLiteral("<TD>") + r.name + QStringLiteral("</TD>"))
                                            : QStringLiteral("<TD title=\"") + r.name + QStringLiteral("\">") + r.name +
                                                  QStringLiteral("</TD>");
        const QString statusSpacing = chance(20) ? QStringLiteral("&nbsp; ") : QStringLiteral("&nbsp;");
        QString text = QStringLiteral("<TR id=row") + r.id + QStringLiteral(" class=satir>") +
                       cell(QStringLiteral("<TD>"), r.type) + (chance(5) ? QString() : nameCell) +
                       cell(QStringLiteral("<TD align=left>"), r.vkn) +
                       cell(QStringLiteral("<TD align=left>"), r.office) +
                       cell(QStringLiteral("<TD align=center>"), r.period) +
                       cell(QStringLiteral("<TD id=durum") + r.id + QStringLiteral("><IMG src=\"/images/durum.gif\">"),
                            statusSpacing + r.status) +
                       actionsCell(r.id);
        // The line break is written even when the closing tag is left out, so the next row still
        // begins on a new line.
        return text + (chance(3) ? QString() : QStringLiteral("</TR>")) + u'\n';
    }

    // Unlike in the current list, the row tag carries no identifier; it appears only in the status
    // cell and the actions cell. When the status cell is dropped, the links and the hidden input
    // are the only places left to find it.
    QString archiveRow(const Row& r)
    {
        const QString nameCell = chance(20) ? QString(QStringLiteral("<TD>") + r.name + QStringLiteral(" </TD>"))
                                            : QStringLiteral("<TD title=\"") + r.name + QStringLiteral("\">") + r.name +
                                                  QStringLiteral("</TD>");
        const QString statusText = chance(10) ? r.status : QStringLiteral(" ") + r.status + QStringLiteral(" ");
        const QString marker = chance(5) ? QStringLiteral("<td id=durumTD") : QStringLiteral("<TD id=durumTD");
        return QStringLiteral("<TR class=satir onmouseover=\"this.className='satirSecili'\" "
                              "onmouseout=\"this.className='satir'\">") +
               cell(QStringLiteral("<TD>"), r.type) + cell(QStringLiteral("<TD align=left>"), r.vkn) +
               (chance(5) ? QString() : nameCell) + cell(QStringLiteral("<TD align=left>"), r.office) +
               cell(QStringLiteral("<TD align=center>"), r.period) +
               (chance(3) ? QString()
                          : marker + r.id + QStringLiteral("><IMG src=\"/images/durum.gif\">") + statusText +
                                QStringLiteral("</TD>")) +
               (chance(3) ? QString() : kComment) + actionsCell(r.id) + QStringLiteral("</TR>\n");
    }

    // The links a row offers: the declaration, the accrual and the portal's messages.
    static QString actionsCell(const QString& id)
    {
        // One arg() call replaces every %1, so the links and the hidden input share the same
        // identifier.
        return QStringLiteral(
                   "<TD class=islemler nowrap><A title=\"Beyannameyi görüntüle\" "
                   "href=\"javascript:beyannameGoruntule('%1','0','BEYANNAME')\"><IMG "
                   "src=\"/images/beyanname.gif\" border=0></A> <A title=\"Tahakkuku görüntüle\" "
                   "href=\"javascript:tahakkukGoruntule('%1','0','TAHAKKUK')\"><IMG src=\"/images/tahakkuk.gif\" "
                   "border=0></A> <A title=\"Mesajlar\" href=\"javascript:mesajGoster('%1')\"><IMG "
                   "src=\"/images/mesaj.gif\" border=0></A><INPUT type=hidden name=secim value=%1></TD>")
            .arg(id);
    }

    // The regular form is beyannameTipleri['100007'] = 'KDV1'; with the type drawn anew and not
    // taken from the row, so the script table and the type cell of one identifier can differ.
    QString tableEntry(const QString& id)
    {
        const QString marker = chance(5) ? QStringLiteral("BeyannameTipleri[") : QStringLiteral("beyannameTipleri[");
        const QString quote = chance(3) ? QString() : QStringLiteral("'");
        return marker + quote + id + quote + QStringLiteral("] = '") + pick(kTypes) + QStringLiteral("';\n");
    }

    QString page(const QList<Row>& rows, int first, int last, int total)
    {
        QString text =
            QStringLiteral("<HTML><HEAD><TITLE>e-Beyanname</TITLE>") + pageHead() + QStringLiteral("</HEAD><BODY>\n");
        if (m_o.archive) {
            text += kTitleClass + QStringLiteral("Arşiv Beyanname Listesi</DIV>\n<TABLE id=arsivListe>\n");
            for (const Row& r : rows)
                text += archiveRow(r);
            text += QStringLiteral("</TABLE>\n");
        } else {
            text += kTitleClass + QStringLiteral("Beyanname Listesi</DIV>\n") + kHint + QStringLiteral("\n<SCRIPT>\n");
            for (const Row& r : rows)
                text += tableEntry(r.id);
            // Reached only on irregular pages, where id() ignores its argument and draws at
            // random; the 0 has no effect.
            if (chance(30))
                text += tableEntry(id(0)); // in the table without a row
            text += QStringLiteral("</SCRIPT>\n<TABLE id=beyannameListe>\n");
            for (const Row& r : rows)
                text += listRow(r);
            text += QStringLiteral("</TABLE>\n");
        }
        if (m_o.counter)
            text += QStringLiteral("<TABLE><TR>") + PageCounter(first, last, total) +
                    QStringLiteral("<TD><A title=\"İlk Sayfa\" href=\"#\">&lt;&lt;</A> <A title=\"Sonraki Sayfa\" "
                                   "href=\"#\">&gt;</A></TD></TR></TABLE>\n");
        return text + QStringLiteral("</BODY></HTML>");
    }

    // Style and script that every result page carries in its head.
    static QString pageHead()
    {
        QString head = QStringLiteral("<STYLE type=text/css>");
        for (const char* name : {"satir", "satirSecili", "baslik", "islemler", "sayfalama", "uyari", "bilgi"})
            head += QStringLiteral(".%1 { font-family: Tahoma, Verdana, Arial; font-size: 11px; color: #333333; "
                                   "background-color: #f4f4f4; border-bottom: 1px solid #cccccc; padding: 2px 4px; }\n")
                        .arg(QLatin1String(name));
        head += QStringLiteral("</STYLE><SCRIPT type=text/javascript>\n");
        for (const char* name : {"beyannameGoruntule", "tahakkukGoruntule", "mesajGoster", "sayfaDegistir"})
            head +=
                QStringLiteral("function %1(oid, tip, tur) {\n  var adres = '/dispatch?cmd=IMAJ&subcmd=' + tur + "
                               "'&goruntuTip=' + tip + '&beyannameOid=' + oid + '&TOKEN=' + document.getElementById("
                               "'TOKEN').value;\n  window.open(adres, '_blank', 'width=800,height=600,resizable=yes,"
                               "scrollbars=yes');\n  return false;\n}\n")
                    .arg(QLatin1String(name));
        return head + QStringLiteral("</SCRIPT>");
    }

    ListPageOptions m_o;
    QRandomGenerator m_random;
};

} // namespace

QStringList GenerateListPages(const ListPageOptions& options)
{
    return Generator(options).pages();
}

// Used by page() as well, so a caller gets exactly the counter cell that the generated pages
// contain. Each arg() fills the lowest mark still open: 11, 20 and 25 give "11 - 20 / 25".
QString PageCounter(int first, int last, int total)
{
    return QStringLiteral("<TD><B><FONT size=2>%1 - %2 / %3</FONT></B></TD>").arg(first).arg(last).arg(total);
}
