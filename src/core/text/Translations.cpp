#include "core/text/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QList>
#include <QPointer>
#include <QTranslator>

namespace
{

// Built into the program; see src/CMakeLists.txt.
const QString kCatalogues = QStringLiteral(":/i18n");

QList<QPointer<QTranslator>>& installed()
{
    static QList<QPointer<QTranslator>> translators;
    return translators;
}

bool add(const QLocale& locale, const QString& name, const QString& folder)
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(locale, name, QStringLiteral("_"), folder) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    installed().append(translator);
    return true;
}

} // namespace

QString Translations::install(const QLocale& locale)
{
    for (const QPointer<QTranslator>& translator : std::as_const(installed()))
        delete translator.data();
    installed().clear();

    if (!add(locale, QStringLiteral("ostrel"), kCatalogues))
        return QString();
    const QTranslator* own = installed().constFirst();

    // Qt's and QtKeychain's texts in the language the program speaks, never another one of the
    // list: a person with "en:de" meets no German button under English captions.
    QString language = own->language();
    if (!language.startsWith(QLatin1String("en"))) {
        const QLocale spoken(language);
        add(spoken, QStringLiteral("qtbase"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
        add(spoken, QStringLiteral("qtkeychain"), QStringLiteral(OSTREL_QTKEYCHAIN_TRANSLATIONS));
    }
    return language;
}
