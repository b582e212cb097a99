#include "AccumulatedPages.h"

#include "TextScan.h"

#include <QStringView>

namespace {

const QString kDocumentStart = QStringLiteral("<HTML");
const QString kDocumentEnd = QStringLiteral("</HTML>");

// A page as the browser serialises a document: one "<HTML" at its start, one "</HTML>" at its end,
// and no carriage return (which separates the pages in the text).
bool isWholeDocument(QStringView page)
{
    if (!page.startsWith(kDocumentStart) || !page.endsWith(kDocumentEnd))
        return false;
    const QStringView inside = page.sliced(1, page.size() - 1 - kDocumentEnd.size());
    bool whole = true;
    ForEachOfTwoChars(inside, u'<', u'\r', [&](qsizetype at, char16_t ch) {
        if (ch == u'\r') {
            whole = false;
            return;
        }
        // Most tags are told apart by their second character.
        const QStringView rest = page.sliced(at + 1);
        const char16_t second = rest[1].unicode();
        if ((second == u'H' && rest.startsWith(kDocumentStart)) || (second == u'/' && rest.startsWith(kDocumentEnd)))
            whole = false;
    });
    return whole;
}

// Pages are told apart by their length and their last few thousand characters, where the portal
// writes the page counter; equal keys are confirmed by comparing the whole pages.
size_t pageKey(QStringView page)
{
    constexpr qsizetype tail = 4096;
    return qHashMulti(0, page.size(), page.sliced(qMax<qsizetype>(0, page.size() - tail)));
}

} // namespace

bool AccumulatedPages::add(const QString& page)
{
    if (page.isEmpty())
        return false;
    const size_t key = pageKey(page);
    if (isStored(page, key))
        return false;
    const bool wholeDocument = isWholeDocument(page);
    // While every stored page is a whole document, a whole-document page can occur in the text only
    // as one of the stored pages: starting inside a page would need a document start there, being a
    // part at a page's start would need a document end inside it, and crossing a separator would
    // need a carriage return. Otherwise the text is searched.
    if ((!m_wholeDocumentsOnly || !wholeDocument) && m_text.contains(page))
        return false;
    m_wholeDocumentsOnly = m_wholeDocumentsOnly && wholeDocument;
    m_text.append(u'\r');
    m_pages.insert(key, {m_text.size(), page.size()});
    m_order.append({m_text.size(), page.size()});
    m_text.append(page);
    return true;
}

QList<QStringView> AccumulatedPages::pages() const
{
    QList<QStringView> pages;
    pages.reserve(m_order.size());
    for (const auto& [at, size] : m_order)
        pages.append(QStringView(m_text).sliced(at, size));
    return pages;
}

bool AccumulatedPages::isStored(const QString& page, size_t key) const
{
    const QStringView text(m_text);
    for (auto it = m_pages.constFind(key); it != m_pages.cend() && it.key() == key; ++it) {
        if (text.sliced(it->first, it->second) == page)
            return true;
    }
    return false;
}
