#include "ListCollation.h"

#include <QLocale>
#include <QSet>
#include <algorithm>
#include <numeric>
#include <vector>

QCollator ListCollator()
{
    QCollator collator(QLocale(QLocale::Turkish, QLocale::Turkey));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

namespace {

bool isAsciiDigits(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar ch) { return ch >= u'0' && ch <= u'9'; });
}

QStringList distinctDigitStrings(const QStringList& texts)
{
    QStringList distinct;
    distinct.reserve(texts.size());
    QSet<QString> seen;
    seen.reserve(texts.size());
    for (const QString& text : texts) {
        const qsizetype before = seen.size();
        seen.insert(text);
        if (seen.size() != before)
            distinct.append(text);
    }
    return distinct;
}

} // namespace

// Two texts collate equal exactly when their sort keys do, so a stable sort of the keys groups the
// equal texts with the earliest first; that replaces comparing every text with all earlier ones.
// The portal's identifiers are plain digits, and distinct digit strings never collate equal, so
// those need no keys at all.
QStringList DistinctIgnoringCase(const QStringList& texts)
{
    if (std::all_of(texts.begin(), texts.end(), isAsciiDigits))
        return distinctDigitStrings(texts);

    const QCollator collator = ListCollator();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(texts.size());
    for (const QString& text : texts)
        keys.push_back(collator.sortKey(text));
    std::vector<qsizetype> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return keys[a].compare(keys[b]) < 0; });

    std::vector<bool> earliest(texts.size(), false);
    for (size_t i = 0; i < order.size(); ++i)
        earliest[order[i]] = i == 0 || keys[order[i]].compare(keys[order[i - 1]]) != 0;
    QStringList distinct;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (earliest[i])
            distinct.append(texts[i]);
    }
    return distinct;
}
