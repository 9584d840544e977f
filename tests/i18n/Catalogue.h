#pragma once

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <ostream>

// A Qt Linguist catalogue (.ts) as its XML holds it, for the tests to check and to take the
// expected translations from: the wording stays the translators', only the rules are the tests'.
struct CatalogueEntry {
    QString context;
    QString source;
    QString comment;
    bool numerus = false;
    // The translation's type attribute: empty for a finished one, else "unfinished",
    // "vanished" or "obsolete".
    QString type;
    // One text, or one per plural form.
    QStringList forms;

    // What tells entries apart for lupdate.
    QString key() const
    {
        return context + QStringLiteral(" | ") + source +
               (comment.isEmpty() ? QString() : QStringLiteral(" | ") + comment);
    }
};

struct Catalogue {
    QString path;
    QString language; // the TS element's language attribute
    QList<CatalogueEntry> entries;
    QString error; // why the file could not be read; empty when it was

    static Catalogue read(const QString& path)
    {
        Catalogue catalogue;
        catalogue.path = path;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            catalogue.error = QStringLiteral("cannot open ") + path;
            return catalogue;
        }
        QDomDocument document;
        QString why;
        int line = 0;
        if (!document.setContent(&file, &why, &line)) {
            catalogue.error = QStringLiteral("%1:%2: %3").arg(path).arg(line).arg(why);
            return catalogue;
        }
        const QDomElement root = document.documentElement();
        catalogue.language = root.attribute(QStringLiteral("language"));
        for (QDomElement context = root.firstChildElement(QStringLiteral("context"));
             !context.isNull(); context = context.nextSiblingElement(QStringLiteral("context"))) {
            const QString name = context.firstChildElement(QStringLiteral("name")).text();
            for (QDomElement message = context.firstChildElement(QStringLiteral("message"));
                 !message.isNull();
                 message = message.nextSiblingElement(QStringLiteral("message"))) {
                CatalogueEntry entry;
                entry.context = name;
                entry.source = message.firstChildElement(QStringLiteral("source")).text();
                entry.comment = message.firstChildElement(QStringLiteral("comment")).text();
                entry.numerus = message.attribute(QStringLiteral("numerus")) == "yes";
                const QDomElement translation =
                    message.firstChildElement(QStringLiteral("translation"));
                entry.type = translation.attribute(QStringLiteral("type"));
                if (entry.numerus) {
                    for (QDomElement form =
                             translation.firstChildElement(QStringLiteral("numerusform"));
                         !form.isNull();
                         form = form.nextSiblingElement(QStringLiteral("numerusform")))
                        entry.forms << form.text();
                } else {
                    entry.forms << translation.text();
                }
                catalogue.entries << entry;
            }
        }
        return catalogue;
    }

    // The program's catalogue for a language, as kept in the repository.
    static Catalogue shipped(const QString& language)
    {
        return read(directory().filePath(QStringLiteral("ostrel_%1.ts").arg(language)));
    }
    static QDir directory() { return QDir(QStringLiteral(OSTREL_SOURCE_DIR "/translations")); }

    const CatalogueEntry* find(const QString& context, const QString& source,
                               const QString& comment = QString()) const
    {
        for (const CatalogueEntry& entry : entries)
            if (entry.context == context && entry.source == source && entry.comment == comment)
                return &entry;
        return nullptr;
    }
    // The translation of a single text; a null text when the catalogue lacks it.
    QString translation(const QString& context, const QString& source) const
    {
        const CatalogueEntry* entry = find(context, source);
        return entry && !entry->numerus ? entry->forms.value(0) : QString();
    }
};

// Texts in test failures as text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
