/*
 * Adapts a portal page it does not own to the DocumentPage interface.
 */
#pragma once

#include "DocumentPage.h"

#include <QPointer>

class PortalPage;
class UserMessages;
struct Pacing;

// The list loading's and the bulk download's view of a portal page.
class PortalDocumentPage : public DocumentPage
{
public:
    PortalDocumentPage(PortalPage* page, UserMessages& messages, const Pacing& pacing)
        : m_page(page), m_messages(messages), m_pacing(pacing)
    {
    }

    QString documentHtml() override;
    bool executeScript(const QString& script) override;
    void clickByTitle(const QString& title) override;
    void setInputValue(const QString& id, const QString& text) override;
    bool isBusy() const override;

private:
    // Turns null by itself when the page is deleted.
    QPointer<PortalPage> m_page;
    // Held by reference, as the pacing is: both must outlive this object, so pass no temporaries.
    UserMessages& m_messages;
    const Pacing& m_pacing;
};
