#include "StartPageCheck.h"

#include "HttpStatus.h"

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// The engine's network errors for a host name that cannot be resolved (ERR_NAME_NOT_RESOLVED,
// ERR_NAME_RESOLUTION_FAILED); they fall in its connection range, not in the resolver's.
bool isNameError(int errorCode)
{
    // The sign is dropped, so -105 and 105 both match.
    const int code = std::abs(errorCode);
    return code == 105 || code == 137;
}

} // namespace

StartPageCheck::Verdict StartPageCheck::decide(const Load& load)
{
    using Domain = QWebEngineLoadingInfo::ErrorDomain;
    Verdict verdict;
    if (load.errorDomain == Domain::HttpStatusCodeDomain)
        verdict.httpStatus = load.errorCode;
    const bool statusOk = verdict.httpStatus == 0 || HttpStatus::read(verdict.httpStatus) == HttpStatus::Kind::Success;

    if (verdict.httpStatus != 0 && !statusOk)
        verdict.reason =
            HttpStatus::read(verdict.httpStatus) == HttpStatus::Kind::Busy ? Reason::Busy : Reason::ServerError;
    else if (!load.ok && (load.errorDomain == Domain::DnsErrorDomain || isNameError(load.errorCode)))
        verdict.reason = Reason::NameNotResolved;
    else if (!load.ok && load.errorDomain == Domain::CertificateErrorDomain)
        verdict.reason = Reason::CertificateRejected;
    else if (!load.ok)
        verdict.reason = Reason::NoConnection;
    else if (!load.loginScript)
        verdict.reason = Reason::NotStartPage;
    else
        verdict.reason = Reason::StartPage;
    return verdict;
}

QString StartPageCheck::reasonText(const Verdict& verdict)
{
    switch (verdict.reason) {
    case Reason::StartPage:
        break;
    case Reason::NoConnection:
        return u"bağlantı kurulamadı"_s;
    case Reason::NameNotResolved:
        return u"portalın adresi çözümlenemedi, internet bağlantınızı denetleyin"_s;
    case Reason::CertificateRejected:
        return u"portalın güvenlik sertifikası doğrulanamadı"_s;
    case Reason::Busy:
        return u"portal yoğun ve şu an yanıt veremiyor (HTTP %1)"_s.arg(verdict.httpStatus);
    case Reason::ServerError:
        return u"portal bir hata bildirdi (HTTP %1)"_s.arg(verdict.httpStatus);
    case Reason::NotStartPage:
        return u"açılan sayfa portalın giriş sayfası değil (bakım ya da yoğunluk sayfası olabilir)"_s;
    }
    return {};
}
