#include "AccumulatedPages.h"

#include <QStringView>

#include <algorithm>

namespace {

const QString kDocumentStart = QStringLiteral("<HTML");
const QString kDocumentEnd = QStringLiteral("</HTML>");

// A page as the browser serialises a document: one "<HTML" at its start, one "</HTML>" at its end,
// and no carriage return (which separates the pages in the text).
bool containsFrom(QStringView text, qsizetype from, QStringView pattern)
{
    return std::search(text.begin() + from, text.end(), pattern.begin(), pattern.end()) != text.end();
}

bool isWholeDocument(QStringView page)
{
    return page.startsWith(kDocumentStart) && page.endsWith(kDocumentEnd) && !page.contains(u'\r') &&
           !containsFrom(page, 1, kDocumentStart) && !containsFrom(page.chopped(1), 0, kDocumentEnd);
}

} // namespace

bool AccumulatedPages::add(const QString& page)
{
    if (page.isEmpty())
        return false;
    const bool wholeDocument = isWholeDocument(page);
    const size_t hash = qHash(page);
    if (occurs(page, wholeDocument, hash))
        return false;
    m_wholeDocumentsOnly = m_wholeDocumentsOnly && wholeDocument;
    m_text.append(u'\r');
    m_pages.insert(hash, {m_text.size(), page.size()});
    m_text.append(page);
    return true;
}

// While every stored page is a whole document, a whole-document page can occur in the text only as
// one of the stored pages: starting inside a page would need a document start there, being a part
// at a page's start would need a document end inside it, and crossing a separator would need a
// carriage return. So an equal stored page is the whole test, and the text is searched only when
// that reasoning does not hold.
bool AccumulatedPages::occurs(const QString& page, bool wholeDocument, size_t hash) const
{
    if (!m_wholeDocumentsOnly || !wholeDocument)
        return m_text.contains(page);
    const QStringView text(m_text);
    for (auto it = m_pages.constFind(hash); it != m_pages.cend() && it.key() == hash; ++it) {
        if (text.sliced(it->first, it->second) == page)
            return true;
    }
    return false;
}
