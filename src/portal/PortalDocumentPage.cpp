/*
 * Forwards the document operations to the BrowserDocument helpers, passing along the messages or
 * pacing they need.
 */
#include "PortalDocumentPage.h"

#include "BrowserDocument.h"
#include "PortalPage.h"

QString PortalDocumentPage::documentHtml()
{
    return BrowserDocument::GetDocumentHtml(m_page);
}

bool PortalDocumentPage::executeScript(const QString& script)
{
    return BrowserDocument::ExecuteScript(m_page, script, QStringLiteral("JavaScript"), m_messages);
}

void PortalDocumentPage::clickByTitle(const QString& title)
{
    BrowserDocument::EBeyanname_ControlClick(m_page, title, m_pacing);
}

void PortalDocumentPage::setInputValue(const QString& id, const QString& text)
{
    BrowserDocument::SetInputValue(m_page, id, text);
}

// Once the page is deleted the QPointer is null, so this answers false instead of touching it.
bool PortalDocumentPage::isBusy() const
{
    return m_page && m_page->isLoading();
}
