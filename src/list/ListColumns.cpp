/*
 * Supplies the heading texts in the order of the ListColumn values, so a column moved there must
 * move here too.
 */
#include "ListColumns.h"

QStringList ListColumnCaptions()
{
    return {QStringLiteral("Sıra No"),
            QStringLiteral("B. İndir"),
            QStringLiteral("T. İndir"),
            QStringLiteral("Ad Soyad / Unvan (*)"),
            QStringLiteral("Durumu"),
            QStringLiteral("Türü "),
            QStringLiteral("Dönemi "),
            QStringLiteral("V. No / TC No"),
            QStringLiteral(" V. Dairesi / M. Müd.")};
}
