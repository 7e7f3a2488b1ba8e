# Prints the accessibility tree of the running Varnoth as a screen reader reads it over
# AT-SPI: one line per node, "role: name", indented by depth, and a line under it with its
# description where it has one. Run with Debian's python3.
# With --press NAME, first presses the button of that name, as a screen reader's user
# does, and prints the tree once a window more has opened (where no mouse can reach it).
import sys
import time

import pyatspi

desktop = pyatspi.Registry.getDesktop(0)
apps = []
for _ in range(50):
    apps = [desktop.getChildAtIndex(i) for i in range(desktop.childCount)]
    apps = [a for a in apps if a is not None and a.name == "Varnoth"]
    if apps:
        break
    time.sleep(0.2)
if not apps:
    sys.exit("no Varnoth on the accessibility bus")


def walk(node, depth):
    print("  " * depth + node.getRoleName() + ": " + node.name)
    if node.description:
        print("  " * (depth + 1) + "(description: " + node.description + ")")
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            walk(child, depth + 1)


def find_button(node, name):
    if node.getRoleName() == "push button" and node.name == name:
        return node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        found = find_button(child, name) if child is not None else None
        if found is not None:
            return found
    return None


if sys.argv[1:2] == ["--press"]:
    button = find_button(apps[0], sys.argv[2])
    if button is None:
        sys.exit("no button " + sys.argv[2])
    windows = apps[0].childCount
    button.queryAction().doAction(0)
    for _ in range(50):
        if apps[0].childCount > windows:
            break
        time.sleep(0.2)

walk(apps[0], 0)
