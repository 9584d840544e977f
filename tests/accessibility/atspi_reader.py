#!/usr/bin/python3
"""What a screen reader finds of one running program over AT-SPI, as lines of text.

  atspi_reader.py tree PID      every showing object of the program's windows:
                                 "role<TAB>name<TAB>states<TAB>labelled-by"
  atspi_reader.py announce EXE  waits for the first notification or alert of a process running
                                 EXE to show, and prints it and the text inside it; start it
                                 before the program, as a screen reader runs all along
"""
import os
import sys

import pyatspi


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def describe(obj):
    states = obj.getState()
    names = sorted(pyatspi.stateToString(s) for s in states.getStates())
    labelled = []
    for relation in obj.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            labelled += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return "\t".join([obj.getRoleName(), obj.name or "", ",".join(names), ",".join(labelled)])


def walk(obj, out, depth=0):
    if depth > 30:
        return
    for child in obj:
        if child is None:
            continue
        # What is not showing is not read: the reader never walks into it.
        if not child.getState().contains(pyatspi.STATE_SHOWING):
            out.append("hidden\t" + describe(child))
            continue
        out.append(describe(child))
        walk(child, out, depth + 1)


def tree(pid):
    app = application(pid)
    if app is None:
        return 1
    lines = []
    walk(app, lines)
    print("\n".join(lines))
    return 0


def announce(exe, seconds):
    from gi.repository import GLib

    found = []

    def on_showing(event):
        source = event.source
        try:
            if not event.detail1:
                return
            pid = source.get_process_id()
            if os.path.realpath("/proc/%d/exe" % pid) != os.path.realpath(exe):
                return
            if source.getRole() not in (pyatspi.ROLE_NOTIFICATION, pyatspi.ROLE_ALERT):
                return
        except Exception:
            return
        lines = [describe(source)]
        walk(source, lines)
        found.append("\n".join(lines))
        pyatspi.Registry.stop()

    pyatspi.Registry.registerEventListener(on_showing, "object:state-changed:showing")
    GLib.timeout_add_seconds(seconds, lambda: pyatspi.Registry.stop())
    print("listening", flush=True)
    pyatspi.Registry.start()
    if not found:
        return 1
    print(found[0])
    return 0


if __name__ == "__main__":
    if sys.argv[1] == "tree":
        sys.exit(tree(int(sys.argv[2])))
    sys.exit(announce(sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 60))
