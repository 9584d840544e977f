/*
 * Tells whether the desktop is in do-not-disturb by combining two cached flags with one setting
 * read on demand. Once started, it subscribes to D-Bus signals and sends asynchronous reads; their
 * answers and later signals write m_inhibited and m_xfceQuiet. The question itself waits for no
 * D-Bus answer: it looks at the flags first, then at GNOME's setting through GIO functions
 * resolved at run time. A failed read leaves its source counted as not quiet, so a desktop lacking
 * one of the settings needs no special case.
 */
#include "desktop/notifications/DesktopDoNotDisturb.h"

#include "desktop/Logging.h"
#include "desktop/notifications/NotificationsInterface.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

#include <gio/gio.h>

#include <dlfcn.h>

namespace
{

// Serves both as the bus name to watch and as the interface name that property changes are
// compared with.
const QString kNotifications = QLatin1String(NotificationsInterface::kService);
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kInhibited = QStringLiteral("Inhibited");
// Service and interface share this one name, so it is passed for both below.
const QString kXfconf = QStringLiteral("org.xfce.Xfconf");
const QString kXfconfPath = QStringLiteral("/org/xfce/Xfconf");
const QString kXfceChannel = QStringLiteral("xfce4-notifyd");
const QString kXfceProperty = QStringLiteral("/do-not-disturb");
constexpr int kCallTimeoutMs = 25000;

QDBusConnection bus()
{
    return QDBusConnection::sessionBus();
}

// Runs handler once with the typed reply. The watcher is a child of owner and owner is also the
// connection's context, so a handler that captured owner does not run after owner is destroyed.
template <typename Reply, typename Handler>
void whenAnswered(QObject* owner, const QDBusPendingCall& call, Handler handler)
{
    auto* watcher = new QDBusPendingCallWatcher(call, owner);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, owner,
                     [handler = std::move(handler)](QDBusPendingCallWatcher* w) {
                         // Deferred, because the watcher is still emitting the signal that led
                         // here.
                         w->deleteLater();
                         // An answer whose type is not Reply also turns into an error here, so
                         // handlers need only check isError().
                         const QDBusPendingReply<Reply> reply = *w;
                         handler(reply);
                     });
}

template <typename Reply, typename Handler>
void whenAnswered(QObject* owner, const QDBusMessage& message, Handler handler)
{
    whenAnswered<Reply>(owner, bus().asyncCall(message, kCallTimeoutMs), std::move(handler));
}

} // namespace

// GIO is loaded at the first question, as for the browser: most runs never ask.
struct DesktopDoNotDisturb::Gnome {
    // Types come from GIO's header through decltype, while the addresses are filled in at run
    // time; calling the functions by name instead would need the library at link time.
    decltype(&g_settings_schema_source_get_default) defaultSource = nullptr;
    decltype(&g_settings_schema_source_lookup) lookup = nullptr;
    decltype(&g_settings_schema_unref) schemaUnref = nullptr;
    decltype(&g_settings_new) settingsNew = nullptr;
    decltype(&g_settings_get_boolean) getBoolean = nullptr;
    // Null whenever any step of loading failed, which quiet() takes as not in do-not-disturb.
    GSettings* settings = nullptr;

    template <typename Function>
    static void resolve(void* library, Function& function, const char* name)
    {
        function = reinterpret_cast<Function>(dlsym(library, name));
    }

