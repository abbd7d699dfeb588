#!/usr/bin/python3
"""Drives Spotmira's windows through the accessibility bus (AT-SPI), as a screen reader
would: finds controls by their accessible names.

  atspi_drive.py press NAME [APP]     presses the button named NAME
  atspi_drive.py text NAME [APP]      prints the text of the box named NAME
  atspi_drive.py showing NAME [APP]   exits 0 when the control named NAME is showing
  atspi_drive.py labelled NAME [APP]  prints the name of the control the label NAME is for
APP is the application's name ("Spotmira" unless given). Waits up to 30 s for the control.
"""
import sys
import time

import pyatspi


def application(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == name:
            return app
    return None


def find(node, name, role=None):
    if node is None:
        return None
    try:
        is_label = node.getRole() == pyatspi.ROLE_LABEL
        if node.name == name and (is_label if role == "label" else not is_label):
            return node
        for child in node:
            found = find(child, name, role)
            if found is not None:
                return found
    except Exception:  # a control that went away while being read
        return None
    return None


def wait_for(app_name, name, predicate=lambda control: True, seconds=30, role=None):
    deadline = time.time() + seconds
    while time.time() < deadline:
        control = find(application(app_name), name, role)
        if control is not None and predicate(control):
            return control
        time.sleep(0.3)
    raise SystemExit("no control named %r in %s" % (name, app_name))


def showing(control):
    return control.getState().contains(pyatspi.STATE_SHOWING)


def main():
    command, name = sys.argv[1], sys.argv[2]
    app = sys.argv[3] if len(sys.argv) > 3 else "Spotmira"
    if command == "press":
        control = wait_for(app, name, showing)
        action = control.queryAction()
        for i in range(action.nActions):
            if action.getName(i) in ("Press", "press", "click"):
                action.doAction(i)
                return
        action.doAction(0)
    elif command == "text":
        control = wait_for(app, name)
        text = control.queryText()
        print(text.getText(0, text.characterCount))
    elif command == "showing":
        wait_for(app, name, showing)
    elif command == "labelled":
        label = wait_for(app, name, role="label")
        for relation in label.getRelationSet():
            if relation.getRelationType() == pyatspi.RELATION_LABEL_FOR:
                print(relation.getTarget(0).name)
                return
        raise SystemExit("the label %r is for no control" % name)
    else:
        raise SystemExit("unknown command " + command)


if __name__ == "__main__":
    main()
