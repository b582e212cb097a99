#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

// The fuzzer's bytes as the program meets outside text: decoded as UTF-8 (invalid sequences become
// replacement characters, as a page or an answer decoded by Qt would).
inline QString FuzzText(const uint8_t* data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

inline QByteArray FuzzBytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Aborts with a message so that libFuzzer keeps the input that broke a property.
#define FUZZ_ASSERT(condition, what)                                                                                   \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            qFatal("property broken: %s", what);                                                                       \
    } while (false)
