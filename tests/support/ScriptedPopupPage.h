#pragma once

#include "DocumentPage.h"

#include <QHash>
#include <QStringList>
#include <QUrl>
#include <functional>

// The pop-up page as the bulk run sees it: a row script makes the "portal" open the document's
// address in the download page a little later, as the browser would, unless the test drops or fails it.
class ScriptedPopupPage : public DocumentPage
{
public:
    std::function<void(const QUrl&)> openInDownloadPage;
    QString origin;
    QString token;
    // How long after its script a declaration's or an accrual's address arrives.
    int declarationAddressDelayMs = 0;
    int accrualAddressDelayMs = 0;
    QStringList dropped;            // scripts after which no address arrives
    QStringList broken;             // scripts whose address the server does not know
    QHash<QString, QString> sentTo; // scripts whose address is this path of the server
    QStringList failing;            // scripts that cannot run
    bool lostItsDocument = false;   // every script throws, as a page without a document does
    QStringList executed;

    QString documentHtml() override { return QString(); }
    bool executeScript(const QString& script) override;
    void clickByTitle(const QString&) override {}
    void setInputValue(const QString&, const QString&) override {}
    bool isBusy() const override { return false; }

    // The portal's script calls of a row's documents, as the list pages carry them.
    static QString declarationScript(const QString& oid);
    static QString accrualScript(const QString& oid);
};
