#pragma once

#include "DocumentPage.h"

#include <QPointer>

class PortalPage;

// The list loading's and the bulk download's view of a portal page.
class PortalDocumentPage : public DocumentPage
{
public:
    explicit PortalDocumentPage(PortalPage* page) : m_page(page) {}

    QString documentHtml() override;
    bool executeScript(const QString& script) override;
    void clickByTitle(const QString& title) override;
    void setInputValue(const QString& id, const QString& text) override;
    bool isBusy() const override;

private:
    QPointer<PortalPage> m_page;
};
