#include "desktop/browser/GioBrowserStarter.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputEvent>
#include <QSysInfo>

#include <gio/gio.h>

#include <unistd.h>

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
    GAppInfo* browser = g_app_info_get_default_for_type("text/html", FALSE);
    if (!browser)
        return Result::NoBrowser;

    GAppLaunchContext* context = g_app_launch_context_new();
    // Tokens the program was started with belong to its own start, not to the browser's.
    g_app_launch_context_unsetenv(context, "DESKTOP_STARTUP_ID");
    g_app_launch_context_unsetenv(context, "XDG_ACTIVATION_TOKEN");
    const QByteArray id = startupId();
    if (!id.isEmpty())
        g_app_launch_context_setenv(context, "DESKTOP_STARTUP_ID", id.constData());

    // The address goes as one element of the list: GIO hands it to the browser as one
    // argument, with no shell that could split or expand it.
    QByteArray address = url.toUtf8();
    GList uris = {address.data(), nullptr, nullptr};
    GError* error = nullptr;
    const bool started = g_app_info_launch_uris(browser, &uris, context, &error);
    if (error) {
        qWarning("Browser not started: %s", error->message);
        g_error_free(error);
    }
    g_object_unref(context);
    g_object_unref(browser);
    return started ? Result::Started : Result::StartFailed;
}
