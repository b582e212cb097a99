#pragma once

#include <QStringView>
#include <bit>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define KANDIL_TEXTSCAN_SSE2 1
#endif

// Asks the processor to bring the memory at `address` into its cache ahead of its use, where the
// compiler offers a way to ask.
inline void PrefetchMemory(const void* address)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#elif defined(KANDIL_TEXTSCAN_SSE2)
    _mm_prefetch(static_cast<const char*>(address), _MM_HINT_T0);
#else
    Q_UNUSED(address);
#endif
}

// Calls visit(position, character) for every occurrence of either of two characters in the text, in
// order of position. Markup holds one "<" in a few dozen characters, so testing eight characters at
// a time and stepping only to the hits keeps a pass over a list text close to the speed of memory.
template <typename Visit> void ForEachOfTwoChars(QStringView text, char16_t first, char16_t second, Visit visit)
{
    const char16_t* const data = text.utf16();
    const qsizetype size = text.size();
    qsizetype at = 0;
#ifdef KANDIL_TEXTSCAN_SSE2
    const __m128i wantFirst = _mm_set1_epi16(short(first));
    const __m128i wantSecond = _mm_set1_epi16(short(second));
    for (; at + 8 <= size; at += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        const __m128i hits = _mm_or_si128(_mm_cmpeq_epi16(chunk, wantFirst), _mm_cmpeq_epi16(chunk, wantSecond));
        // Two mask bits a character.
        for (unsigned mask = unsigned(_mm_movemask_epi8(hits)); mask != 0; mask &= mask - 1, mask &= mask - 1) {
            const qsizetype position = at + std::countr_zero(mask) / 2;
            visit(position, data[position]);
        }
    }
#endif
    for (; at < size; ++at) {
        if (data[at] == first || data[at] == second)
            visit(at, data[at]);
    }
}
