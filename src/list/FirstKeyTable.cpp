#include "FirstKeyTable.h"

#include <algorithm>
#include <bit>
#include <climits>

namespace {

// An identifier in the serialised markup is an unquoted attribute value: a blank or ">" ends it.
bool endsIdentifier(char16_t ch)
{
    return ch <= u' ' || ch == u'>';
}

std::u16string_view viewOf(QStringView text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())};
}

} // namespace

FirstKeyTable::FirstKeyTable(QStringView text, const std::vector<int>& keyStarts)
    : m_text(viewOf(text)), m_keyStarts(keyStarts)
{
    const int count = int(keyStarts.size());
    m_tokenSizes.resize(size_t(count));
    for (int number = 0; number < count; ++number) {
        size_t end = size_t(keyStarts[number]);
        while (end < m_text.size() && !endsIdentifier(m_text[end]))
            ++end;
        if (end < m_text.size())
            ++end; // the ending character belongs to the token
        m_tokenSizes[number] = int(end - size_t(keyStarts[number]));
    }

    m_sorted.resize(size_t(count));
    for (int number = 0; number < count; ++number)
        m_sorted[number] = number;
    std::stable_sort(m_sorted.begin(), m_sorted.end(), [this](int a, int b) { return tokenOf(a) < tokenOf(b); });

    m_leaves = std::bit_ceil(std::max<size_t>(1, size_t(count)));
    m_minimums.assign(2 * m_leaves, INT_MAX);
    std::copy(m_sorted.begin(), m_sorted.end(), m_minimums.begin() + qsizetype(m_leaves));
    for (size_t node = m_leaves - 1; node > 0; --node)
        m_minimums[node] = std::min(m_minimums[2 * node], m_minimums[2 * node + 1]);
}

int FirstKeyTable::find(QStringView key) const
{
    const std::u16string_view k = viewOf(key);
    const size_t inner = std::find_if(k.begin(), k.end(), endsIdentifier) - k.begin();
    // The tokens that begin with the key's first token; a token holds one ending character at most,
    // so with that character in the key they are the tokens equal to it.
    const std::u16string_view head = k.substr(0, inner + 1);
    const auto below = [&](int number) { return tokenOf(number) < head; };
    const auto begins = [&](int number) { return tokenOf(number).starts_with(head); };
    const auto first = std::partition_point(m_sorted.begin(), m_sorted.end(), below);
    const auto last = std::partition_point(first, m_sorted.end(), begins);
    if (inner + 1 >= k.size())
        return earliest(size_t(first - m_sorted.begin()), size_t(last - m_sorted.begin()));
    // A key that goes on after an ending character (never an identifier of the markup): the places
    // whose token it begins with are tried in order.
    const auto found = std::find_if(first, last, [&](int number) { return standsAt(number, k); });
    return found == last ? -1 : *found;
}

std::u16string_view FirstKeyTable::tokenOf(int number) const
{
    return m_text.substr(size_t(m_keyStarts[number]), size_t(m_tokenSizes[number]));
}

bool FirstKeyTable::standsAt(int number, std::u16string_view key) const
{
    return m_text.substr(size_t(m_keyStarts[number])).starts_with(key);
}

int FirstKeyTable::earliest(size_t first, size_t last) const
{
    int best = INT_MAX;
    for (first += m_leaves, last += m_leaves; first < last; first /= 2, last /= 2) {
        if (first & 1)
            best = std::min(best, m_minimums[first++]);
        if (last & 1)
            best = std::min(best, m_minimums[--last]);
    }
    return best == INT_MAX ? -1 : best;
}
