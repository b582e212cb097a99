#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

class QTabWidget;
class QWidget;

// The main window's ways between its pages and panes for a keyboard user.
//
// The pages that the program hides (the download page, the list before a load, the pop-up page before
// the portal opens it) are never reached: the tab bar's arrow keys and wheel and Ctrl+Tab on the pages
// go to the next page that is shown. F6 (Shift+F6 backwards) moves between the panes of the page in
// front, as browsers move between their page and their own controls, so that the portal's page, whose
// Tab keys go round its own links, can be left.
class KeyboardNavigation : public QObject
{
    Q_OBJECT

public:
    explicit KeyboardNavigation(QTabWidget* pages);

    // The panes of a page in F6 order. A pane takes the focus itself or, as a container, gives it to
    // its first control that takes Tab; panes hidden or switched off are passed. A page without panes
    // of its own has the page and the tab bar.
    void setPanes(QWidget* page, const QList<QWidget*>& panes);

    // Moves the focus to the next (or previous) pane of the page in front.
    void focusNextPane(bool forward);

    // Brings the next shown and enabled page to the front (the previous one backwards); Ctrl+Tab goes
    // round the end, the tab bar's arrows stop there.
    void showNextPage(bool forward, bool roundTheEnd);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QWidget*> panesOfCurrentPage() const;

    QTabWidget* m_pages;
    QHash<QWidget*, QList<QPointer<QWidget>>> m_panes;
};
