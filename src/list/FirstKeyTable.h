#pragma once

#include <QStringView>
#include <string_view>
#include <vector>

// Answers "at which of these places in the text does this key stand first?" for keys of any length:
// the parser asks it for every row, with the places where a row marker's identifier starts. A key
// stands at a place when the text there begins with it, so "12" is found where "123" stands.
//
// One index serves every key length. Each place's token (its text up to and including the first
// blank or ">", which end an identifier) is sorted once; a key without such a character inside it is
// found by a binary search for the tokens it begins, and the earliest of their places comes from a
// tree of minimums. Tokens of different places never overlap, so building the index costs about one
// pass over the text plus a sort, however many lengths are asked.
class FirstKeyTable
{
public:
    // keyStarts: ascending places in text. Both must outlive the table.
    FirstKeyTable(QStringView text, const std::vector<int>& keyStarts);

    // The number (index into keyStarts) of the first place at which key stands; -1 when none.
    int find(QStringView key) const;

private:
    std::u16string_view tokenOf(int number) const;
    bool standsAt(int number, std::u16string_view key) const;
    // The earliest place number among the sorted positions [first, last); -1 for an empty range.
    int earliest(size_t first, size_t last) const;

    std::u16string_view m_text;
    const std::vector<int>& m_keyStarts;
    std::vector<int> m_tokenSizes;
    std::vector<int> m_sorted;   // place numbers ordered by token, then by number
    std::vector<int> m_minimums; // tree of minimums over m_sorted; leaves from m_leaves on
    size_t m_leaves = 0;
};
