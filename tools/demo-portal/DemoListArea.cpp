#include "DemoListArea.h"

#include "DemoDocumentArea.h"
#include "DemoHtml.h"
#include "DemoLoginArea.h"
#include "DemoPortal.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

constexpr auto html = "text/html; charset=utf-8";

const QString kHint = u"Vergi Kimlik Numarası kolonunda bulunan mükelllef Ad Soyad / Unvan bilgisinin üzerine "
                      u"gelindiğinde tam unvan görüntülenir."_s;
// Archive rows carry this between the status cell and the document cell, so a reader stepping from
// one sibling node to the next meets a comment there.
const QString kStatusComment = u"<!--bu alanlar onaySonuc.jsp icinde de guncelleniyor-->"_s;

enum class Layout
{
    List,
    Archive
};

struct ListKind
{
    QString name;  // the "tur" parameter
    QString title; // the window title
    Layout layout;
    bool hint;      // the list layouts explain the name column
    bool packageId; // the package windows hold the "paketIcerik" element
};

// The order here is the order of the work area's links. kindNamed hands out pointers into this
// list, so it must not change while requests are answered.
const QList<ListKind> kKinds = {
    {u"paket"_s, u"Paket İçeriği: 2026/01 Dönemi Beyanname Paketi"_s, Layout::List, true, true},
    {u"beyanname"_s, u"Beyanname Listesi"_s, Layout::List, true, false},
    {u"paketArsiv"_s, u"Paket İçeriği: 2025/12 Dönemi Arşiv Paketi"_s, Layout::Archive, false, true},
    {u"arsiv"_s, u"Arşiv Beyanname Listesi"_s, Layout::Archive, false, false},
};

// The match is exact; a missing or unknown "tur" gives null, which refuse turns into a 404.
const ListKind* kindNamed(const QString& name)
{
    for (const ListKind& kind : kKinds) {
        if (kind.name == name)
            return &kind;
    }
    return nullptr;
}

// What one request asks of a list: the options, overridden by the address's own parameters.
struct ListQuery
{
    const ListKind* kind = nullptr;
    QString token;
    int rows = 0;
    int pageSize = 1;
    bool paged = true;
    bool waitNotice = false;
    bool unknownRowMarkup = false;

    // Rounds up: 12 rows at 5 a page give (12 + 4) / 5 = 3 pages. An empty list still counts as
    // one page, so a requested page number can be clamped between 1 and this. readQuery keeps
    // pageSize at 1 or more for the division.
    int pageCount() const { return paged ? qMax(1, (rows + pageSize - 1) / pageSize) : 1; }

    // The parameters the page's script sends again for every page.
    QString parameters() const
    {
        // The two flags are written only when they differ from what readQuery assumes without
        // them. unknownRowMarkup is left out because readQuery takes it from the options each
        // time. Percent-encoding keeps a "&" or "+" in the token from splitting or changing the
        // query.
        return u"tur="_s + kind->name + u"&TOKEN="_s + QString::fromLatin1(QUrl::toPercentEncoding(token)) +
               u"&satir="_s + QString::number(rows) + u"&boyut="_s + QString::number(pageSize) +
               (paged ? QString() : u"&sayac=yok"_s) + (waitNotice ? u"&bekleme=evet"_s : QString());
    }
};

ListQuery readQuery(const DemoPortal& portal, const httplib::Request& request)
{
    const auto parameter = [&request](const char* name) {
        return QString::fromStdString(request.get_param_value(name));
    };
    const DemoPortalOptions& options = portal.options();
    ListQuery query;
    query.kind = kindNamed(parameter("tur"));
    query.token = parameter("TOKEN");
    bool ok = false;
    const int rows = parameter("satir").toInt(&ok);
    // An absent, unreadable or negative number falls back to the option, itself raised to the
    // lowest usable value. "satir=0" is accepted and gives an empty list; "boyut=0" is not,
    // because the page size is a divisor.
    query.rows = ok && rows >= 0 ? rows : qMax(0, options.rows);
    const int pageSize = parameter("boyut").toInt(&ok);
    query.pageSize = ok && pageSize > 0 ? pageSize : qMax(1, options.pageSize);
    query.paged = parameter("sayac") != u"yok"_s;
    // The address can switch the notice on, but it cannot switch off a notice the options ask for.
    query.waitNotice = options.hasFault(u"waitNotice"_s) || parameter("bekleme") == u"evet"_s;
    query.unknownRowMarkup = options.unknownRowMarkup;
    return query;
}

