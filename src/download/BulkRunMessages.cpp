#include "BulkRunMessages.h"

#include <QListWidget>

BulkRunMessages::BulkRunMessages(QListWidget* list, UserMessages& boxes) : m_list(list), m_boxes(boxes) {}

void BulkRunMessages::showMessage(const QString& text)
{
    m_texts << text;
    if (!m_list)
        return;
    // The carriage returns between a message and its reason show as line breaks.
    QString shown = text;
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    auto* item = new QListWidgetItem(shown.trimmed(), m_list);
    item->setToolTip(shown);
    m_list->scrollToItem(item);
}

void BulkRunMessages::clear()
{
    m_texts.clear();
    if (m_list)
        m_list->clear();
}
