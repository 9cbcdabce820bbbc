#include "platform/Translations.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

bool installTranslator(QApplication &application, const QString &fileName, const QString &folder)
{
    auto *translator = new QTranslator(&application);
    if (!translator->load(fileName, folder) || !QApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

} // namespace

bool installTranslations(QApplication &application)
{
    // The user's locale plays no part: dates, numbers and Qt's own texts are Russian as well.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const bool qtTexts = installTranslator(application, QStringLiteral("qtbase_ru"),
                                           QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // The few texts of Qt's dialogs that Qt's Russian translation lacks, built into the program.
    const bool ownTexts = installTranslator(application, QStringLiteral("qt_extra_ru"),
                                            QStringLiteral(":/translations"));
    return qtTexts && ownTexts;
}
