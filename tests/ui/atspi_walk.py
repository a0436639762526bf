# SPDX-License-Identifier: GPL-3.0-or-later
"""Walks the accessible tree of the running Velloquin over AT-SPI, as a screen
reader would: the main window, then the preferences and about windows, opened
through their menu items. Fails on any control a user can act on that has no
name, and on any progress bar that does not report its value."""

import sys
import time

import pyatspi

INTERACTIVE = {
    "push button", "toggle button", "check box", "radio button", "text", "password text", "combo box",
    "spin button", "page tab", "menu item", "progress bar", "slider", "list item",
}


def find_application():
    desktop = pyatspi.Registry.getDesktop(0)
    for _ in range(200):
        for application in desktop:
            if application is not None and application.name == "Velloquin":
                return application
        time.sleep(0.1)
    sys.exit("Velloquin did not appear on the accessibility bus")


def walk(node, found):
    try:
        role = node.getRoleName()
        name = node.name
    except Exception:  # a node that went away meanwhile
        return
    found.append((node, role, name))
    for child in node:
        if child is not None:
            walk(child, found)


def frames(application):
    return {frame.name: frame for frame in application if frame is not None}


def menu_item(root, name):
    found = []
    walk(root, found)
    for node, role, item_name in found:
        if role == "menu item" and item_name == name:
            return node
    sys.exit(f"no menu item {name}")


def check(root, title):
    found = []
    walk(root, found)
    problems = []
    for node, role, name in found:
        if role in INTERACTIVE and not name.strip():
            problems.append(f"{title}: a {role} without a name")
        if role == "progress bar":
            try:
                value = node.queryValue()
                value.currentValue, value.maximumValue
            except NotImplementedError:
                problems.append(f"{title}: the progress bar '{name}' reports no value")
    print(f"{title}: {len(found)} accessible objects, "
          f"{sum(1 for _, role, _ in found if role in INTERACTIVE)} controls")
    return problems


def main():
    application = find_application()
    main_window = frames(application)["Velloquin"]
    problems = check(main_window, "main window")
    for item, title in (("Preferences...", "Velloquin - Preferences"), ("About", "About Velloquin")):
        menu_item(main_window, item).queryAction().doAction(0)
        for _ in range(100):
            if title in frames(application):
                break
            time.sleep(0.1)
        else:
            sys.exit(f"the window {title} did not open")
        problems += check(frames(application)[title], title)
    for problem in problems:
        print("FAIL:", problem)
    sys.exit(1 if problems else 0)


main()
