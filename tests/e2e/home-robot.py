#!/usr/bin/python3
# Drives the home page of the running application over AT-SPI, as a screen reader user would:
# every control is found by its accessible name, which is its visible label.
#
#   home-robot.py LAN_URL STATS_LINE
#
# Waits for "On the air", the LAN address and the statistics line; presses Stop Server and waits
# for "Stopped" with no statistics line left; presses the folder's Remove, answers the
# confirmation with Remove, and waits for the page without a source. Exits 0 when every step
# held, 1 with the failing step on standard error otherwise.
import sys
import time

import pyatspi

APP_NAME = 'Telvane Server'


def fail(step):
    print(f'home-robot: {step}', file=sys.stderr)
    sys.exit(1)


def applications():
    """The application's processes: the one in the tray, and the one of its windows."""
    desktop = pyatspi.Registry.getDesktop(0)
    found = []
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == APP_NAME:
            found.append(app)
    return found


def nodes(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from nodes(child)


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def find(role, name=None, prefix=None, within=None):
    for root in [within] if within is not None else applications():
        try:
            root.clear_cache()
        except AttributeError:
            pass
        for node in nodes(root):
            if node.getRoleName() != role or not showing(node):
                continue
            if name is not None and node.name != name:
                continue
            if prefix is not None and not node.name.startswith(prefix):
                continue
            return node
    return None


def wait(what, condition, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            found = condition()
        except Exception:  # a node that went away mid-walk: look again
            found = None
        if found:
            return found
        time.sleep(0.2)
    fail(f'gave up waiting for {what}')


def press(button):
    action = button.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ('Press', 'press', 'click'):
            action.doAction(i)
            return
    action.doAction(0)


def main():
    lan_url, stats_line = sys.argv[1], sys.argv[2]
    wait('the application on the accessibility bus', applications, 30)
    wait('"On the air"', lambda: find('label', 'On the air'), 40)
    wait(f'the LAN address {lan_url}', lambda: find('label', lan_url))
    wait(f'the statistics "{stats_line}"', lambda: find('label', '· ' + stats_line))

    press(wait('the Stop Server button', lambda: find('push button', 'Stop Server')))
    wait('"Stopped"', lambda: find('label', 'Stopped'))
    wait('the statistics to go', lambda: find('label', prefix='· ') is None, 5)

    press(wait('the folder\'s Remove button', lambda: find('push button', 'Remove')))

    def confirmation():
        for role in ('alert', 'dialog'):
            box = find(role)
            if box is not None and find('label', 'Remove this source?', within=box):
                return box
        return None

    box = wait('the "Remove this source?" confirmation', confirmation)
    press(wait('its Remove button', lambda: find('push button', 'Remove', within=box)))
    wait('the page without a source',
         lambda: find('label', 'Not on the air: add a source to start'))
    if find('push button', 'Start Server') is not None:
        fail('a Start Server button with no source set')
    if find('push button', 'Choose Local Folder') is None:
        fail('no "Choose Local Folder" tile')
    print('home-robot: every step held')


main()
