/*
 * Runs preferXcbUnderWayland() once for each row of a table of desktop environments and checks
 * what it leaves in QT_QPA_PLATFORM. The function works on the process's own environment, so the
 * test saves the four variables first and puts them back at the end.
 */
#include "desktop/display/DisplayPlatform.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <optional>

namespace
{
// Sets a variable for one case and restores it afterwards.
void setOrUnset(const char* name, const std::optional<QByteArray>& value)
{
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}
} // namespace

TEST(DisplayPlatform, UnderWaylandTheProgramGoesThroughXWaylandUnlessTheUserChose)
{
    using V = std::optional<QByteArray>;
    // An empty optional means the variable is not set, while "" means set to nothing. In expected,
    // an empty optional says that no platform may be chosen.
    struct Case {
        V sessionType, waylandDisplay, display, platform;
        V expected;
    };
    const Case cases[] = {
        {"wayland", "wayland-0", ":0", {}, "xcb"},
        {"wayland", {}, ":0", {}, "xcb"},
        {{}, "wayland-0", ":0", {}, "xcb"},
        {"wayland", "wayland-0", ":0", "", "xcb"},            // set but empty counts as unset
        {"wayland", "wayland-0", ":0", "wayland", "wayland"}, // the user's choice stays
        {"wayland", "wayland-0", ":0", "offscreen", "offscreen"},
        {"wayland", "wayland-0", {}, {}, {}}, // no XWayland to go to
        {"x11", {}, ":0", {}, {}},
        {"tty", {}, {}, {}, {}},
    };
    const char* names[] = {"XDG_SESSION_TYPE", "WAYLAND_DISPLAY", "DISPLAY", "QT_QPA_PLATFORM"};
    V saved[4];
    // qgetenv() gives an empty result for an unset variable too, so qEnvironmentVariableIsSet()
    // has to tell the two apart.
    for (int i = 0; i < 4; ++i)
        saved[i] = qEnvironmentVariableIsSet(names[i]) ? V(qgetenv(names[i])) : V();

    for (const Case& c : cases) {
        setOrUnset(names[0], c.sessionType);
        setOrUnset(names[1], c.waylandDisplay);
        setOrUnset(names[2], c.display);
        setOrUnset(names[3], c.platform);
        preferXcbUnderWayland();
        const V platform =
            qEnvironmentVariableIsSet("QT_QPA_PLATFORM") ? V(qgetenv("QT_QPA_PLATFORM")) : V();
        // Unset is compared as the word "(unset)", which also keeps a failure readable.
        EXPECT_EQ(platform.value_or("(unset)"), c.expected.value_or("(unset)"))
            << c.sessionType.value_or("-").constData() << " "
            << c.platform.value_or("-").constData();
    }
    for (int i = 0; i < 4; ++i)
        setOrUnset(names[i], saved[i]);
}
