#pragma once

#include <QByteArray>
#include <QString>

// The tagged string encoding of the settings file: one tag byte, a length and the text, in the
// narrowest of four forms (06 short ASCII, 0C long ASCII, 14 UTF-8, 12 UTF-16).
namespace TaggedString {

enum Tag : quint8
{
    ShortAscii = 0x06,
    LongAscii = 0x0C,
    Utf16 = 0x12,
    Utf8 = 0x14
};

// Appends the text in the form its UTF-8 length calls for.
void append(QByteArray& out, const QString& text);

// Reads tagged strings one after another from a byte string held in memory. A tag outside the four
// raises "Invalid property value"; a string cut short by the end raises "Stream read error".
class Reader
{
public:
    explicit Reader(const QByteArray& data) : m_data(data) {}

    qsizetype position() const { return m_pos; }
    bool atEnd() const { return m_pos >= m_data.size(); }

    QString read();
    void skip();

private:
    struct Header
    {
        quint8 tag;
        qint64 payloadBytes;
    };

    Header readHeader();
    quint8 takeByte();
    qint64 takeLength();
    const char* take(qint64 count);

    const QByteArray& m_data;
    qsizetype m_pos = 0;
};

} // namespace TaggedString
