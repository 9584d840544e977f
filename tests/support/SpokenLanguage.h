#pragma once

#include "core/text/Translations.h"

#include <QLocale>
#include <QString>

// The program's catalogues for one language while this object lives, as a person with that
// desktop language gets them; English again afterwards. "en_US" speaks the program's source.
class SpokenLanguage
{
public:
    explicit SpokenLanguage(const char* locale) : m_name(QString::fromLatin1(locale))
    {
        Translations::install(QLocale(m_name));
    }
    ~SpokenLanguage() { Translations::install(QLocale::c()); }
    SpokenLanguage(const SpokenLanguage&) = delete;
    SpokenLanguage& operator=(const SpokenLanguage&) = delete;

    // "en", "de", "fr": for screenshot names and messages.
    QString code() const { return m_name.left(2); }

private:
    QString m_name;
};
