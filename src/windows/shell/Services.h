#pragma once

#include <functional>

struct GlobalVar;
class SettingsStore;
class EventLog;
class NewMailSound;
class HttpGetter;
class TrayBackend;
class BrowserStarter;
class DesktopNotifications;
class DoNotDisturb;

// The desktop adapters and shared state the program is built on. main() builds the real ones;
// tests pass their own where the real one cannot run or a fault must be injected.
struct Services {
    GlobalVar& state;
    SettingsStore& settings;
    EventLog& log;
    NewMailSound& sound;
    HttpGetter& http;
    TrayBackend& tray;
    BrowserStarter& browser;
    // Ends the process at once: no further event of any window runs and nothing is saved.
    std::function<void(int status)> exitProcess;
    // The desktop's notifications and do-not-disturb; without them new mail is told by the
    // tray and the popup alone.
    DesktopNotifications* notifications = nullptr;
    const DoNotDisturb* doNotDisturb = nullptr;
};
