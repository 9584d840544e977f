#pragma once

#include <QDBusInterface>
#include <QMap>
#include <QString>

// A StatusNotifierItem read as a host reads it over D-Bus; `item` is "service/path", as
// StatusNotifierWatcher gives it.

// The path of the item's exported menu (com.canonical.dbusmenu).
QString exportedMenuPath(const QString& item);
// The item's tool tip: its title and text, joined by a space.
QString toolTipOf(const QString& item);
// The exported menu's items by label (without shortcut marks), as GetLayout gives them.
QMap<QString, int> menuItems(QDBusInterface& menu);
