#pragma once

#include "UserMessages.h"

#include <QPointer>
#include <QStringList>

class QListWidget;

// What a bulk run tells the user while nobody may be at the desk: every message goes, with its exact
// text, into the list on the "Yükleme." page instead of a box that would stop the run. Questions
// still go to the boxes.
class BulkRunMessages : public UserMessages
{
public:
    BulkRunMessages(QListWidget* list, UserMessages& boxes);

    void showMessage(const QString& text) override;
    bool askYesNo(const QString& text) override { return m_boxes.askYesNo(text); }

    // Empties the list for a new run.
    void clear();
    const QStringList& texts() const { return m_texts; }

private:
    QPointer<QListWidget> m_list;
    UserMessages& m_boxes;
    QStringList m_texts;
};
