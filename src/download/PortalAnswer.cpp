#include "PortalAnswer.h"

#include "AnsiCodePage.h"
#include "ContentDisposition.h"
#include "HttpHeaders.h"
#include "HttpStatus.h"
#include "PortalAddresses.h"
#include "RetrySchedule.h"
#include "SessionEndMarkers.h"

#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {

using Kind = PortalAnswer::Kind;

PortalAnswer answer(Kind kind, const QString& reason)
{
    PortalAnswer read;
    read.kind = kind;
    read.reason = reason;
    return read;
}

QString statusText(int status)
{
    return u"HTTP "_s + QString::number(status);
}

// A body that begins as a PDF is the document, and one that begins as a page is a page, whatever
// type either is sent with: servers name none for their error pages, or the document's. Otherwise
// the type says.
bool isHtml(const QString& contentType, const QByteArray& body)
{
    const QByteArray start = body.left(512).trimmed();
    if (start.startsWith("%PDF"))
        return false;
    const QByteArray lower = start.toLower();
    if (lower.startsWith("<!doctype html") || lower.startsWith("<html"))
        return true;
    return contentType.startsWith(u"text/html"_s, Qt::CaseInsensitive) ||
           contentType.startsWith(u"application/xhtml+xml"_s, Qt::CaseInsensitive);
}

// The page's text: UTF-8 when it says so or reads as such, else the Turkish single-byte page the
// portal's older pages are written in.
QString pageText(const QString& contentType, const QByteArray& body)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(body);
    if (contentType.contains(u"utf-8"_s, Qt::CaseInsensitive) || !utf8.hasError())
        return text;
    return AnsiCodePage::toUnicode(body);
}

PortalAnswer readRedirect(const DocumentReply& reply, const QUrl& address)
{
    const QString location = HttpHeaders::value(reply.headerLines, u"Location"_s);
    const QString status = statusText(reply.status);
    if (location.isEmpty())
        return answer(Kind::DocumentFailed, u"portal belge yerine adres vermeden yönlendirdi ("_s + status + u')');
    const PortalAddresses portal(address.authority());
    const QUrl target = address.resolved(QUrl(location));
    if (!portal.IsOnPortal(target))
        return answer(Kind::SessionEnded,
                      u"portal belge yerine başka bir sunucuya yönlendirdi ("_s + status + u", "_s + location + u')');
    if (portal.IsPortalPage(target))
        return answer(Kind::SessionEnded, u"portal belge yerine kendi sayfasına yönlendirdi ("_s + status + u')');
    return answer(Kind::DocumentNotGiven,
                  u"portal belge yerine başka bir adrese yönlendirdi ("_s + status + u", "_s + location + u')');
}

PortalAnswer readPage(const QString& contentType, const QByteArray& body)
{
    const QString page = pageText(contentType, body);
    if (SessionEndMarkers::shownIn(page))
        return answer(Kind::SessionEnded, u"portal belge yerine giriş sayfasını gönderdi"_s);
    // An error text, the busy text or a page the portal never showed before: this document's, until
    // several documents in a row get one.
    PortalAnswer read = answer(Kind::PageInstead, u"portal belge yerine bir sayfa gönderdi"_s);
    read.page = page;
    return read;
}

// A refusal whose page says that the session is over (the portal's "Oturum geçersiz.") ends it.
bool refusalEndsSession(const DocumentReply& reply)
{
    const QString contentType = HttpHeaders::value(reply.headerLines, u"Content-Type"_s);
    return isHtml(contentType, reply.body) && SessionEndMarkers::shownIn(pageText(contentType, reply.body));
}

PortalAnswer readSuccess(const DocumentReply& reply)
{
    const QString contentType = HttpHeaders::value(reply.headerLines, u"Content-Type"_s);
    if (isHtml(contentType, reply.body))
        return readPage(contentType, reply.body);
    const QString line = FindContentDispositionLine(reply.headerLines);
    if (line.isEmpty())
        return answer(Kind::DocumentNotGiven,
                      u"sunucunun cevabında dosya adı yok (\"Content-Disposition\" başlığı yok)"_s);
    const QString name = ServerFileName(line);
    if (name.isEmpty())
        return answer(Kind::DocumentNotGiven, u"sunucunun cevabında dosya adı yok ("_s + line + u')');
    PortalAnswer read = answer(Kind::Document, QString());
    read.serverFileName = name;
    return read;
}

// No answer: a network that may come back, or a cause of ours that trying again would not mend.
PortalAnswer readNoAnswer(const DocumentReply& reply)
{
    using Cause = HttpError::Cause;
    switch (reply.cause) {
    case Cause::Untrusted:
        return answer(Kind::LocalForRun, u"portalın güvenlik sertifikası doğrulanamadı"_s);
    case Cause::TrustSetup:
        return answer(Kind::LocalForRun, u"ek güvenilir sertifika dosyası (Tls/ExtraCaFile) okunamadı"_s);
    case Cause::TooLong:
    case Cause::SinkFailed:
        return answer(Kind::LocalForDocument, reply.failure);
    case Cause::Cancelled:
    case Cause::Other:
        break;
    }
    return reply.passingReason.isEmpty() ? answer(Kind::DocumentFailed, reply.failure)
                                         : answer(Kind::Outage, reply.passingReason);
}

} // namespace

PortalAnswer ReadPortalAnswer(const DocumentReply& reply, const QUrl& address, const QDateTime& now)
{
    const int status = reply.status;
    switch (HttpStatus::read(status)) {
    case HttpStatus::Kind::NoAnswer:
        return readNoAnswer(reply);
    case HttpStatus::Kind::Success:
        return readSuccess(reply);
    case HttpStatus::Kind::NotModified:
        return answer(Kind::DocumentFailed,
                      u"sunucu belge yerine \"değişmedi\" cevabı verdi ("_s + statusText(status) + u')');
    case HttpStatus::Kind::Redirect:
        return readRedirect(reply, address);
    case HttpStatus::Kind::Unauthorised:
        return answer(Kind::SessionEnded, u"portal oturumu tanımadı ("_s + statusText(status) + u')');
    case HttpStatus::Kind::Busy: {
        PortalAnswer read = answer(Kind::PortalBusy, u"portal yanıt veremiyor ("_s + statusText(status) + u')');
        read.retryAfterMs = RetrySchedule::retryAfterMs(reply.headerLines, now);
        return read;
    }
    case HttpStatus::Kind::FrontEndDown:
        return answer(Kind::FrontEndDown, u"portalın sunucusuna ulaşılamıyor ("_s + statusText(status) + u')');
    case HttpStatus::Kind::ServerError:
        return answer(Kind::DocumentFailed, u"sunucu hatası ("_s + statusText(status) + u')');
    case HttpStatus::Kind::Refused:
        if (refusalEndsSession(reply))
            return answer(Kind::SessionEnded, u"portal oturumu tanımadı ("_s + statusText(status) + u')');
        return answer(Kind::DocumentNotGiven, u"portal belgeyi vermedi ("_s + statusText(status) + u')');
    case HttpStatus::Kind::Unexpected:
        break;
    }
    return answer(Kind::DocumentFailed, u"sunucunun cevabı anlaşılamadı ("_s + statusText(status) + u')');
}
