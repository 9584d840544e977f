/*
 * Carries the stored preferences into the window, the scheduler and the shared state in one pass;
 * the tray's icon must exist beforehand, since both tray calls draw on it at once.
 */
#include "windows/shell/PreferencesLoader.h"

#include "core/check/CheckScheduler.h"
#include "core/check/MailChecker.h"
#include "core/settings/GlobalVar.h"
#include "core/settings/SettingsStore.h"
#include "core/text/TextReading.h"
#include "windows/shell/MainWindow.h"
#include "windows/shell/TrayPresenter.h"

void loadPreferences(GlobalVar& state, const SettingsStore& settings, TrayPresenter& tray,
                     MainWindow& window, CheckScheduler& scheduler)
{
    using namespace SettingsKeys;
    tray.setTrayToolTip(MailChecker::noNewMessagesTip());
    tray.setTrayIcon(TrayPicture::NoNewMail);
    window.setIntervalText(settings.Get(UpdateDelay));
    window.setCheckMailFromText(settings.Get(UpdateOn));
    scheduler.resetCount();
    // Takes the tick from the window, not the settings, so it must come after the tick is set.
    scheduler.setRunning(window.checkMail());
    if (const auto flag = TextReading::flag(settings.Get(PlaySound)))
        state.bPlaySound = *flag;
    if (const auto flag = TextReading::flag(settings.Get(ShowPopup)))
        state.bShowPopup = *flag;
    // The window keeps a reference to this string, so the next Ok there sees the new minimum.
    if (const auto minutes = TextReading::wholeNumber(settings.Get(MinCheckTime)))
        state.iMinCheckTime = QString::number(*minutes);
    if (const auto flag = TextReading::flag(settings.Get(LogErrors)))
        state.bLogErrors = TextReading::flagText(*flag);
}
