#pragma once

#include <QCollator>
#include <QString>
#include <QStringList>

// The locale-aware comparison with letter case ignored that the list uses wherever it compares
// texts as a user reads them: Turkish, so that "I" pairs with "ı" and "i" with "İ".
QCollator ListCollator();

// The texts in order of first appearance, leaving out every text equal (by ListCollator) to an
// earlier one.
QStringList DistinctIgnoringCase(const QStringList& texts);
