#!/usr/bin/python3
"""Checks through the accessibility bus (AT-SPI) that Spotmira's main window and every control
in it can be seen on a screen of WIDTHxHEIGHT device pixels:

  screen_fit.py WIDTH HEIGHT [SCALE]

The window lies inside the screen; every showing control lies inside the window, and none
overlaps another. A control in a scrolling area (the filter column on a small screen) is
scrolled into sight first, through the area's scroll bar. Prints what it checked; exits 1
with the problems otherwise. Qt gives extents in device-independent pixels: at a
QT_SCALE_FACTOR of SCALE the screen holds WIDTH / SCALE of them.
"""
import sys
import time

import pyatspi

CONTROLS = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY,
    pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_LABEL, pyatspi.ROLE_SCROLL_BAR,
    pyatspi.ROLE_PROGRESS_BAR, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_SLIDER,
}
# Read by their own tests: the grid's cells, the text of a memo.
SKIPPED = {pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE}


def application(name):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == name:
            return app
    return None


def extents(node):
    e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (e.x, e.y, e.width, e.height)


def inside(inner, outer):
    x, y, w, h = inner
    ox, oy, ow, oh = outer
    return x >= ox and y >= oy and x + w <= ox + ow and y + h <= oy + oh


def overlap(a, b):
    return (min(a[0] + a[2], b[0] + b[2]) - max(a[0], b[0]) > 0 and
            min(a[1] + a[3], b[1] + b[3]) - max(a[1], b[1]) > 0)


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def controls(node, area=None, found=None):
    """(control, the scrolling area it lies in) for every showing control under node."""
    if found is None:
        found = []
    for child in node:
        if child is None or not showing(child):
            continue
        role = child.getRole()
        if role in SKIPPED:
            continue
        # The scroll area that holds the filter column on a small screen.
        if child.name == "Filters" and role != pyatspi.ROLE_LABEL:
            controls(child, child, found)
            continue
        if role in CONTROLS:
            found.append((child, area))
        # A box's own text field and arrow lie inside it.
        if role not in (pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_SPIN_BUTTON):
            controls(child, area, found)
    return found


def scroll_bar_of(area):
    """The area's own scroll bar: beside its view, not one of the controls in it."""
    for child in list(area)[1:]:
        for bar in [child] + list(child or []):
            if bar is not None and bar.getRole() == pyatspi.ROLE_SCROLL_BAR:
                return bar
    return None


def bring_into_sight(control, area):
    """Moves the area's scroll bar so that the whole control lies in the area's view."""
    bar = scroll_bar_of(area)
    view = extents(area)
    if bar is None:
        return
    bar_box = extents(bar)
    view = (view[0], view[1], bar_box[0] - view[0], view[3])
    value = bar.queryValue()
    x, y, w, h = extents(control)
    shift = 0
    if y + h > view[1] + view[3]:
        shift = y + h - (view[1] + view[3])
    if y - shift < view[1]:
        shift = y - view[1]
    if shift:
        value.currentValue = max(value.minimumValue,
                                 min(value.maximumValue, value.currentValue + shift))
        time.sleep(0.1)


def main():
    scale = float(sys.argv[3]) if len(sys.argv) > 3 else 1.0
    width, height = int(int(sys.argv[1]) / scale), int(int(sys.argv[2]) / scale)
    app_name = "Spotmira"
    screen = (0, 0, width, height)
    deadline = time.time() + 30
    window = None
    while time.time() < deadline and window is None:
        app = application(app_name)
        for child in app or []:
            if child is not None and child.getRole() == pyatspi.ROLE_FRAME and showing(child):
                window = child
        time.sleep(0.3)
    if window is None:
        raise SystemExit("no window of %s" % app_name)
    problems = []
    frame = extents(window)
    if not inside(frame, screen):
        problems.append("the window %s is not inside the screen %s" % (frame, screen))
    found = controls(window)
    # Controls in a scrolling area are compared with each other before any scrolling.
    placed = [("%s %r" % (control.getRoleName(), control.name), extents(control))
              for control, area in found if area is not None]
    for control, area in found:
        if area is not None:
            bring_into_sight(control, area)
        box = extents(control)
        name = "%s %r" % (control.getRoleName(), control.name)
        if box[2] <= 0 or box[3] <= 0:
            continue
        if not inside(box, frame) or not inside(box, screen):
            problems.append("%s at %s is not inside the window %s" % (name, box, frame))
        if area is not None and not inside(box, extents(area)):
            problems.append("%s at %s cannot be scrolled into sight" % (name, box))
        if area is None:
            placed.append((name, box))
    scrolled = sum(1 for _, area in found if area is not None)
    for i, (name, box) in enumerate(placed):
        # Those of the scrolling area only with each other, the others only with the others.
        group = placed[i + 1:scrolled] if i < scrolled else placed[i + 1:]
        for other, other_box in group:
            if overlap(box, other_box) and not inside(box, other_box) and not inside(other_box, box):
                problems.append("%s at %s overlaps %s at %s" % (name, box, other, other_box))
    if problems:
        print("\n".join(problems))
        raise SystemExit(1)
    print("%d controls inside the %dx%d window on the %dx%d screen"
          % (len(found), frame[2], frame[3], width, height))


if __name__ == "__main__":
    main()