QString attribute(const QString& text)
{
    return DemoHtml::escape(text);
}

// The name cell shows the beginning of a long name; the title attribute holds it whole.
QString shownName(const QString& name)
{
    // A name of up to 22 characters stays whole. A longer one keeps 20 and gains three dots: "ACME
    // GIDA SANAYİ VE TİCARET LİMİTED ŞİRKETİ" becomes "ACME GIDA SANAYİ VE ...".
    return name.size() > 22 ? name.left(20) + u"..."_s : name;
}

// There are two icons for four states: a declaration still waiting for approval gets the same one
// as a cancelled or faulty one, so the status text has to tell them apart.
QString statusIcon(const QString& status)
{
    return status == u"Onaylandı"_s ? u"/images/onay.gif"_s : u"/images/red.gif"_s;
}

// Shared by all three row forms. The oid goes as it is into a quoted script string inside an
// attribute, so it must stay letters and digits, as declarations() makes it.
QString documentLinks(const DemoListArea::Declaration& row)
{
    QString links = u"<a href=\"#\" onclick=\"beyannameGoruntule('"_s + row.oid + u"');\">Beyanname</a>"_s;
    // Only an approved declaration has an accrual.
    if (row.status == u"Onaylandı"_s)
        links += u" <a href=\"#\" onclick=\"tahakkukGoruntule('"_s + row.oid + u"');\">Tahakkuk</a>"_s;
    return u"<td class=\"islem\">"_s + links + u"</td>"_s;
}

// The index counts through the whole list and not the page, so the striping carries on: with 5
// rows a page, the second page begins at index 5 with "satir2".
QString listRow(const DemoListArea::Declaration& row, int index)
{
    return u"<tr id=\"row"_s + row.oid + u"\" class=\""_s + (index % 2 ? u"satir2"_s : u"satir1"_s) + u"\">"_s +
           u"<td>"_s + row.type + u"</td><td title=\""_s + attribute(row.name) + u"\">"_s +
           DemoHtml::escape(shownName(row.name)) + u"</td><td align=\"left\">"_s + row.taxNumber +
           u"</td><td align=\"left\">"_s + DemoHtml::escape(row.office) + u"</td><td align=\"center\">"_s + row.period +
           u"</td><td id=\"durum"_s + row.oid + u"\"><img src=\""_s + statusIcon(row.status) + u"\">&nbsp;"_s +
           DemoHtml::escape(row.status) + u"</td>"_s + documentLinks(row) + u"</tr>\n"_s;
}

// Differs from listRow in structure too: the tax number stands before the name, the row has no id,
// and the status cell's id begins with "durumTD". Reading cells by position needs the layout
// first.
QString archiveRow(const DemoListArea::Declaration& row, int index)
{
    return u"<tr class=\""_s + (index % 2 ? u"satir2"_s : u"satir1"_s) + u"\"><td>"_s + row.type +
           u"</td><td align=\"left\">"_s + row.taxNumber + u"</td><td title=\""_s + attribute(row.name) + u"\">"_s +
           DemoHtml::escape(shownName(row.name)) + u"</td><td align=\"left\">"_s + DemoHtml::escape(row.office) +
           u"</td><td align=\"center\">"_s + row.period + u"</td><td id=\"durumTD"_s + row.oid + u"\"><img src=\""_s +
           statusIcon(row.status) + u"\"> "_s + DemoHtml::escape(row.status) + u" </td>"_s + kStatusComment +
           documentLinks(row) + u"</tr>\n"_s;
}

// A row as a portal might write it after a redesign: the same values, no marker the list reading knows.
QString unknownMarkupRow(const DemoListArea::Declaration& row)
{
    // The oid and the full name move to data attributes and the ids are gone, but the document
    // cell keeps its usual form.
    return u"<tr data-beyanname=\""_s + row.oid + u"\"><td class=\"tur\">"_s + row.type +
           u"</td><td class=\"unvan\" data-tam=\""_s + attribute(row.name) + u"\">"_s +
           DemoHtml::escape(shownName(row.name)) + u"</td><td class=\"vkn\">"_s + row.taxNumber +
           u"</td><td class=\"vd\">"_s + DemoHtml::escape(row.office) + u"</td><td class=\"donem\">"_s + row.period +
           u"</td><td class=\"durum\">"_s + DemoHtml::escape(row.status) + u"</td>"_s + documentLinks(row) +
           u"</tr>\n"_s;
}