    // Each early return leaves settings null. The object exists all the same, so a failed load is
    // not tried again at the next question.
    Gnome()
    {
        // Kept loaded: GLib's type system cannot be unloaded.
        void* library = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return;
        resolve(library, defaultSource, "g_settings_schema_source_get_default");
        resolve(library, lookup, "g_settings_schema_source_lookup");
        resolve(library, schemaUnref, "g_settings_schema_unref");
        resolve(library, settingsNew, "g_settings_new");
        resolve(library, getBoolean, "g_settings_get_boolean");
        if (!defaultSource || !lookup || !schemaUnref || !settingsNew || !getBoolean)
            return;
        // g_settings_new aborts the process on a schema that is not installed: ask first.
        GSettingsSchemaSource* source = defaultSource();
        // TRUE searches the parent sources too, so a schema installed in another of the system's
        // schema folders is found.
        GSettingsSchema* schema =
            source ? lookup(source, "org.gnome.desktop.notifications", TRUE) : nullptr;
        if (!schema) {
            qCDebug(lcDoNotDisturb).noquote() << "GNOME's notification settings are not installed";
            return;
        }
        // The lookup returned a reference of our own; only the schema's existence mattered, so it
        // is given back.
        schemaUnref(schema);
        settings = settingsNew("org.gnome.desktop.notifications");
    }

    // The settings object stays for the run: GLib keeps its backend per process anyway.
    bool quiet() const { return settings && !getBoolean(settings, "show-banners"); }
};

// Defined here, where Gnome is a complete type, as the unique_ptr member needs for deleting it.
DesktopDoNotDisturb::DesktopDoNotDisturb() = default;
DesktopDoNotDisturb::~DesktopDoNotDisturb() = default;

void DesktopDoNotDisturb::start()
{
    // Without a bus m_started stays false, so a later call can try again; after a successful start
    // further calls do nothing, which keeps signals from being connected twice.
    if (m_started || !bus().isConnected())
        return;
    m_started = true;
    m_notifications = new NotificationsInterface(bus(), kCallTimeoutMs, this);

    auto* server = new QDBusServiceWatcher(kNotifications, bus(),
                                           QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(server, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                qCDebug(lcDoNotDisturb)
                    << "notification server" << (owner.isEmpty() ? "gone" : "came");
                // The old server's answer does not outlive it. If it was inhibited and leaves,
                // owner is empty and the flag stays false; if another takes over, the flag is
                // false until that one answers.
                m_inhibited = false;
                if (!owner.isEmpty())
                    readInhibited();
            });
    // Subscribed before the first read, so that a change made after the value was read still
    // arrives as a signal. The SLOT signatures are matched as text at run time and must follow the
    // slots' parameter types.
    bus().connect(kNotifications, QLatin1String(NotificationsInterface::kPath), kProperties,
                  QStringLiteral("PropertiesChanged"), this,
                  SLOT(onNotificationsPropertiesChanged(QString, QVariantMap, QStringList)));
    readInhibited();

    bus().connect(kXfconf, kXfconfPath, kXfconf, QStringLiteral("PropertyChanged"), this,
                  SLOT(onXfconfPropertyChanged(QString, QString, QDBusVariant)));
    bus().connect(kXfconf, kXfconfPath, kXfconf, QStringLiteral("PropertyRemoved"), this,
                  SLOT(onXfconfPropertyRemoved(QString, QString)));
    findXfconf();
}

// Cheapest sources first: a set flag answers without loading GIO. Otherwise GNOME's setting is
// read anew at each question, so it needs no change signal.
bool DesktopDoNotDisturb::active() const
{
    if (m_inhibited || m_xfceQuiet)
        return true;
    if (!m_started)
        return false;
    if (!m_gnome)
        m_gnome = std::make_unique<Gnome>();
    return m_gnome->quiet();
}

// Until the answer comes the flag keeps its previous value.
void DesktopDoNotDisturb::readInhibited()
{
    whenAnswered<QDBusVariant>(
        this, m_notifications->inhibited(), [this](const QDBusPendingReply<QDBusVariant>& reply) {
            // Servers other than KDE's have no such property: not inhibited.
            m_inhibited = !reply.isError() && reply.value().variant().toBool();
            if (reply.isError())
                qCDebug(lcDoNotDisturb).noquote()
                    << "Inhibited not read:" << reply.error().message();
            else
                qCDebug(lcDoNotDisturb).noquote() << "Inhibited:" << m_inhibited;
        });
}

