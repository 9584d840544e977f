#pragma once

// The test desktop's real gnome-keyring and its unlock prompt (gcr-prompter), as a person and a
// test see them: locked and unlocked behind the program's back, the prompt found and answered
// with real X input.

#include "support/Desktop.h"
#include "support/KeyringCalls.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QImage>
#include <QSet>
#include <gtest/gtest.h>

#include <csignal>

namespace KeyringDesktop
{

// The login keyring's password on the test desktop (scripts/with-desktop unlocks it with it).
constexpr const char* kKeyringPassword = "desktop-rig";

inline QDBusMessage askService(const QString& method, const QVariantList& arguments = {})
{
    return askKeyring("/org/freedesktop/secrets", "org.freedesktop.Secret.Service", method,
                      arguments);
}

// The keyring daemon's connection: another one means the daemon was restarted.
inline QString keyringOwner()
{
    return QDBusConnection::sessionBus().interface()->serviceOwner("org.freedesktop.secrets");
}

inline QDBusObjectPath defaultCollection()
{
    const QDBusMessage answer = askService("ReadAlias", {QStringLiteral("default")});
    return qdbus_cast<QDBusObjectPath>(answer.arguments().value(0));
}

inline bool isLocked(const QDBusObjectPath& collection)
{
    const QDBusMessage answer = askKeyring(collection.path(), "org.freedesktop.DBus.Properties",
                                           "Get", {"org.freedesktop.Secret.Collection", "Locked"});
    return answer.arguments().value(0).value<QDBusVariant>().variant().toBool();
}

inline bool lock(const QDBusObjectPath& collection)
{
    askService("Lock", {QVariant::fromValue(QList<QDBusObjectPath>{collection})});
    return isLocked(collection);
}

// gnome-keyring's own call for unlocking with a known password, with no prompt.
inline bool unlockWithoutPrompt(const QDBusObjectPath& collection)
{
    if (!isLocked(collection))
        return true;
    qDBusRegisterMetaType<SecretValue>();
    const QDBusMessage session =
        askService("OpenSession", {"plain", QVariant::fromValue(QDBusVariant(QString()))});
    const auto sessionPath = qdbus_cast<QDBusObjectPath>(session.arguments().value(1));
    const SecretValue password{sessionPath, {}, kKeyringPassword, "text/plain"};
    askKeyring("/org/freedesktop/secrets",
               "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface",
               "UnlockWithMasterPassword",
               {QVariant::fromValue(collection), QVariant::fromValue(password)});
    askKeyring(sessionPath.path(), "org.freedesktop.Secret.Session", "Close");
    return !isLocked(collection);
}

// The desktop's password prompt, as a person sees it: a window of gcr-prompter.
inline QString promptWindow()
{
    const QStringList windows =
        Desktop::xdotool({"search", "--onlyvisible", "--classname", "gcr-prompter"});
    return windows.isEmpty() ? QString() : windows.last();
}

enum class Answer { KeyringPassword, Escape, Nobody };

// What a person does at the prompt, with the keyboard, through the X server.
inline void answer(const QString& window, Answer what)
{
    if (what == Answer::Nobody)
        return;
    // No window manager on the test desktop: the pointer over the window gives it the focus.
    const QRect geometry = Desktop::windowGeometry(window);
    Desktop::xdotool({"mousemove", QString::number(geometry.center().x()),
                      QString::number(geometry.center().y())});
    Desktop::xdotool({"windowfocus", "--sync", window});
    if (what == Answer::KeyringPassword) {
        Desktop::xdotool({"type", "--delay", "40", kKeyringPassword});
        Desktop::xdotool({"key", "Return"});
    } else {
        Desktop::xdotool({"key", "Escape"});
    }
}

// A screenshot shows the prompt where a person would see it: a window of its own, drawn.
inline void expectPromptShown(const QString& window, const QString& name)
{
    const QString shot = Desktop::screenshot(name);
    const QImage image(shot);
    ASSERT_FALSE(image.isNull()) << shot.toStdString();
    const QRect geometry = Desktop::windowGeometry(window);
    ASSERT_TRUE(geometry.isValid());
    EXPECT_GT(geometry.width(), 200) << "a dialog, not an icon";
    QSet<QRgb> colours;
    for (int y = geometry.top(); y < geometry.bottom(); y += 4)
        for (int x = geometry.left(); x < geometry.right(); x += 4)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 4) << "the prompt is drawn, not blank: " << shot.toStdString();
}

