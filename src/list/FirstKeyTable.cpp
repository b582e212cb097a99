#include "FirstKeyTable.h"

#include <algorithm>
#include <bit>

namespace {

// Keys are a few characters long: a plain loop beats a call into the general comparison.
bool sameKey(QStringView a, QStringView b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

} // namespace

FirstKeyTable::FirstKeyTable(QStringView text, const std::vector<int>& keyStarts, qsizetype keySize)
    : m_text(text), m_keyStarts(keyStarts), m_keySize(keySize)
{
    // At most half full, so that probe runs stay short.
    const size_t size = std::bit_ceil(std::max<size_t>(16, keyStarts.size() * 2));
    m_slots.assign(size, -1);
    m_mask = size - 1;
    for (int number = 0; number < int(keyStarts.size()); ++number) {
        if (keyStarts[number] + keySize > text.size())
            continue;
        const QStringView key = keyAt(number);
        // Places come in ascending order, so a key already present keeps its first place.
        for (size_t slot = slotOf(key);; slot = (slot + 1) & m_mask) {
            if (m_slots[slot] < 0) {
                m_slots[slot] = number;
                break;
            }
            if (sameKey(keyAt(m_slots[slot]), key))
                break;
        }
    }
}

int FirstKeyTable::find(QStringView key) const
{
    if (key.size() != m_keySize)
        return -1;
    for (size_t slot = slotOf(key);; slot = (slot + 1) & m_mask) {
        const int number = m_slots[slot];
        if (number < 0 || sameKey(keyAt(number), key))
            return number;
    }
}

// FNV-1a over the characters: the keys are short identifiers, mostly digits.
size_t FirstKeyTable::slotOf(QStringView key) const
{
    quint64 hash = 14695981039346656037ULL;
    for (const QChar ch : key) {
        hash ^= ch.unicode();
        hash *= 1099511628211ULL;
    }
    return size_t(hash ^ (hash >> 29)) & m_mask;
}

QStringView FirstKeyTable::keyAt(int number) const
{
    return m_text.sliced(m_keyStarts[number], m_keySize);
}