void DesktopDoNotDisturb::onNotificationsPropertiesChanged(const QString& interface,
                                                           const QVariantMap& changed,
                                                           const QStringList& invalidated)
{
    // This signal is shared by all interfaces on the object's path; others' properties are not
    // ours.
    if (interface != kNotifications)
        return;
    if (changed.contains(kInhibited)) {
        m_inhibited = changed.value(kInhibited).toBool();
        qCDebug(lcDoNotDisturb).noquote() << "Inhibited changed:" << m_inhibited;
    } else if (invalidated.contains(kInhibited)) {
        // An invalidated property is named without its new value, so it has to be asked for.
        readInhibited();
    }
}

// Asks up to two questions in turn. With xfconfd not running but startable, NameHasOwner gives
// false, ListActivatableNames contains the name, and the read that follows makes the bus start it.
// An error on the first question also leads to the second.
void DesktopDoNotDisturb::findXfconf()
{
    // Xfce's settings daemon, where it runs or the bus can start it; elsewhere nothing is asked.
    const QString dbus = QStringLiteral("org.freedesktop.DBus");
    const QString dbusPath = QStringLiteral("/org/freedesktop/DBus");
    QDBusMessage running =
        QDBusMessage::createMethodCall(dbus, dbusPath, dbus, QStringLiteral("NameHasOwner"));
    running.setArguments({kXfconf});
    whenAnswered<bool>(this, running, [this, dbus, dbusPath](const QDBusPendingReply<bool>& has) {
        if (!has.isError() && has.value()) {
            readXfconf();
            return;
        }
        const QDBusMessage startable = QDBusMessage::createMethodCall(
            dbus, dbusPath, dbus, QStringLiteral("ListActivatableNames"));
        whenAnswered<QStringList>(
            this, startable, [this](const QDBusPendingReply<QStringList>& names) {
                if (!names.isError() && names.value().contains(kXfconf))
                    readXfconf();
                else
                    qCDebug(lcDoNotDisturb).noquote() << "no xfconfd on the bus";
            });
    });
}

void DesktopDoNotDisturb::readXfconf()
{
    QDBusMessage get = QDBusMessage::createMethodCall(kXfconf, kXfconfPath, kXfconf,
                                                      QStringLiteral("GetProperty"));
    get.setArguments({kXfceChannel, kXfceProperty});
    whenAnswered<QDBusVariant>(this, get, [this](const QDBusPendingReply<QDBusVariant>& reply) {
        // An unset property is an error here: not in do-not-disturb.
        m_xfceQuiet = !reply.isError() && reply.value().variant().toBool();
        if (reply.isError())
            qCDebug(lcDoNotDisturb).noquote()
                << "Xfce's do-not-disturb not read:" << reply.error().message();
        else
            qCDebug(lcDoNotDisturb).noquote() << "Xfce's do-not-disturb:" << m_xfceQuiet;
    });
}

// The signal comes for every channel and property, so both must match: the same property name in
// another channel changes nothing.
void DesktopDoNotDisturb::onXfconfPropertyChanged(const QString& channel, const QString& property,
                                                  const QDBusVariant& value)
{
    if (channel == kXfceChannel && property == kXfceProperty) {
        m_xfceQuiet = value.variant().toBool();
        qCDebug(lcDoNotDisturb).noquote() << "Xfce's do-not-disturb changed:" << m_xfceQuiet;
    }
}

// A removed property counts as false, just as readXfconf() treats one that was never set.
void DesktopDoNotDisturb::onXfconfPropertyRemoved(const QString& channel, const QString& property)
{
    if (channel == kXfceChannel && property == kXfceProperty) {
        m_xfceQuiet = false;
        qCDebug(lcDoNotDisturb).noquote() << "Xfce's do-not-disturb removed";
    }
}
