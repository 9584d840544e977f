#include "desktop/browser/GioBrowserStarter.h"

#include "desktop/Logging.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputEvent>
#include <QSysInfo>

#include <gio/gio.h>

#include <dlfcn.h>
#include <unistd.h>

namespace
{

// GIO (with GObject, GModule, libmount and SELinux behind it) is loaded at the first launch,
// not at start: the inbox is opened seldom, and never before the icon shows.
struct Gio {
    decltype(&g_app_info_get_default_for_uri_scheme) defaultForScheme = nullptr;
    decltype(&g_app_info_get_default_for_type) defaultForType = nullptr;
    decltype(&g_app_launch_context_new) newContext = nullptr;
    decltype(&g_app_launch_context_setenv) setenv = nullptr;
    decltype(&g_app_launch_context_unsetenv) unsetenv = nullptr;
    decltype(&g_app_info_launch_uris) launchUris = nullptr;
    decltype(&g_app_info_get_id) appId = nullptr;
    decltype(&g_error_free) errorFree = nullptr;
    decltype(&g_object_unref) objectUnref = nullptr;

    template <typename Function>
    static void resolve(void* library, Function& function, const char* name)
    {
        function = reinterpret_cast<Function>(dlsym(library, name));
    }

    bool load()
    {
        // Kept loaded: GLib's type system cannot be unloaded.
        void* library = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return false;
        resolve(library, defaultForScheme, "g_app_info_get_default_for_uri_scheme");
        resolve(library, defaultForType, "g_app_info_get_default_for_type");
        resolve(library, newContext, "g_app_launch_context_new");
        resolve(library, setenv, "g_app_launch_context_setenv");
        resolve(library, unsetenv, "g_app_launch_context_unsetenv");
        resolve(library, launchUris, "g_app_info_launch_uris");
        resolve(library, appId, "g_app_info_get_id");
        resolve(library, errorFree, "g_error_free");
        resolve(library, objectUnref, "g_object_unref");
        return defaultForScheme && defaultForType && newContext && setenv && unsetenv &&
               launchUris && appId && errorFree && objectUnref;
    }
};

const Gio* gio()
{
    static const Gio loaded = [] {
        Gio functions;
        return functions.load() ? functions : Gio{};
    }();
    return loaded.defaultForType ? &loaded : nullptr;
}

} // namespace

GioBrowserStarter::GioBrowserStarter()
{
    QCoreApplication::instance()->installEventFilter(this);
}

GioBrowserStarter::~GioBrowserStarter() = default;

bool GioBrowserStarter::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // On X11 the timestamp is the server's time of the input, which is what a window
        // manager compares when deciding whether a new window may take the focus.
        m_lastInputTime = static_cast<QInputEvent*>(event)->timestamp();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

QByteArray GioBrowserStarter::startupId()
{
    // Only X11 takes a token made by the launching program itself; without a user time known
    // the browser is better off with none than with a wrong one.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || m_lastInputTime == 0)
        return {};
    return QByteArrayLiteral("ostrel-notifier-") + QByteArray::number(getpid()) + '-' +
           QSysInfo::machineHostName().toUtf8() + '-' + QByteArray::number(++m_launches) + "_TIME" +
           QByteArray::number(m_lastInputTime);
}

BrowserStarter::Result GioBrowserStarter::start(const QString& url)
{
    const Gio* g = gio();
    if (!g) {
        qCDebug(lcBrowser).noquote() << "libgio-2.0.so.0 not loaded";
        return Result::NoBrowser;
    }
    // The web browser the desktop opens web addresses with, as xdg-open and gio open pick it;
    // the program for HTML files (often an editor) only on a desktop that names no browser.
    const char* chosenAs = "https handler";
    GAppInfo* browser = g->defaultForScheme("https");
    if (!browser) {
        chosenAs = "http handler";
        browser = g->defaultForScheme("http");
    }
    if (!browser) {
        chosenAs = "text/html handler";
        browser = g->defaultForType("text/html", FALSE);
    }
    if (!browser) {
        qCDebug(lcBrowser).noquote() << "no https, http or text/html handler";
        return Result::NoBrowser;
    }
    const char* id = g->appId(browser);
    qCDebug(lcBrowser).nospace() << "starting " << (id ? id : "(no desktop entry)") << ", the "
                                 << chosenAs;

    GAppLaunchContext* context = g->newContext();
    // Tokens the program was started with belong to its own start, not to the browser's.
    g->unsetenv(context, "DESKTOP_STARTUP_ID");
    g->unsetenv(context, "XDG_ACTIVATION_TOKEN");
    // A token the desktop gave serves both ways a browser may read one: Wayland's and X11's.
    const QByteArray token = takeActivationToken().toUtf8();
    if (!token.isEmpty()) {
        g->setenv(context, "XDG_ACTIVATION_TOKEN", token.constData());
        g->setenv(context, "DESKTOP_STARTUP_ID", token.constData());
    } else if (const QByteArray startup = startupId(); !startup.isEmpty()) {
        g->setenv(context, "DESKTOP_STARTUP_ID", startup.constData());
    }

    // The address goes as one element of the list: GIO hands it to the browser as one
    // argument, with no shell that could split or expand it.
    QByteArray address = url.toUtf8();
    GList uris = {address.data(), nullptr, nullptr};
    GError* error = nullptr;
    const bool started = g->launchUris(browser, &uris, context, &error);
    if (error) {
        qCWarning(lcBrowser, "Browser not started: %s", error->message);
        g->errorFree(error);
    }
    g->objectUnref(context);
    g->objectUnref(browser);
    return started ? Result::Started : Result::StartFailed;
}
