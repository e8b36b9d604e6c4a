#!/usr/bin/python3
"""Drives the running application the way a screen reader's user would, over AT-SPI.

    settings-robot.py menu BUTTON ITEM      click BUTTON, then choose ITEM in the menu it opens
    settings-robot.py press NAME            press the showing control named NAME
    settings-robot.py set-value NAME VALUE  set the showing spin button named NAME
    settings-robot.py showing NAME [SECS]   succeed once something named NAME is showing
    settings-robot.py gone NAME [SECS]      succeed once nothing named NAME is showing

Every command waits for what it needs (10 s unless told) and fails with a line saying what it
did not find.
"""
import sys
import time

import pyatspi
from gi.repository import GLib

APPLICATION = 'Telvane Server'
KEY_DOWN = 0xff54
KEY_RETURN = 0xff0d
KEY_ESCAPE = 0xff1b
# How long an arrow key may take to move the focus in an open menu on a busy machine.
FOCUS_BOUND = 5.0


def showing(acc):
    state = acc.getState()
    return state.contains(pyatspi.STATE_SHOWING) and state.contains(pyatspi.STATE_VISIBLE)


def walk(acc, depth=0):
    if acc is None or depth > 40:
        return
    yield acc
    for i in range(acc.childCount):
        yield from walk(acc.getChildAtIndex(i), depth + 1)


def applications():
    """The application's processes: the one in the tray, and the one of its windows."""
    return [app for app in pyatspi.Registry.getDesktop(0) if app and app.name == APPLICATION]


def find(name, role=None, timeout=10.0):
    end = time.time() + timeout
    while True:
        for app in applications():
            for acc in walk(app):
                if acc.name == name and showing(acc) and role in (None, acc.getRoleName()):
                    return acc
        if time.time() >= end:
            return None
        time.sleep(0.2)


def act(acc, names):
    action = acc.queryAction()
    offered = [action.getName(i) for i in range(action.nActions)]
    for i, name in enumerate(offered):
        if name in names:
            return action.doAction(i)
    sys.exit(f'{acc.name!r} offers none of {names}, only {offered}')


def pump(seconds, until=None):
    """Delivers events for `seconds`, or until `until()` holds; whether it held."""
    end = time.time() + seconds
    while time.time() < end:
        GLib.MainContext.default().iteration(False)
        if until and until():
            return True
        time.sleep(0.02)
    return bool(until and until())


def choose_in_menu(button_name, item_name):
    button = find(button_name)
    if not button:
        sys.exit(f'no {button_name!r} is showing')
    # An open menu is not among the application's windows for assistive tools: its items are
    # met as they take the focus, walking down with the arrow key.
    met = []

    def on_focus(event):
        if event.detail1 and event.source.getRoleName() == 'menu item':
            met.append(event.source.name)

    pyatspi.Registry.registerEventListener(on_focus, 'object:state-changed:focused')
    # On a busy machine the menu may open after the first keys have gone elsewhere: then it is
    # closed and opened again.
    for _ in range(3):
        # A button that opens its menu at once offers no action for it: it is clicked.
        x, y, width, height = button.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        pyatspi.Registry.generateMouseEvent(x + width // 2, y + height // 2, pyatspi.MOUSE_B1C)
        pump(1.0)
        for _ in range(40):
            # Each key is answered by the item it moves to taking the focus; the next key goes
            # only after that, so that the item chosen is the one that was met. No item within
            # the bound: the keys go elsewhere, the menu is not open.
            before = len(met)
            pyatspi.Registry.generateKeyboardEvent(KEY_DOWN, None, pyatspi.KEY_SYM)
            if not pump(FOCUS_BOUND, lambda: len(met) > before):
                break
            if met[-1] == item_name:
                pyatspi.Registry.generateKeyboardEvent(KEY_RETURN, None, pyatspi.KEY_SYM)
                pump(0.3)
                return
            if len(met) > 60:
                break
        pyatspi.Registry.generateKeyboardEvent(KEY_ESCAPE, None, pyatspi.KEY_SYM)
        pump(0.5)
    sys.exit(f'no menu item {item_name!r}; met {met}')


def main(command, *args):
    if command == 'menu':
        choose_in_menu(*args)
    elif command == 'press':
        acc = find(args[0])
        if not acc:
            sys.exit(f'no {args[0]!r} is showing')
        act(acc, ['Press', 'Toggle', 'Click'])
    elif command == 'set-value':
        acc = find(args[0], 'spin button')
        if not acc:
            sys.exit(f'no spin button {args[0]!r} is showing')
        acc.queryValue().currentValue = float(args[1])
    elif command == 'showing':
        if not find(args[0], None, float(args[1]) if len(args) > 1 else 10.0):
            sys.exit(f'{args[0]!r} is not showing')
    elif command == 'gone':
        end = time.time() + (float(args[1]) if len(args) > 1 else 10.0)
        while find(args[0], None, 0):
            if time.time() >= end:
                sys.exit(f'{args[0]!r} is still showing')
            time.sleep(0.2)
    else:
        sys.exit(f'unknown command {command!r}')


if __name__ == '__main__':
    main(*sys.argv[1:])
