// The mail-date reader over any text, in several locales.
#include "core/text/MailDate.h"

#include <QLocale>

#include <cstddef>
#include <cstdint>

// Each input is read once per locale. Text the reader refuses, giving an empty optional, passes;
// the trap needs a returned date that is invalid.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Static, so the locales are built on the first input and reused for the later ones.
    static const QLocale locales[] = {QLocale(QLocale::English, QLocale::UnitedStates),
                                      QLocale(QLocale::German, QLocale::Germany),
                                      QLocale(QLocale::French, QLocale::France),
                                      QLocale(QLocale::Japanese, QLocale::Japan),
                                      QLocale(QLocale::Arabic, QLocale::Egypt),
                                      QLocale::c()};
    // Malformed UTF-8 becomes replacement characters, so arbitrary bytes still give a text to
    // read.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QLocale& locale : locales) {
        if (const std::optional<QDateTime> date = readMailDate(text, locale);
            date && !date->isValid())
            __builtin_trap(); // a reading is a valid date
    }
    return 0;
}