// KDE's wallet service on the test bus: installed (D-Bus can start it), running, stopped.
constexpr const char* kWalletService = "org.kde.kwalletd5";
constexpr const char* kWalletPassword = "wallet-rig";

inline bool walletServiceInstalled()
{
    const QDBusReply<QStringList> names =
        QDBusConnection::sessionBus().interface()->activatableServiceNames();
    return names.isValid() && names.value().contains(kWalletService);
}

inline bool walletServiceRuns()
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(kWalletService);
}

// Ends the wallet service the bus started, so the next call starts it cold again. Its wallets
// are closed first, as at the end of a session, which writes them to disk.
inline bool stopWalletService()
{
    QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(kWalletService, "/modules/kwalletd5", "org.kde.KWallet",
                                       "closeAllWallets"),
        QDBus::Block, 5000);
    const QDBusReply<uint> pid =
        QDBusConnection::sessionBus().interface()->servicePid(kWalletService);
    if (pid.isValid())
        ::kill(pid_t(pid.value()), SIGTERM);
    return Desktop::waitFor([] { return !walletServiceRuns(); }, 10000);
}

// A window of the wallet service that a person sees, other than `besides`.
inline QString walletWindow(const QString& besides = QString())
{
    QStringList windows = Desktop::xdotool({"search", "--onlyvisible", "--classname", "kwalletd5"});
    windows.removeAll(besides);
    return windows.isEmpty() ? QString() : windows.last();
}

inline void focus(const QString& window)
{
    const QRect geometry = Desktop::windowGeometry(window);
    Desktop::xdotool({"mousemove", QString::number(geometry.center().x()),
                      QString::number(geometry.center().y())});
    Desktop::xdotool({"windowfocus", "--sync", window});
}

// A person sets up a new wallet where KWallet asks for one: the classic kind (a click on its
// choice, the first of two), Finish, then the wallet's password twice. False when a window did
// not come.
inline bool setUpNewWallet(const QString& kindWindow)
{
    // The two choices sit below a text whose height the program's name sets: found on the
    // screen, as a person finds them, bottom up from the window's buttons (the last choice, then
    // the first), in the column of their round buttons.
    const QImage shot(Desktop::screenshot("kwallet-kinds"));
    const QRect geometry = Desktop::windowGeometry(kindWindow);
    const int column = geometry.left() + 108;
    const QRgb background = shot.pixel(geometry.left() + 4, geometry.center().y());
    QList<int> centres; // of the runs of drawn rows, bottom up
    int runEnd = -1;
    for (int y = geometry.bottom() - 60; y > geometry.top() && centres.size() < 2; --y) {
        const bool drawn = shot.pixel(column, y) != background;
        if (drawn && runEnd < 0)
            runEnd = y;
        if (!drawn && runEnd >= 0 && runEnd - y > 4) {
            centres.append((runEnd + y) / 2);
            runEnd = -1;
        } else if (!drawn) {
            runEnd = -1;
        }
    }
    if (centres.size() < 2)
        return false;
    focus(kindWindow);
    Desktop::xdotool(
        {"mousemove", QString::number(column), QString::number(centres[1]), "click", "1"});
    Desktop::xdotool({"key", "Return"});
    QString passwordWindow;
    if (!Desktop::waitFor([&] { return !(passwordWindow = walletWindow(kindWindow)).isEmpty(); },
                          20000))
        return false;
    focus(passwordWindow);
    Desktop::xdotool({"type", "--delay", "40", kWalletPassword});
    Desktop::xdotool({"key", "Tab"});
    Desktop::xdotool({"type", "--delay", "40", kWalletPassword});
    Desktop::xdotool({"key", "Return"});
    return true;
}

// A person opens the wallet at KWallet's password window.
inline void openWallet(const QString& window)
{
    focus(window);
    Desktop::xdotool({"type", "--delay", "40", kWalletPassword});
    Desktop::xdotool({"key", "Return"});
}

} // namespace KeyringDesktop
