#include "core/status/GetNodeValue.h"

#include <QDomNodeList>

namespace
{

QString nodeText(const QDomNode& node)
{
    return node.isElement() ? node.toElement().text() : node.nodeValue();
}

} // namespace

QString GetNodeValue(const QDomElement& root, qint16 record, const QString& name)
{
    QString value;
    const QDomNodeList fields = root.childNodes().at(record).childNodes();
    for (int i = 0; i < fields.size(); ++i) {
        const QDomNode field = fields.at(i);
        if (field.nodeName() == name && field.hasChildNodes())
            value = nodeText(field.firstChild());
    }
    if (value == QLatin1String("#20"))
        return QStringLiteral("&nbsp;");
    return value;
}
