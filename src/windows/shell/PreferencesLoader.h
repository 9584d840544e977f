#pragma once

struct GlobalVar;
class CheckScheduler;
class MainWindow;
class SettingsStore;
class TrayPresenter;

// The main window's load step: the tray's first look, the stored interval in the window and the
// scheduler, and the stored preferences in the shared state. A stored text that does not
// convert skips its step and leaves what was there before; the next step runs all the same.
void loadPreferences(GlobalVar& state, const SettingsStore& settings, TrayPresenter& tray,
                     MainWindow& window, CheckScheduler& scheduler);
