#pragma once

#include <QString>
#include <QStringList>

// A declaration list page as the demo portal's pop-up page serves it to the download tests: a row per
// oid with its declaration and accrual links, which call the portal's document scripts for the
// session TOKEN names. With taxNumbers, each row also carries a tax number cell (1000000000, …01, …).
QString DocumentListPage(const QString& token, const QStringList& oids, bool taxNumbers = false);
