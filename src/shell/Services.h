#pragma once

#include <functional>

struct GlobalVar;
class SettingsStore;
class EventLog;
class NewMailSound;
class HttpGetter;
class TrayBackend;

// What the main window is built on. The program passes the real desktop services; tests pass
// their own where the real one cannot run or a fault must be injected.
struct Services {
    GlobalVar& state;
    SettingsStore& settings;
    EventLog& log;
    NewMailSound& sound;
    HttpGetter& http;
    TrayBackend& tray;
    // Ends the process at once: no further event of any window runs and nothing is saved.
    std::function<void(int status)> exitProcess;
};
