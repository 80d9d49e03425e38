#!/usr/bin/python3
"""Reads the running quib program over the accessibility bus, as a screen reader does.

  a11y_probe.py shown     one line per node a user can currently perceive:
                          ROLE|NAME|STATES|ACTIONS|DESCRIPTION (states, actions comma-separated)
  a11y_probe.py focused   the node holding the keyboard focus, in the same form
  a11y_probe.py inner     text nodes shown inside a button or tab (each should be
                          none: the control's own name says its words)

Only nodes that are showing are listed, and the text labels inside a button are
left out: a screen reader speaks the button's own name for them.
"""
import sys
import time

import pyatspi

KEPT_STATES = {
    pyatspi.STATE_ENABLED: "enabled",
    pyatspi.STATE_FOCUSABLE: "focusable",
    pyatspi.STATE_FOCUSED: "focused",
    pyatspi.STATE_SELECTED: "selected",
    pyatspi.STATE_CHECKED: "checked",
    pyatspi.STATE_EDITABLE: "editable",
}


def program():
    # The program joins the bus a moment after its window shows.
    for _ in range(100):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and (app.name or "").lower() == "quib":
                return app
        time.sleep(0.1)
    sys.exit("quib is not on the accessibility bus")


def describe(node):
    states = node.getState()
    kept = [name for state, name in KEPT_STATES.items() if states.contains(state)]
    actions = []
    try:
        action = node.queryAction()
        actions = sorted({action.getName(i) for i in range(action.nActions)} - {"SetFocus"})
    except NotImplementedError:
        pass
    name = (node.name or "").replace("\n", " ")
    about = (node.description or "").replace("\n", " ")
    return f"{node.getRoleName()}|{name}|{','.join(kept)}|{','.join(actions)}|{about}"


CONTROLS = (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_PAGE_TAB)


def inner_texts(node, control=None):
    for child in node:
        if child is None:
            continue
        try:
            if not child.getState().contains(pyatspi.STATE_SHOWING):
                continue
            role = child.getRole()
        except Exception:
            continue
        if control is not None and role in (pyatspi.ROLE_LABEL, pyatspi.ROLE_STATIC):
            yield f"{describe(control)} holds {describe(child)}"
        yield from inner_texts(child, child if role in CONTROLS else control)


def walk(node, inside_button=False):
    for child in node:
        if child is None:
            continue
        try:
            showing = child.getState().contains(pyatspi.STATE_SHOWING)
            role = child.getRole()
        except Exception:  # a node that went away while we looked
            continue
        if not showing:
            continue
        if not (inside_button and role == pyatspi.ROLE_LABEL):
            yield child
        yield from walk(child, inside_button or role == pyatspi.ROLE_PUSH_BUTTON)


def main():
    command = sys.argv[1] if len(sys.argv) > 1 else "shown"
    nodes = list(walk(program()))
    if command == "shown":
        for node in nodes:
            print(describe(node))
    elif command == "focused":
        for node in nodes:
            if node.getState().contains(pyatspi.STATE_FOCUSED):
                print(describe(node))
                return
    elif command == "inner":
        for line in inner_texts(program()):
            print(line)
    else:
        sys.exit(f"unknown command {command}")


if __name__ == "__main__":
    main()
