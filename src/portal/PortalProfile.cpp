#include "PortalProfile.h"

#include <QWebEngineCertificateError>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

PortalProfile::PortalProfile(const QString& extraCaFile, QObject* parent)
    : QObject(parent), m_profile(new QWebEngineProfile(this)), m_extraCa(extraCaFile)
{
    m_profile->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    m_profile->settings()->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
}

bool PortalProfile::handleCertificateError(QWebEngineCertificateError& error) const
{
    // Only an unknown issuer can be cured by the extra CA; any other fault (a wrong host, an expired
    // or revoked certificate, a weak key) is refused even for a chain that ends there.
    const bool accept = error.type() == QWebEngineCertificateError::CertificateAuthorityInvalid &&
                        m_extraCa.verifies(error.certificateChain(), error.url().host());
    if (accept)
        error.acceptCertificate();
    else
        error.rejectCertificate();
    return accept;
}