// What the list's window gets in place of a result page while the portal is overloaded; the
// pager's script asks for the page again after a while.
QString busyResultPage()
{
    // The script recognises this answer by the data-yeniden attribute, not by its text or status,
    // so the retry depends on that attribute.
    return u"<div class=\"hata\" data-yeniden=\"evet\">"_s + DemoHtml::busyText() + u"</div>\n"_s;
}

// The sign is written unescaped because callers pass it as a character reference.
QString pagerButton(const QString& title, const QString& sign, int page)
{
    return u"<span class=\"sayfala\" title=\""_s + title + u"\" onclick=\"sayfaGoster("_s + QString::number(page) +
           u")\">"_s + sign + u"</span>"_s;
}

// One result page: the type table (list layouts), the rows, then the pager with the counter.
QString resultPage(const ListQuery& query, int page)
{
    const QList<DemoListArea::Declaration> all = DemoListArea::declarations(query.rows);
    // Both bounds are zero-based and the last is exclusive. Page 3 of 12 rows at 5 a page runs
    // from 10 up to min(15, 12) = 12, which the counter shows as "11 - 12 / 12".
    const int first = query.paged ? (page - 1) * query.pageSize : 0;
    const int last = query.paged ? qMin(first + query.pageSize, int(all.size())) : int(all.size());

    QString text;
    const bool list = query.kind->layout == Layout::List;
    if (list) {
        text += u"<script>\n"_s;
        // Adds this page's types to the global array that pagerScript declares in the head; pages
        // fetched later add to the same array.
        for (int i = first; i < last; ++i)
            text += u"beyannameTipleri['"_s + all.at(i).oid + u"'] = '"_s + all.at(i).type + u"';\n"_s;
        text += u"</script>\n"_s;
    }
    text +=
        list ? u"<table id=\"beyannameListe\" class=\"liste\">\n"_s : u"<table id=\"arsivListe\" class=\"liste\">\n"_s;
    text += list ? u"<tr><th>Türü</th><th>Ad Soyad / Unvan (*)</th><th>V. No / TC No</th><th>V. Dairesi</th>"
                   u"<th>Dönemi</th><th>Durumu</th><th>İşlem</th></tr>\n"_s
                 : u"<tr><th>Türü</th><th>V. No / TC No</th><th>Ad Soyad / Unvan</th><th>V. Dairesi</th>"
                   u"<th>Dönemi</th><th>Durumu</th><th>İşlem</th></tr>\n"_s;
    for (int i = first; i < last; ++i) {
        // Only the rows change; the table's id, headings and type table stay as the layout has
        // them.
        if (query.unknownRowMarkup)
            text += unknownMarkupRow(all.at(i));
        else
            text += list ? listRow(all.at(i), i) : archiveRow(all.at(i), i);
    }
    text += u"</table>\n"_s;
    if (all.isEmpty())
        text += u"<p>Kayıt bulunamadı.</p>\n"_s;
    // An empty list ends here, before a counter that would read "1 - 0 / 0".
    if (!query.paged || all.isEmpty())
        return text;

    const int pages = query.pageCount();
    // The clamps keep the buttons within the list: on page 1 of 3 "Önceki Sayfa" asks for page 1
    // again, and on page 3 "Sonraki Sayfa" asks for page 3.
    text += u"<table class=\"sayfalama\"><tr><td>"_s + pagerButton(u"İlk Sayfa"_s, u"&laquo;"_s, 1) + u" "_s +
            pagerButton(u"Önceki Sayfa"_s, u"&lsaquo;"_s, qMax(1, page - 1)) + u" "_s +
            pagerButton(u"Sonraki Sayfa"_s, u"&rsaquo;"_s, qMin(pages, page + 1)) + u" "_s +
            pagerButton(u"Son Sayfa"_s, u"&raquo;"_s, pages) + u"</td><td><b><font size=\"2\">"_s +
            QString::number(first + 1) + u" - "_s + QString::number(last) + u" / "_s + QString::number(all.size()) +
            u"</font></b></td></tr></table>\n"_s;
    return text;
}

