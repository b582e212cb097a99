#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <utility>

// The text of all result pages a load has read: every page not yet found in it is appended after a
// carriage return, so a page read twice is stored once.
class AccumulatedPages
{
public:
    // Appends the page unless it is empty or already occurs in the text as a whole; true when added.
    bool add(const QString& page);

    const QString& text() const { return m_text; }
    int pageCount() const { return int(m_order.size()); }
    // The stored pages in the order they were added.
    QList<QStringView> pages() const;

private:
    bool isStored(const QString& page, size_t key) const;

    QString m_text;
    // Each stored page's key to its place in m_text.
    QMultiHash<size_t, std::pair<qsizetype, qsizetype>> m_pages;
    QList<std::pair<qsizetype, qsizetype>> m_order;
    // False once a stored page holds a document start or end inside it, or does not look like a
    // whole document; from then on every test searches the whole text.
    bool m_wholeDocumentsOnly = true;
};
