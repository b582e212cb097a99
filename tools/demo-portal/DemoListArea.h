#pragma once

#include <QList>
#include <QString>

class DemoPortal;

// The portal's declaration lists, reached from the work area with the session token:
// "/liste?tur=KIND&TOKEN=…" shows the first result page of a list in one of four windows, KIND being
// "paket" (a package's contents), "beyanname" (the declaration list), "paketArsiv" (a package in the
// archive) or "arsiv" (the archive list). The pager ("İlk Sayfa", "Önceki Sayfa", "Sonraki Sayfa",
// "Son Sayfa") replaces the shown page in place with "/liste/sayfa?…&no=N", under the counter
// "first - last / total".
//
// Options: rows and pageSize, per list overridable with "satir=N" and "boyut=N"; "sayac=yok" shows
// all rows on one page without pager and counter; the fault "waitNotice" (or "bekleme=evet") shows
// "Lütfen Bekleyiniz.." in place of the list while a page is being fetched, for the options'
// waitNoticeMs. On a deadline day a result page may answer the portal's busy text instead (which the
// window fetches again after a while), and unknownRowMarkup writes the rows in markup the list reading
// does not know.
class DemoListArea
{
public:
    // One declaration, as every list shows it.
    struct Declaration
    {
        QString oid; // the row identifier: letters and digits, all of one length
        QString type;
        QString name;
        QString taxNumber;
        QString office;
        QString period;
        QString status; // "Onaylandı", "Iptal", "Hatalı" or "Onay Bekliyor"
    };

    static void registerRoutes(DemoPortal& portal);

    // The declarations of a list of this many rows, in the portal's order.
    static QList<Declaration> declarations(int count);

    // The address path and query of a list ("paket", "beyanname", "paketArsiv", "arsiv"), without
    // the origin; extra is appended as more query parameters ("satir=12&boyut=5").
    static QString listTarget(const QString& kind, const QString& token, const QString& extra = {});

    // The work area's links to the four lists.
    static QString workAreaLinks(const QString& token);
};
