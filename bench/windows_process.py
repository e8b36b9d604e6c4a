"""The tray after its windows: Telvane Server and the tray-only reference in turn, each in a home
of its own on this private session bus, with a StatusNotifier watcher played here. Telvane
Server starts in the tray with a video folder; its menu's "Open Telvane" is clicked as a panel
clicks it (the time to the main window on screen, with the windows process started for it), the
window is closed and opened again (the process already there), then the folder's "Open" is
clicked on the home screen (the time to the studio page drawn), and the window is closed. SECONDS
later the tray process's resident memory is taken and its windows process must be gone. The
reference runs as long and is measured alike. The figures are medians with their spread."""
import os
import signal
import statistics
import subprocess
import sys
import time

import dbus

from tray_desktop import (click_until_drawn, find_prominent_button, home_for, spread,
                          start_watcher, wait, window_id)

app_path, reference_path, world, runs, settle = sys.argv[1:6]
runs, settle = int(runs), float(settle)

bus, mock, mock_process = start_watcher()


def item_service():
    calls = mock.GetMethodCalls('RegisterStatusNotifierItem')
    return str(calls[-1][1][0]) if calls else None


def resident_mb(pid):
    with open(f'/proc/{pid}/status') as status:
        for line in status:
            if line.startswith('VmRSS:'):
                return int(line.split()[1]) / 1024
    return 0.0


def windows_process(pid):
    """The windows process the tray process `pid` runs, or None."""
    children = []
    for task in os.listdir(f'/proc/{pid}/task'):
        with open(f'/proc/{pid}/task/{task}/children') as listed:
            children += listed.read().split()
    for child in children:
        try:
            with open(f'/proc/{child}/cmdline', 'rb') as cmdline:
                if b'--windows' in cmdline.read().split(b'\0'):
                    with open(f'/proc/{child}/stat') as stat:
                        if stat.read().rpartition(')')[2].split()[0] != 'Z':
                            return int(child)
        except FileNotFoundError:
            pass
    return None


def maps(pid):
    with open(f'/proc/{pid}/maps') as mapped:
        return mapped.read()


def menu_ids(service):
    """The ids of the tray menu's entries by their labels, from the menu's dbusmenu layout."""
    item = bus.get_object(service, '/StatusNotifierItem')
    path = item.Get('org.kde.StatusNotifierItem', 'Menu',
                    dbus_interface='org.freedesktop.DBus.Properties')
    menu = dbus.Interface(bus.get_object(service, path), 'com.canonical.dbusmenu')
    ids = {}

    def walk(node):
        ident, properties, children = node
        if 'label' in properties:
            ids[str(properties['label'])] = int(ident)
        for child in children:
            walk(child)
    walk(menu.GetLayout(0, -1, [])[1])
    return menu, ids


def click(service, label):
    menu, ids = menu_ids(service)
    menu.Event(ids[label], 'clicked', dbus.Int32(0, variant_level=1), dbus.UInt32(0))


def close(title):
    wid = window_id(title)
    subprocess.run(['xdotool', 'windowactivate', '--sync', wid, 'key', '--clearmodifiers',
                    'alt+F4'])
    if not wait(lambda: window_id(title) is None, 10):
        raise SystemExit(f'telvane: the window {title} did not close')


def open_window(service, pid):
    """Clicks "Open Telvane"; the time until the main window is on screen, in ms."""
    clicked = time.monotonic()
    click(service, 'Open Telvane')
    if not wait(lambda: window_id('Telvane'), 10):
        raise SystemExit('telvane: no main window after "Open Telvane"')
    return (time.monotonic() - clicked) * 1000


def open_studio(pid):
    """Clicks the folder's "Open" on the home screen; the time until the studio page is drawn."""
    button = find_prominent_button()
    if button is None:
        subprocess.run(['import', '-window', 'root', f'{world}/../telvane-no-open-button.png'])
        raise SystemExit('telvane: no "Open" button on the home screen (the screen: '
                         f'{os.path.dirname(world)}/telvane-no-open-button.png)')
    shown_ms = click_until_drawn(button)
    windows = windows_process(pid)
    if not windows or 'libQt6WebEngineCore' not in maps(windows):
        raise SystemExit('telvane: the page was drawn without the windows process\'s engine')
    return shown_ms


