#include "QtTurkish.h"

#include "ExLib.h"

#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <cstring>

QStringList QtTurkish::folders()
{
    return {GetAppFolder() + QStringLiteral("translations"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

bool QtTurkish::loadFrom(const QStringList& folders)
{
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    for (const QString& folder : folders) {
        if (load(turkish, QStringLiteral("qtbase"), QStringLiteral("_"), folder))
            return true;
    }
    return false;
}

QString QtTurkish::translate(const char* context, const char* sourceText, const char* disambiguation, int n) const
{
    const QString text = QTranslator::translate(context, sourceText, disambiguation, n);
    if (!text.isEmpty() || !context || std::strcmp(context, "QAbstractFileIconProvider") != 0)
        return text;
    return QTranslator::translate("QFileDialog", sourceText, nullptr, n);
}
