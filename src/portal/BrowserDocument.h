#pragma once

#include <QString>
#include <QVariant>
#include <optional>

class QWebEnginePage;
class UserMessages;
struct Pacing;

// The four operations on the document a browser page shows: the only places where Kandil touches a
// page's document model. Each waits for the page's answer with a nested message loop, so browser
// events, timers and clicks keep running meanwhile. Window thread only.
class BrowserDocument
{
public:
    // Runs the script in the page's global scope. Every failure is shown in a message box and
    // reported as false; the script's own value is not read.
    static bool ExecuteScript(QWebEnginePage* page, const QString& script, const QString& language,
                              UserMessages& messages);

    // Clicks the first element under the body whose title equals the text exactly, after the random
    // click pause of the pacing (1000 to 1499 ms in the program); a failing element is skipped.
    // Throws AppError for a page without an HTML document or without a body.
    static void EBeyanname_ControlClick(QWebEnginePage* page, const QString& title, const Pacing& pacing);

    // The whole document in the old browser's serialised form; empty on any failure.
    static QString GetDocumentHtml(QWebEnginePage* page);

    // Puts the text into the input field with the given id; nothing when there is no such input.
    // Throws AppError for a page without an HTML document.
    static void SetInputValue(QWebEnginePage* page, const QString& id, const QString& text);

    // Runs a script in the page and waits for its value; none when the page gave no answer (no
    // document, the page went away, or the engine is held by a before-navigate or new-window
    // handler). isolated: in Kandil's own script world, unseen by the page.
    static std::optional<QVariant> evaluate(QWebEnginePage* page, const QString& script, bool isolated);

private:
    static bool hasDocument(const QWebEnginePage* page);
};