def launch(name, program, env):
    mock.ClearCalls()
    arguments = [program, '--autostart'] if name == 'telvane' else [program]
    output = open(f'{env["HOME"]}/output.log', 'w')
    process = subprocess.Popen(arguments, env=env, stdout=output, stderr=subprocess.STDOUT)
    if not wait(item_service, 30, 0.01):
        process.kill()
        raise SystemExit(f'{name}: no tray icon within 30 s')
    return process


def stop(process):
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(30)
    except subprocess.TimeoutExpired:
        process.kill()
        raise SystemExit(f'pid {process.pid}: still running 30 s after SIGTERM')


def telvane_run(index):
    env = home_for(world, 'telvane', index, 3500 + index)
    process = launch('telvane', app_path, env)
    service = item_service()
    # On the air, so that the home screen shows the folder with its "Open".
    wait(lambda: 'On the air' in str(bus.get_object(service, '/StatusNotifierItem').Get(
        'org.kde.StatusNotifierItem', 'ToolTip',
        dbus_interface='org.freedesktop.DBus.Properties')[2:]), 20, 0.05)
    first_ms = open_window(service, process.pid)
    time.sleep(1)
    close('Telvane')
    again_ms = open_window(service, process.pid)
    time.sleep(1)
    studio_ms = open_studio(process.pid)
    close('Telvane')
    started = time.monotonic()
    time.sleep(settle)
    rss = resident_mb(process.pid)
    left = windows_process(process.pid)
    heavy = [lib for lib in ('libQt6WebEngineCore', 'libQt6OpenGL', 'libQt6Quick')
             if lib in maps(process.pid)]
    stop(process)
    return {'first': first_ms, 'again': again_ms, 'studio': studio_ms, 'rss': rss,
            'left': left, 'heavy': heavy, 'elapsed': time.monotonic() - started}


def reference_run(index, seconds):
    env = home_for(world, 'reference', index, 3500 + index)
    process = launch('reference', reference_path, env)
    time.sleep(seconds)
    rss = resident_mb(process.pid)
    stop(process)
    return {'rss': rss}


ours, theirs = [], []
for index in range(runs):
    order = ['telvane', 'reference'] if index % 2 == 0 else ['reference', 'telvane']
    for name in order:
        if name == 'telvane':
            run = telvane_run(index)
            ours.append(run)
            print(f'run {index + 1} telvane: main window {run["first"]:.0f} ms (process '
                  f'started), {run["again"]:.0f} ms (process there), studio page '
                  f'{run["studio"]:.0f} ms; {settle:.0f} s after: resident {run["rss"]:.1f} MB, '
                  f'windows process {"left: " + str(run["left"]) if run["left"] else "gone"}, '
                  f'engine or OpenGL mapped: {", ".join(run["heavy"]) or "none"}', flush=True)
        else:
            run = reference_run(index, settle + 10)
            theirs.append(run)
            print(f'run {index + 1} reference: resident {run["rss"]:.1f} MB', flush=True)



rss_ratio = statistics.median(r['rss'] for r in ours) / statistics.median(r['rss'] for r in theirs)
print(f'\nmedians of {runs} alternating runs (spread)')
print(f'{"main window on screen, process started, ms":46} {spread([r["first"] for r in ours])}')
print(f'{"main window on screen, process there, ms":46} {spread([r["again"] for r in ours])}')
print(f'{"studio page drawn after the click, ms":46} {spread([r["studio"] for r in ours])}')
print(f'{f"tray resident {settle:.0f} s after the last window, MB":46} '
      f'{spread([r["rss"] for r in ours])}')
print(f'{"reference resident, MB":46} {spread([r["rss"] for r in theirs])}   ratio {rss_ratio:.2f}')
goals = [
    ('tray resident within 1.5x the reference', rss_ratio <= 1.5),
    ('no windows process left', all(not r['left'] for r in ours)),
    ('no engine or OpenGL in the tray', all(not r['heavy'] for r in ours)),
    ('a window with no page within 0.3 s', statistics.median(r['first'] for r in ours) <= 300),
    ('the first studio page within 0.5 s', statistics.median(r['studio'] for r in ours) <= 500),
]
for goal, met in goals:
    print(f'{goal:46} {"met" if met else "MISSED"}')
mock_process.terminate()
sys.exit(0 if all(met for _, met in goals) else 1)
