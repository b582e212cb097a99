/*
 * Writes and reads strings as tag, length and payload. Writing compares the UTF-8 size with the
 * UTF-16 size to choose the form. Reading takes the header first, which fixes the payload's byte
 * count, and passes every byte through take, where the bounds are checked and the position moves.
 */
#include "TaggedString.h"

#include "AnsiCodePage.h"
#include "AppError.h"

#include <QtEndian>

namespace {

void appendLength(QByteArray& out, qint32 length)
{
    char bytes[4];
    qToLittleEndian(length, bytes);
    out.append(bytes, 4);
}

bool isAscii(const QByteArray& utf8)
{
    for (const char byte : utf8) {
        if (static_cast<unsigned char>(byte) >= 0x80)
            return false;
    }
    return true;
}

[[noreturn]] void streamReadError()
{
    throw AppError(QStringLiteral("Stream read error"));
}

} // namespace

namespace TaggedString {

void append(QByteArray& out, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // Compares bytes with bytes, a tie going to UTF-16: "abc" (3 < 6) is ASCII, "Kayıt" (6 < 10)
    // UTF-8, "ş" (2 against 2) UTF-16, and so is an empty text (0 against 0).
    if (utf8.size() < 2 * text.size()) {
        if (isAscii(utf8)) {
            if (utf8.size() <= 255) {
                out.append(char(ShortAscii));
                out.append(char(utf8.size()));
            } else {
                out.append(char(LongAscii));
                appendLength(out, qint32(utf8.size()));
            }
        } else {
            out.append(char(Utf8));
            appendLength(out, qint32(utf8.size()));
        }
        out.append(utf8);
        return;
    }
    out.append(char(Utf16));
    // Counts 16-bit units, not bytes; readHeader doubles it again.
    appendLength(out, qint32(text.size()));
    for (const QChar unit : text) {
        char bytes[2];
        qToLittleEndian(unit.unicode(), bytes);
        out.append(bytes, 2);
    }
}

QString Reader::read()
{
    const Header header = readHeader();
    const char* payload = take(header.payloadBytes);
    const auto size = qsizetype(header.payloadBytes);
    switch (header.tag) {
    case ShortAscii:
    case LongAscii:
        // These carry code-page bytes; anything a hand-made file puts above 7F is read as such.
        return AnsiCodePage::toUnicode(QByteArray(payload, size));
    case Utf8:
        return QString::fromUtf8(payload, size);
    // Only Utf16 gets here, as readHeader refuses unknown tags.
    default: {
        QString text(size / 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i)
            text[i] = QChar(qFromLittleEndian<quint16>(payload + 2 * i));
        return text;
    }
    }
}

void Reader::skip()
{
    // Nothing is decoded, but a payload cut short still raises the error.
    take(readHeader().payloadBytes);
}

Reader::Header Reader::readHeader()
{
    const quint8 tag = takeByte();
    switch (tag) {
    case ShortAscii:
        return {tag, takeByte()};
    case LongAscii:
    case Utf8:
        return {tag, takeLength()};
    case Utf16:
        // Doubled as qint64, so even the largest 32-bit length does not overflow.
        return {tag, 2 * takeLength()};
    default:
        throw AppError(QStringLiteral("Invalid property value"));
    }
}

quint8 Reader::takeByte()
{
    return static_cast<quint8>(*take(1));
}

qint64 Reader::takeLength()
{
    const qint32 length = qFromLittleEndian<qint32>(take(4));
    if (length < 0)
        streamReadError();
    return length;
}

const char* Reader::take(qint64 count)
{
    // Compared with the bytes left, before the position moves; count is never negative, since
    // takeLength refuses such lengths.
    if (count > m_data.size() - m_pos)
        streamReadError();
    const char* at = m_data.constData() + m_pos;
    m_pos += qsizetype(count);
    return at;
}

} // namespace TaggedString
