#!/usr/bin/python3
# What a screen reader gets over AT-SPI from the main window: the names of its
# controls (the ones checked here unique) with the role panel's description,
# and the change events of the status panels and the search summary after a
# lock, the login that unlocks and a search.
# Usage: screen_reader_listener.py WINDOW_PROGRAM
import subprocess
import sys

import pyatspi
from gi.repository import GLib

APP = "zettelhort-screen-reader"
NAMES = ["Überschriften und Einträge", "Text des Dokuments", "Werkzeugleiste",
         "Rolle", "Modus", "Meldung"]
# (accessible name, the descriptions it must take on, in this order)
CHANGES = [("Modus", ["Gesperrt", "Anzeige"]), ("Ergebnis", ["3 Treffer"])]

received = []  # (name, description) of each description change


def on_change(event):
    try:
        if event.host_application.name != APP:
            return
        source = event.source
        received.append((source.name, source.description))
    except Exception:  # an object that is gone already
        pass


def names_of(app):
    found = []

    def walk(node, depth):
        if depth > 30:
            return
        for child in node:
            if child is None:
                continue
            if child.getState().contains(pyatspi.STATE_SHOWING):
                found.append(child.name)
                described[child.name] = child.description
            walk(child, depth + 1)
    walk(app, 0)
    return found


failures = []
names = []
described = {}


def check_names():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == APP:
            names.extend(names_of(app))
            return False
    return True  # not there yet: look again


pyatspi.Registry.registerEventListener(on_change, "object:property-change:accessible-description")
window = subprocess.Popen([sys.argv[1]])
GLib.timeout_add(1500, check_names)


def ended():
    if window.poll() is None:
        return True
    pyatspi.Registry.stop()
    return False


GLib.timeout_add(200, ended)
GLib.timeout_add_seconds(60, lambda: (window.kill(), pyatspi.Registry.stop()))
pyatspi.Registry.start()

if window.wait() != 0:
    failures.append("the window program ended with %d" % window.returncode)
for name in NAMES:
    count = names.count(name)
    if count != 1:
        failures.append("accessible name %r found %d times" % (name, count))
if described.get("Rolle") != "Administrator":
    failures.append("the role panel describes %r" % described.get("Rolle"))
for name, expected in CHANGES:
    seen = [d for n, d in received if n == name]
    at = 0
    for description in seen:
        if at < len(expected) and description.startswith(expected[at]):
            at += 1
    if at < len(expected):
        failures.append("%r did not become %r in turn; received: %r" % (name, expected, received))
for failure in failures:
    print("FAIL: " + failure, file=sys.stderr)
if not failures:
    print("all checks passed")
sys.exit(1 if failures else 0)
