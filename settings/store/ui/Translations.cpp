/*
 * The Japanese default locale is set first and stays in force even when loading the qtbase
 * translation fails; a loaded translator belongs to app and is deleted with it.
 */
#include "store/ui/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace mk {

bool installJapaneseTranslations(QCoreApplication& app)
{
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    auto* qt = new QTranslator(&app);
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!qt->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"), dir)) {
        delete qt;
        return false;
    }
    app.installTranslator(qt);
    return true;
}

} // namespace mk
