// Starts a program and prints how long it took until the tray host holds its icon: the moment
// the X server reparents a window of that process into the tray host's window. Event driven, so
// the watcher itself takes no CPU while it waits.
//   ostrel-bench-dockwatch [--keep] PROGRAM [ARG...]
// Prints "PID MILLISECONDS". Without --keep it then ends the program (SIGTERM) and waits for it.

#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace
{

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t atom(xcb_connection_t* x, const char* name)
{
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, uint16_t(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t selectionOwner(xcb_connection_t* x, xcb_atom_t selection)
{
    Reply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(x, xcb_get_selection_owner(x, selection), nullptr),
        &std::free);
    return reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
}

uint32_t windowPid(xcb_connection_t* x, xcb_window_t window, xcb_atom_t pidAtom)
{
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(x, xcb_get_property(x, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1),
                               nullptr),
        &std::free);
    if (!reply || xcb_get_property_value_length(reply.get()) != 4)
        return 0;
    return *static_cast<uint32_t*>(xcb_get_property_value(reply.get()));
}

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

} // namespace

int main(int argc, char** argv)
{
    int first = 1;
    bool keep = false;
    if (argc > 1 && std::strcmp(argv[1], "--keep") == 0) {
        keep = true;
        ++first;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: %s [--keep] PROGRAM [ARG...]\n", argv[0]);
        return 2;
    }
    int screenNumber = 0;
    xcb_connection_t* x = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "dockwatch: no X display\n");
        return 2;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const std::string trayName = "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber);
    const xcb_window_t trayOwner = selectionOwner(x, atom(x, trayName.c_str()));
    if (trayOwner == XCB_WINDOW_NONE) {
        std::fprintf(stderr, "dockwatch: no tray host\n");
        return 2;
    }
    const xcb_atom_t pidAtom = atom(x, "_NET_WM_PID");

    // A window that the tray host takes leaves the root: the root's substructure hears of it.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        // The watcher's output is for the figures only, and must end when the watcher does.
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execvp(argv[first], argv + first);
        _exit(127);
    }

    double docked = -1;
    pollfd watch{xcb_get_file_descriptor(x), POLLIN, 0};
    while (docked < 0) {
        if (msSince(start) > 20000) {
            std::fprintf(stderr, "dockwatch: no icon docked within 20 s\n");
            kill(child, SIGKILL);
            return 1;
        }
        xcb_generic_event_t* event = xcb_poll_for_event(x);
        if (!event) {
            if (xcb_connection_has_error(x))
                return 1;
            poll(&watch, 1, 100);
            continue;
        }
        if ((event->response_type & 0x7f) == XCB_REPARENT_NOTIFY) {
            const auto* reparent = reinterpret_cast<xcb_reparent_notify_event_t*>(event);
            const double at = msSince(start);
            // With no window manager, only the tray host takes a window away from the root.
            if (reparent->parent != screen->root &&
                windowPid(x, reparent->window, pidAtom) == uint32_t(child))
                docked = at;
        }
        std::free(event);
    }
    std::printf("%d %.2f\n", int(child), docked);
    std::fflush(stdout);
    if (!keep) {
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
    }
    xcb_disconnect(x);
    return 0;
}
