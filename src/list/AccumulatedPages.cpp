#include "AccumulatedPages.h"

#include <QStringView>
#include <algorithm>

namespace {

const QString kDocumentStart = QStringLiteral("<HTML");
const QString kDocumentEnd = QStringLiteral("</HTML>");

// A page as the browser serialises a document: one "<HTML" at its start, one "</HTML>" at its end,
// and no carriage return (which separates the pages in the text). One hop from "<" to "<".
bool isWholeDocument(QStringView page)
{
    if (!page.startsWith(kDocumentStart) || !page.endsWith(kDocumentEnd) || page.contains(u'\r'))
        return false;
    const QChar* const end = page.end() - kDocumentEnd.size();
    for (const QChar* at = std::find(page.begin() + 1, end, u'<'); at != end; at = std::find(at + 1, end, u'<')) {
        const QChar second = at[1];
        if ((second == u'H' || second == u'/') && (QStringView(at, page.end()).startsWith(kDocumentStart) ||
                                                   QStringView(at, page.end()).startsWith(kDocumentEnd)))
            return false;
    }
    return true;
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
    m_text.append(page);
    return true;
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
