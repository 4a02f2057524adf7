#!/usr/bin/python3
# Reads a running program's windows as a screen reader does, over AT-SPI:
# prints one line per visible object, "role<TAB>name", windows first; with
# --focused only the object that has the keyboard focus. With --do, runs the
# named action of the visible object of that name, as voice control or
# switch access does, and prints its line.
# Usage: accessible.py APPLICATION-NAME [--focused | --do NAME ACTION]
import sys

import pyatspi


focused_only = sys.argv[2:] == ["--focused"]
do = sys.argv[3:5] if sys.argv[2:3] == ["--do"] and len(sys.argv) == 5 else None
done = []


def act(acc):
    action = acc.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    for i, name in enumerate(names):
        if name.lower() == do[1].lower():
            action.doAction(i)
            done.append(acc)
            return
    raise SystemExit(f"{acc.name} offers {names}, not {do[1]}")


def walk(acc, depth=0):
    try:
        states = acc.getState()
        if depth > 0 and not states.contains(pyatspi.STATE_SHOWING):
            return
        if do:
            if acc.name == do[0] and not done:
                act(acc)
                print(f"{acc.getRoleName()}\t{acc.name}")
        elif not focused_only or states.contains(pyatspi.STATE_FOCUSED):
            print(f"{acc.getRoleName()}\t{acc.name}")
        for i in range(acc.childCount):
            child = acc.getChildAtIndex(i)
            if child is not None:
                walk(child, depth + 1)
    except Exception as error:  # an object that went away while looked at
        print(f"gone\t{error}", file=sys.stderr)


desktop = pyatspi.Registry.getDesktop(0)
for i in range(desktop.childCount):
    app = desktop.getChildAtIndex(i)
    if app is not None and app.name == sys.argv[1]:
        for j in range(app.childCount):
            walk(app.getChildAtIndex(j))
        if do and not done:
            sys.exit(f"no {do[0]} shown")
        sys.exit(0)
print(f"no application {sys.argv[1]} on the accessibility bus", file=sys.stderr)
sys.exit(1)
