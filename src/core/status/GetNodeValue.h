#pragma once

#include <QDomElement>
#include <QString>

// One field of a record of the status answer: the text of the first child of the last element
// named exactly `name` that has a child; empty when there is none or the record is outside the
// list. "#20" reads as "&nbsp;".
QString GetNodeValue(const QDomElement& root, qint16 record, const QString& name);
