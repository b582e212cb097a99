#pragma once

#include "ExtraCaCheck.h"

#include <QObject>

class QWebEngineCertificateError;
class QWebEngineProfile;

// The one browser profile of the portal pages: off the record (nothing kept on disk between runs),
// script pop-ups allowed, and certificate errors accepted only for a chain that verifies to the
// installation's extra CA. Delete it after its pages.
class PortalProfile : public QObject
{
    Q_OBJECT

public:
    explicit PortalProfile(const QString& extraCaFile, QObject* parent = nullptr);

    QWebEngineProfile* profile() const { return m_profile; }

    // Accepts or rejects the error; true when accepted.
    bool handleCertificateError(QWebEngineCertificateError& error) const;

private:
    QWebEngineProfile* m_profile;
    ExtraCaCheck m_extraCa;
};