// The pager's script: the shown page is replaced by the fetched one, whose type table then runs.
// The wait notice is spelled with an escape here so that the page's own text holds it only while it
// is shown.
QString pagerScript(const DemoPortal& portal, const ListQuery& query)
{
    // Scripts inserted through innerHTML do not run by themselves, so the function evaluates them,
    // and the indirect eval makes them run in the global scope, where the type array lives. After
    // a busy answer the same page number is asked for again once busyRetryMs has passed;
    // "no-store" makes that call reach the server instead of the browser's cache.
    return u"<script>\nvar beyannameTipleri = new Array();\nvar listeParametreleri = "_s +
           DemoHtml::scriptString(query.parameters()) + u";\nvar beklemeUyarisi = "_s +
           (query.waitNotice ? u"true"_s : u"false"_s) + u";\nvar yenidenDenemeMs = "_s +
           QString::number(portal.options().busyRetryMs) + uR"~(;
function sayfaGoster(no) {
  var alan = document.getElementById("listeAlani");
  if (beklemeUyarisi)
    alan.innerHTML = "<div class=\"bekleyiniz\">L\u00fctfen Bekleyiniz..</div>";
  fetch("/liste/sayfa?" + listeParametreleri + "&no=" + no, { cache: "no-store" })
    .then(function (answer) { return answer.text(); })
    .then(function (text) {
      alan.innerHTML = text;
      if (alan.querySelector("[data-yeniden]"))
        setTimeout(function () { sayfaGoster(no); }, yenidenDenemeMs);
      var scripts = alan.getElementsByTagName("script");
      for (var i = 0; i < scripts.length; ++i)
        (0, eval)(scripts[i].text);
    });
}
</script>
)~"_s;
}

QString listPage(const DemoPortal& portal, const ListQuery& query)
{
    const ListKind& kind = *query.kind;
    QString body =
        u"<div id=\"pencere\" class=\"dialog\">\n<div class=\"alphacube_title title_window top_draggable\">"_s +
        DemoHtml::escape(kind.title) + u"</div>\n<div class=\"alphacube_content\">\n"_s;
    if (kind.packageId)
        body += u"<div id=\"paketIcerik\">\n"_s;
    if (kind.hint)
        body += u"<div class=\"ipucu\">"_s + DemoHtml::escape(kHint) + u"</div>\n"_s;
    body += u"<div id=\"listeAlani\">\n"_s + resultPage(query, 1) + u"</div>\n"_s;
    if (kind.packageId)
        body += u"</div>\n"_s;
    body += u"</div>\n</div>\n"_s;
    // These go in the head because the first result page's type table runs while the body is being
    // parsed and needs its array declared by then. The document calls also read the sessionToken
    // variable set by the session script.
    const QString head = DemoLoginArea::sessionScript(query.token) +
                         DemoDocumentArea::documentScript(portal.options().sessionEndLeavesListPage) +
                         pagerScript(portal, query);
    return DemoHtml::page(u"e-Beyanname"_s, head, body);
}

bool refuse(const DemoPortal& portal, const ListQuery& query, httplib::Response& response)
{
    if (query.kind && portal.isSessionOpen(query.token))
        return false;
    response.status = query.kind ? 403 : 404;
    response.set_content(DemoHtml::utf8(DemoHtml::invalidSessionPage()), html);
    return true;
}

} // namespace

void DemoListArea::registerRoutes(DemoPortal& portal)
{
    // The handlers keep a reference to the portal, so it has to outlive the server's use of them.
    httplib::Server& http = portal.http();
    http.Get("/liste", [&portal](const httplib::Request& request, httplib::Response& response) {
        const ListQuery query = readQuery(portal, request);
        if (!refuse(portal, query, response))
            response.set_content(DemoHtml::utf8(listPage(portal, query)), html);
    });
    http.Get("/liste/sayfa", [&portal](const httplib::Request& request, httplib::Response& response) {
        const ListQuery query = readQuery(portal, request);
        if (refuse(portal, query, response))
            return;
        // The script puts up its notice before it fetches, so delaying the answer is what keeps
        // the notice visible. The window's own first page is not delayed.
        if (query.waitNotice)
            portal.server().pause(portal.options().waitNoticeMs);
        // A missing or unreadable number becomes 0 and so page 1; 99 in a list of 3 pages becomes
        // page 3.
        const int page = qBound(1, QString::fromStdString(request.get_param_value("no")).toInt(), query.pageCount());
        const DemoPortalOptions& options = portal.options();
        // The page is compared first, so the fault is asked for only when its own page is
        // requested. The first page built into the window does not pass through here.
        if (page == options.busyResultPage &&
            portal.takeFaultAnswer(u"busyResultPage"_s, options.busyResultPageAnswers)) {
            response.set_content(DemoHtml::utf8(busyResultPage()), html);
            return;
        }
        response.set_content(DemoHtml::utf8(resultPage(query, page)), html);
    });
}

