#pragma once

#include <QStringView>
#include <vector>

// Answers "at which of these places in the text does this key stand first?" for keys of one fixed
// length: the parser asks it for every row, with the places where a row marker's identifier starts.
// An open-addressing table over the places' numbers, built in one pass: a node-based map spends more
// on its allocations than the parse spends on the rows.
class FirstKeyTable
{
public:
    // keyStarts: ascending places in text; one too near the text's end for a key of keySize is
    // never found. Both must outlive the table.
    FirstKeyTable(QStringView text, const std::vector<int>& keyStarts, qsizetype keySize);

    // The number (index into keyStarts) of the first place at which key stands; -1 when none.
    int find(QStringView key) const;

private:
    size_t slotOf(QStringView key) const;
    QStringView keyAt(int number) const;

    QStringView m_text;
    const std::vector<int>& m_keyStarts;
    qsizetype m_keySize;
    std::vector<int> m_slots; // place numbers; -1 marks an empty slot
    size_t m_mask = 0;
};
