#pragma once

#include <QString>
#include <QWebEngineLoadingInfo>

// Whether a completed load of the portal's start address is the portal's start page. The engine
// completes a failed navigation too, with its own error page under the same address, and the portal
// answers a busy or maintenance page under that address as well; only a load that succeeded, with an
// HTTP status of 2xx, whose page offers openLoginPopup() as a function, is the start page.
class StartPageCheck
{
public:
    // What the engine reported of the load, and what the page's script answered.
    struct Load
    {
        bool ok = false;
        QWebEngineLoadingInfo::ErrorDomain errorDomain = QWebEngineLoadingInfo::NoErrorDomain;
        int errorCode = 0;        // the HTTP status in HttpStatusCodeDomain, else the network error
        bool loginScript = false; // typeof openLoginPopup === 'function'
    };

    enum class Reason
    {
        StartPage,
        NoConnection,
        NameNotResolved,
        CertificateRejected,
        Busy,         // HTTP 503, 429 or 408: the portal says it cannot serve now
        ServerError,  // another HTTP status outside 2xx
        NotStartPage, // a page of 2xx without the login script
    };

    struct Verdict
    {
        Reason reason = Reason::NoConnection;
        int httpStatus = 0; // when the engine reported one

        bool isStartPage() const { return reason == Reason::StartPage; }
    };

    static Verdict decide(const Load& load);

    // The reason in plain words, as the window tells the user.
    static QString reasonText(const Verdict& verdict);
};
