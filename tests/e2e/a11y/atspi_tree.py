#!/usr/bin/python3
"""Reads a program's accessibility tree over AT-SPI (pyatspi), as a screen reader sees it.

Used by the accessibility tests as a module, and from the command line to look at a running
program:  atspi_tree.py PID [controls|focus|tree]
The session bus is DBUS_SESSION_BUS_ADDRESS (the rig's, tests/rig/atspi-rig.sh).
"""
import json
import sys
import time

import pyatspi

# Roles a user operates: what must carry a name.
OPERABLE_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY,
    pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_SLIDER, pyatspi.ROLE_SPIN_BUTTON,
    pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_LIST, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE,
    pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TREE_ITEM, pyatspi.ROLE_MENU_ITEM,
    pyatspi.ROLE_MENU, pyatspi.ROLE_CHECK_MENU_ITEM, pyatspi.ROLE_RADIO_MENU_ITEM,
}
# Containers whose items are many and named by their text: their children are not walked.
ITEM_CONTAINERS = {pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE}


def role_name(acc):
    try:
        return acc.getRoleName()
    except Exception:  # noqa: BLE001 - an object gone while it is read
        return "?"


def states_of(acc):
    try:
        return acc.getState()
    except Exception:  # noqa: BLE001
        return None


def state_names(states):
    return sorted(pyatspi.stateToString(s) for s in states.getStates()) if states else []


def find_application(pid, timeout=20.0):
    """The application object of process `pid`, waiting until it has registered."""
    deadline = time.monotonic() + timeout
    while True:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:  # noqa: BLE001 - an application that has just gone
                continue
        if time.monotonic() > deadline:
            names = []
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                try:
                    names.append("%s (pid %d)" % (app.name, app.get_process_id()))
                except Exception:  # noqa: BLE001
                    pass
            raise RuntimeError("no accessible application with process id %d; registered: %s" % (pid, names or "none"))
        time.sleep(0.2)


class Node:
    """One object of the tree with what the tests ask of it."""

    def __init__(self, acc, chain):
        self.acc = acc
        self.role = acc.getRole()
        self.role_name = role_name(acc)
        self.name = acc.name or ""
        self.states = state_names(states_of(acc))
        try:
            self.description = acc.description or ""
        except Exception:  # noqa: BLE001
            self.description = ""
        self.chain = chain  # the ancestors, outermost first, as "role 'name'"

    def has(self, state):
        return pyatspi.stateToString(state) in self.states

    @property
    def showing(self):
        return self.has(pyatspi.STATE_SHOWING)

    @property
    def operable(self):
        if self.role not in OPERABLE_ROLES:
            return False
        if self.role == pyatspi.ROLE_TEXT:
            # A text object is a field when it can be typed into or reached with the keyboard;
            # plain captions are labels.
            return self.has(pyatspi.STATE_EDITABLE) or self.has(pyatspi.STATE_FOCUSABLE)
        return True

    def describe(self):
        hint = " (description %r)" % self.description if self.description else ""
        return "%s %r%s [%s] in %s" % (self.role_name, self.name, hint, ", ".join(self.states),
                                       " > ".join(self.chain) or "-")

    def as_dict(self):
        return {"role": self.role_name, "name": self.name, "description": self.description, "states": self.states,
                "parents": self.chain}


def walk(root, showing_only=True, limit=5000):
    """The objects below `root` (depth first, root's windows included), with their parent chains.
    Objects that are not showing are left out with everything below them when `showing_only`."""
    out = []
    stack = [(root, None, [])]
    while stack and len(out) < limit:
        acc, node, chain = stack.pop()
        if node is not None:
            out.append(node)
            if node.role in ITEM_CONTAINERS:
                continue
            chain = chain + ["%s %r" % (node.role_name, node.name)]
        try:
            count = acc.childCount
        except Exception:  # noqa: BLE001
            continue
        children = []
        for i in range(count):
            try:
                child = acc.getChildAtIndex(i)
                if child is None:
                    continue
                child_node = Node(child, chain)
            except Exception:  # noqa: BLE001 - gone while read
                continue
            if showing_only and not child_node.showing:
                continue
            children.append((child, child_node, chain))
        stack.extend(reversed(children))
    return out


def windows(app):
    """The application's showing top-level windows and dialogs."""
    return [n for n in walk(app, showing_only=True, limit=64) if not n.chain]


def controls(app):
    """Showing operable controls of every showing window of the application."""
    return [n for n in walk(app) if n.operable]


def page_tabs(app):
    """Page tabs anywhere in the tree, showing or not: a page tab the user never sees is noise."""
    return [n for n in walk(app, showing_only=False) if n.role == pyatspi.ROLE_PAGE_TAB]


def focused(app):
    """The object that has the keyboard focus, or None. Qt also marks the current tab of a
    tab bar focused when the bar is not focusable: an object that can take the focus wins."""
    marked = [n for n in walk(app) if n.has(pyatspi.STATE_FOCUSED)]
    focusable = [n for n in marked if n.has(pyatspi.STATE_FOCUSABLE)]
    return (focusable or marked or [None])[-1]


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    app = find_application(int(argv[1]))
    what = argv[2] if len(argv) > 2 else "controls"
    if what == "focus":
        node = focused(app)
        print(json.dumps(node.as_dict() if node else None, ensure_ascii=False, indent=1))
    elif what == "tree":
        for node in walk(app):
            print("  " * len(node.chain) + "%s %r %s" % (node.role_name, node.name, node.states))
    else:
        print(json.dumps([n.as_dict() for n in controls(app)], ensure_ascii=False, indent=1))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
