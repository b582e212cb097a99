#include "RemoteSettingsRequest.h"

#include "AnsiCodePage.h"
#include "AppError.h"
#include "ExLib.h"
#include "HttpClient.h"
#include "RemoteCommands.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <thread>

namespace {

// The answer is a few dozen command lines of addresses and numbers: a few kilobytes. A megabyte
// leaves plenty of room and keeps a runaway answer out of memory.
constexpr qint64 kMaxAnswerBytes = 1024 * 1024;

QString declaredCharset(const HttpResponse& response)
{
    static const QRegularExpression charset(QStringLiteral("charset\\s*=\\s*\"?([A-Za-z0-9._:-]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = charset.match(response.header(QStringLiteral("Content-Type")));
    return match.hasMatch() ? match.captured(1).toLower() : QString();
}

bool isTurkishCodePage(const QString& charset)
{
    return charset == QLatin1String("windows-1254") || charset == QLatin1String("cp1254") ||
           charset == QLatin1String("iso-8859-9") || charset == QLatin1String("latin5");
}

QString decodeBody(const QByteArray& body, const QString& charset)
{
    if (isTurkishCodePage(charset))
        return AnsiCodePage::toUnicode(body);
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.toLatin1().constData());
        if (decoder.isValid()) {
            const QString text = decoder.decode(body);
            if (!decoder.hasError())
                return text;
        }
    }
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8.decode(body);
    return utf8.hasError() ? AnsiCodePage::toUnicode(body) : text;
}

} // namespace

namespace RemoteSettingsRequest {

QString responseText(const HttpResponse& response)
{
    return TrimBlanks(decodeBody(response.body, declaredCharset(response)));
}

void start(const QString& address, const QString& extraCaFile, QObject* windowThreadObject, CommandStep step)
{
    QPointer<QObject> target(windowThreadObject);
    std::thread([address, extraCaFile, target, step = std::move(step)] {
        HttpResponse answer;
        try {
            HttpClient client(extraCaFile);
            client.setConnectTimeout(30000);
            client.setReadTimeout(30000);
            client.setMaxBodyBytes(kMaxAnswerBytes);
            answer = client.get(address);
        } catch (const AppError& error) {
            // The service is optional: no connection or a bad answer simply means no commands; the
            // reason goes to the log only.
            qWarning().noquote() << QStringLiteral("Hizmetin cevabı alınamadı: ") + error.text();
            return;
        }
        // The answer is read on the window thread: a worker that used a regular expression crashed
        // at its end in the MinGW build, when the thread's JIT stack was freed. The window may be gone
        // by then; only the window thread can tell, so the call goes to the application and the
        // window is asked for there.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [&answer, &step, target] {
                if (!target)
                    return;
                const QString Response = responseText(answer);
                if (!Response.isEmpty())
                    step(Response);
            },
            Qt::BlockingQueuedConnection);
    }).detach();
}

} // namespace RemoteSettingsRequest
