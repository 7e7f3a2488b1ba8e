# Prints the accessibility tree of the running Varnoth as a screen reader reads it over
# AT-SPI: one line per node, "role: name", indented by depth. Run with Debian's python3.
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
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            walk(child, depth + 1)


walk(apps[0], 0)
