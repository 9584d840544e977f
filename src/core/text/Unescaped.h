#pragma once

#include <QList>
#include <QString>

// A text with its escapes undone, for finding a known text in whatever escaped form another
// program echoed it: each UTF-16 unit of `text` remembers the part [start, end) of the
// original it stands for. One step undoes markup character references ("&#39;", "&#x27;",
// "&amp;"...), percent escapes ("%27", UTF-8 sequences, "%u0027") and backslash escapes
// ("\x27", "\u0027", "\\"...); text escaped twice over takes two steps.
struct Unescaped {
    QString text;
    QList<qsizetype> start;
    QList<qsizetype> end;

    // The original as it stands: no step taken.
    static Unescaped of(const QString& original);
    // Every escape of this text undone once.
    Unescaped unescaped() const;

private:
    void append(QChar unit, qsizetype from, qsizetype to);
};
