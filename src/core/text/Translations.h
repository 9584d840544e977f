#pragma once

#include <QLocale>
#include <QString>

// The program speaks the first language of the person's list (LANGUAGE, then LC_ALL,
// LC_MESSAGES and LANG, as QLocale reads them) that it has a catalogue for, and Qt's and
// QtKeychain's own texts follow it. English has a catalogue of its own, so that "en:de" gives
// English rather than the German further down the list.
namespace Translations
{

// Installs the catalogues for the locale's languages in the running application, replacing
// those installed before. Returns the language chosen ("de", "fr", "en"), or an empty text when
// none of the locale's languages has a catalogue: then every text stays the program's English.
QString install(const QLocale& locale = QLocale());

} // namespace Translations
