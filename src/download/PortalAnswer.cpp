#include "PortalAnswer.h"

#include "AnsiCodePage.h"
#include "ContentDisposition.h"
#include "HttpHeaders.h"
#include "HttpStatus.h"
#include "PortalAddresses.h"
#include "RetrySchedule.h"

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

bool isHtml(const QString& contentType, const QByteArray& body)
{
    if (contentType.startsWith(u"text/html"_s, Qt::CaseInsensitive) ||
        contentType.startsWith(u"application/xhtml+xml"_s, Qt::CaseInsensitive))
        return true;
    if (!contentType.isEmpty())
        return false;
    // Some servers name no type for their error pages.
    const QByteArray start = body.left(512).trimmed().toLower();
    return start.startsWith("<!doctype html") || start.startsWith("<html");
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

// The portal's login form (its password fields), or a text saying that the session is over.
bool showsLoginOrSessionEnd(const QString& page)
{
    const QString text = page.toLower();
    static const QStringList markers = {
        u"type=\"password\""_s,  u"type='password'"_s,    u"type=password"_s,
        u"oturumunuz sona er"_s, u"oturum süreniz dol"_s, u"oturumunuz kapan"_s,
        u"oturum zaman aşımı"_s, u"yeniden giriş yap"_s,  u"tekrar giriş yap"_s,
    };
    for (const QString& marker : markers) {
        if (text.contains(marker))
            return true;
    }
    return false;
}

QString statusText(int status)
{
    return u"HTTP "_s + QString::number(status);
}

PortalAnswer readRedirect(const DocumentReply& response, const QUrl& address)
{
    const QString location = HttpHeaders::value(response.headerLines, u"Location"_s);
    const QUrl target = address.resolved(QUrl(location));
    if (!location.isEmpty() && PortalAddresses(address.authority()).IsPortalPage(target))
        return answer(Kind::SessionEnded,
                      u"portal belge yerine kendi sayfasına yönlendirdi ("_s + statusText(response.status) + u')');
    return answer(Kind::DocumentNotGiven, u"portal belge yerine başka bir adrese yönlendirdi ("_s +
                                              statusText(response.status) +
                                              (location.isEmpty() ? QString() : u", "_s + location) + u')');
}

PortalAnswer readPage(const QString& contentType, const QByteArray& body)
{
    const QString page = pageText(contentType, body);
    if (showsLoginOrSessionEnd(page))
        return answer(Kind::SessionEnded, u"portal belge yerine giriş sayfasını gönderdi"_s);
    // The busy text, an error text or a page the portal never showed before: it may pass.
    PortalAnswer read = answer(Kind::PortalBusy, u"portal belge yerine bir sayfa gönderdi"_s);
    read.page = page;
    return read;
}

PortalAnswer readSuccess(const DocumentReply& response, const QByteArray& body)
{
    const QString line = FindContentDispositionLine(response.headerLines);
    if (!line.isEmpty()) {
        const QString name = ServerFileName(line);
        if (name.isEmpty())
            return answer(Kind::DocumentNotGiven, u"sunucunun cevabında dosya adı yok.\r\r"_s + line);
        PortalAnswer read = answer(Kind::Document, QString());
        read.serverFileName = name;
        return read;
    }
    const QString contentType = HttpHeaders::value(response.headerLines, u"Content-Type"_s);
    if (isHtml(contentType, body))
        return readPage(contentType, body);
    return answer(Kind::DocumentFailed, u"Sunucunun cevabında \"Content-Disposition\" başlığı yok."_s);
}

} // namespace

PortalAnswer ReadPortalAnswer(const DocumentReply& reply, const QUrl& address, const QDateTime& now)
{
    if (reply.status == 0) {
        // No answer: a network that may come back, or a refusal of ours (a certificate that does not
        // verify, an answer too long) that trying again at once would not mend.
        return reply.passingReason.isEmpty() ? answer(Kind::DocumentFailed, reply.failure)
                                             : answer(Kind::Outage, reply.passingReason);
    }
    const DocumentReply& response = reply;
    const int status = reply.status;
    if (status >= 200 && status < 300)
        return readSuccess(response, reply.body);
    if (status >= 300 && status < 400)
        return readRedirect(response, address);
    if (status == 401)
        return answer(Kind::SessionEnded, u"portal oturumu tanımadı ("_s + statusText(status) + u')');
    if (status == 408 || status == 429 || status == 503) {
        PortalAnswer read = answer(Kind::PortalBusy, u"portal yanıt veremiyor ("_s + statusText(status) + u')');
        read.retryAfterMs = RetrySchedule::retryAfterMs(reply.headerLines, now);
        return read;
    }
    if (status >= 500 && status < 600)
        return answer(Kind::DocumentFailed, u"sunucu hatası ("_s + statusText(status) + u')');
    if (status >= 400 && status < 500)
        return answer(Kind::DocumentNotGiven, u"portal belgeyi vermedi ("_s + statusText(status) + u')');
    // A status no server should send (1xx as the last answer, 6xx and above).
    return answer(Kind::DocumentFailed, u"sunucunun cevabı anlaşılamadı ("_s + statusText(status) + u')');
}
