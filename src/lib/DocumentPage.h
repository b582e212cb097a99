#pragma once

#include <QString>

// What the list loading and the bulk download need of a browser page, and nothing more. The portal
// implements it over a Qt WebEngine page; tests implement it with scripted fake pages.
class DocumentPage
{
public:
    virtual ~DocumentPage() = default;

    // The page's whole HTML text in the serialised form the markers are written against; empty when
    // no page is shown or anything fails.
    virtual QString documentHtml() = 0;

    // Runs a script in the page's global scope; false (after a message box) when it could not run.
    virtual bool executeScript(const QString& script) = 0;

    // Clicks the first element under the body whose title equals the text exactly, after the random
    // pause the portal needs; throws AppError for an unusable document.
    virtual void clickByTitle(const QString& title) = 0;

    // Puts a text into the input field with the given id; silent when there is none.
    virtual void setInputValue(const QString& id, const QString& text) = 0;

    // True while the page is loading.
    virtual bool isBusy() const = 0;
};
