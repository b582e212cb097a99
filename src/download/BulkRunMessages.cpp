#include "BulkRunMessages.h"

#include <QListWidget>
#include <QRegularExpression>

BulkRunMessages::BulkRunMessages(QListWidget* list, UserMessages& boxes) : m_list(list), m_boxes(boxes) {}

void BulkRunMessages::showMessage(const QString& text)
{
    m_texts << text;
    if (!m_list)
        return;
    // The carriage returns between a message and its reason show as one line break.
    static const QRegularExpression lineBreaks(QStringLiteral("[\r\n]+"));
    const QString shown = QString(text).replace(lineBreaks, QStringLiteral("\n")).trimmed();
    auto* item = new QListWidgetItem(shown, m_list);
    item->setToolTip(shown);
    m_list->scrollToItem(item);
}

void BulkRunMessages::clear()
{
    m_texts.clear();
    if (m_list)
        m_list->clear();
}
