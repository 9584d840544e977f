/*
 * Reads a tray item and its menu with blocking session-bus calls. Nested D-Bus structures arrive
 * as QDBusArgument streams, which must be taken apart field by field in the order they were sent,
 * with each begin call matched by its end.
 */
#include "support/ItemReader.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QVariantMap>

QString exportedMenuPath(const QString& item)
{
    // ":1.42/Some/Path" splits into service ":1.42" and path "/Some/Path": the second section runs
    // to the end, so deeper slashes survive.
    QDBusInterface icon(item.section('/', 0, 0), "/" + item.section('/', 1),
                        "org.kde.StatusNotifierItem", QDBusConnection::sessionBus());
    return icon.property("Menu").value<QDBusObjectPath>().path();
}

// (icon name, icon pixmaps, title, text)
QString toolTipOf(const QString& item)
{
    QDBusMessage get =
        QDBusMessage::createMethodCall(item.section('/', 0, 0), "/" + item.section('/', 1),
                                       "org.freedesktop.DBus.Properties", "Get");
    get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("ToolTip");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return QString();
    const QDBusArgument tip =
        reply.arguments().value(0).value<QDBusVariant>().variant().value<QDBusArgument>();
    QString iconName;
    QString title;
    QString text;
    tip.beginStructure();
    tip >> iconName;
    tip.beginArray();
    // The pixmaps are not wanted, but each must be read to reach the title behind them.
    while (!tip.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray pixels;
        tip.beginStructure();
        tip >> width >> height >> pixels;
        tip.endStructure();
    }
    tip.endArray();
    tip >> title >> text;
    tip.endStructure();
    // With an empty text, "Mail" plus the space trims back to "Mail".
    return (title + " " + text).trimmed();
}

QMap<QString, int> menuItems(QDBusInterface& menu)
{
    // Parent 0 is the root, depth -1 asks for all levels, and the empty list for all properties.
    const QDBusMessage reply = menu.call("GetLayout", 0, -1, QStringList());
    QMap<QString, int> items;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
        return items;
    const QDBusArgument root = reply.arguments().at(1).value<QDBusArgument>();
    int rootId = 0;
    QVariantMap rootProperties;
    root.beginStructure();
    root >> rootId >> rootProperties;
    root.beginArray();
    while (!root.atEnd()) {
        QDBusVariant child;
        root >> child;
        const QDBusArgument entry = child.variant().value<QDBusArgument>();
        int id = 0;
        QVariantMap properties;
        entry.beginStructure();
        entry >> id >> properties;
        // The entry's own children stay unread, so only top-level items are listed.
        entry.endStructure();
        // "&Quit" is stored as "Quit". Items with the same label, or none, share one key and the
        // last id wins.
        items.insert(properties.value("label").toString().remove('&'), id);
    }
    root.endArray();
    root.endStructure();
    return items;
}
