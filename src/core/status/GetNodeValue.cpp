/*
 * Picks one field out of a numbered child of an XML root by walking that child's own children in
 * document order, so a later match overrides an earlier one.
 */
#include "core/status/GetNodeValue.h"

#include <QDomNodeList>

namespace
{

QString nodeText(const QDomNode& node)
{
    // Qt gives an element an empty nodeValue(), so its content has to come from text().
    return node.isElement() ? node.toElement().text() : node.nodeValue();
}

} // namespace

QString GetNodeValue(const QDomElement& root, qint16 record, const QString& name)
{
    const QDomNodeList records = root.childNodes();
    // QDomNodeList checks only the upper bound.
    if (record < 0 || record >= records.size())
        return QString();
    QString value;
    const QDomNodeList fields = records.at(record).childNodes();
    for (int i = 0; i < fields.size(); ++i) {
        const QDomNode field = fields.at(i);
        if (field.nodeName() == name && field.hasChildNodes())
            value = nodeText(field.firstChild());
    }
    if (value == QLatin1String("#20"))
        return QStringLiteral("&nbsp;");
    return value;
}