QList<DemoListArea::Declaration> DemoListArea::declarations(int count)
{
    // Trade titles hold the markup's own characters too: the pages write them as references.
    static const QStringList names = {
        u"ÇAĞRI ÖZTÜRK"_s, u"ÇINAR; \"ÖZ\" YAPI A.Ş."_s,
        u"AYŞE GÜLEÇ"_s,   u"ŞİMŞEK'İN İNŞAAT & TAAHHÜT ANONİM ŞİRKETİ"_s,
        u"MEHMET IŞIK"_s,  u"ACME GIDA SANAYİ VE TİCARET LİMİTED ŞİRKETİ"_s,
        u"İBRAHİM ÜNAL"_s, u"KARADENİZ NAKLİYAT VE LOJİSTİK A.Ş."_s,
    };
    // The 6 types, 7 offices and 8 names run at different lengths, so the same combination returns
    // only after 168 rows.
    static const QStringList types = {u"KDV1"_s, u"MUHSGK"_s, u"KDV2"_s, u"DAMGA"_s, u"GEKAP"_s, u"TURIZM"_s};
    static const QStringList offices = {u"KADIKÖY"_s, u"BEŞİKTAŞ"_s, u"ÇANKAYA"_s, u"KARŞIYAKA"_s,
                                        u"ŞİŞLİ"_s,   u"NİLÜFER"_s,  u"SELÇUK"_s};
    QList<Declaration> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        Declaration row;
        // All of one length, so no identifier is the beginning of another.
        row.oid = u"1e"_s + QString::number(0x51c2a7 + quint64(i) * 7919, 36).rightJustified(8, u'0');
        row.type = types.at(i % types.size());
        const QString& name = names.at(i % names.size());
        // Tested on the listed name, before a number is added, because that number brings another
        // space. One space means a person with an 11-digit number; more mean a company with a
        // 10-digit one.
        const bool person = name.count(u' ') == 1;
        // Repeated names are numbered from the second round on: row 8 is "ÇAĞRI ÖZTÜRK 2".
        row.name = i < names.size() ? name : name + u" "_s + QString::number(i / names.size() + 1);
        row.taxNumber = person ? QString::number(12345678900LL + i * 1013) : QString::number(1234500000LL + i * 97);
        row.office = offices.at(i % offices.size());
        const QString month = QString::number(i % 12 + 1).rightJustified(2, u'0');
        row.period = month + u"/2026-"_s + month + u"/2026"_s;
        // Row 5 is "Iptal", row 13 "Hatalı", row 21 "Iptal" again, and row 36 waits for approval.
        // Row 221 meets both conditions and, as this one is tested first, becomes "Hatalı".
        if (i % 8 == 5)
            row.status = (i / 8) % 2 == 0 ? u"Iptal"_s : u"Hatalı"_s;
        else if (i % 37 == 36)
            row.status = u"Onay Bekliyor"_s;
        else
            row.status = u"Onaylandı"_s;
        rows.append(row);
    }
    return rows;
}

QString DemoListArea::listTarget(const QString& kind, const QString& token, const QString& extra)
{
    // Only the token is encoded here; extra has to arrive ready for use in a query.
    return u"/liste?tur="_s + kind + u"&TOKEN="_s + QString::fromLatin1(QUrl::toPercentEncoding(token)) +
           (extra.isEmpty() ? QString() : u"&"_s + extra);
}

QString DemoListArea::workAreaLinks(const QString& token)
{
    QString links = u"<ul class=\"listeler\">\n"_s;
    for (const ListKind& kind : kKinds) {
        // The caption is the title up to its first colon, or all of it without one. Both package
        // titles shorten to "Paket İçeriği", so the archive's gets a suffix to tell them apart.
        const QString caption = kind.title.section(u':', 0, 0) +
                                (kind.layout == Layout::Archive && kind.packageId ? u" (Arşiv)"_s : QString());
        links += u"<li><a href=\""_s + DemoHtml::escape(listTarget(kind.name, token)) + u"\">"_s +
                 DemoHtml::escape(caption) + u"</a></li>\n"_s;
    }
    return links + u"</ul>\n"_s;
}
