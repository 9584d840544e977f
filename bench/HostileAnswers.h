#pragma once

#include <QByteArray>
#include <QList>

// The hostile answer shapes a status page could send, built in memory: deep nesting, entity
// expansion and attribute floods. Shared by the benchmark and the fuzzing seeds.
struct HostileAnswer {
    const char* name;
    QByteArray body;
};

namespace HostileAnswers
{

// Elements nested `levels` deep, closed again when `closed`.
inline QByteArray nested(int levels, bool closed)
{
    QByteArray body = QByteArray("<a>").repeated(levels);
    if (closed)
        body += QByteArray("</a>").repeated(levels);
    return body;
}

// One entity of `length` characters, referenced `references` times.
inline QByteArray entityBomb(int length, int references)
{
    return "<!DOCTYPE m [<!ENTITY e \"" + QByteArray(length, 'x') + "\">]><m>" +
           QByteArray("&e;").repeated(references) + "</m>";
}

// One element holding `count` distinct attributes.
inline QByteArray attributeFlood(int count)
{
    QByteArray body = "<m";
    for (int i = 0; i < count; ++i)
        body += " a" + QByteArray::number(i) + "=\"\"";
    return body + "/>";
}

inline QList<HostileAnswer> all()
{
    return {
        {"149,000 nested elements (1 MiB)", nested(149000, true)},
        {"100,000 nested elements", nested(100000, true)},
        {"40,000 open elements (120 KB)", nested(40000, false)},
        {"entity of 4,000 x 349,000 (1 MiB)", entityBomb(4000, 349000)},
        {"entity of 4,000 x 20,000 (64 KiB)", entityBomb(4000, 20000)},
        {"100,000 attributes on one element", attributeFlood(100000)},
        // The same shapes cut to fit under the size cap, so that the reader's own checks work.
        {"9,000 nested elements (63 KB)", nested(9000, true)},
        {"21,000 open elements (63 KB)", nested(21000, false)},
        {"7,000 attributes on one element (63 KB)", attributeFlood(7000)},
    };
}

} // namespace HostileAnswers
