"""What the tray benchmarks share: the StatusNotifier watcher played on this private session bus
by python3-dbusmock (which stamps every call it receives), and the looks at the X screen that
find Telvane's windows and its folder's "Open" button and tell when the studio page is drawn."""
import os
import statistics
import subprocess
import sys
import time

import dbus

WATCHER = 'org.kde.StatusNotifierWatcher'
MOCK = 'org.freedesktop.DBus.Mock'


def start_watcher():
    """The session bus, the mock's control interface and the mock's process, once it answers."""
    process = subprocess.Popen([sys.executable, '-m', 'dbusmock', '--session', WATCHER,
                                '/StatusNotifierWatcher', WATCHER],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    bus = dbus.SessionBus()
    for _ in range(200):
        if bus.name_has_owner(WATCHER):
            break
        time.sleep(0.05)
    mock = dbus.Interface(bus.get_object(WATCHER, '/StatusNotifierWatcher'), MOCK)
    mock.AddMethod(WATCHER, 'RegisterStatusNotifierItem', 's', '', '')
    mock.AddMethod(WATCHER, 'RegisterStatusNotifierHost', 's', '', '')
    mock.AddProperties(WATCHER, {'IsStatusNotifierHostRegistered': True,
                                 'ProtocolVersion': dbus.Int32(0),
                                 'RegisteredStatusNotifierItems': dbus.Array([], signature='s')})
    return bus, mock, process


def wait(condition, timeout, step=0.002):
    deadline = time.monotonic() + timeout
    while not condition() and time.monotonic() < deadline:
        time.sleep(step)
    return condition()


def window_id(title):
    found = subprocess.run(['xdotool', 'search', '--onlyvisible', '--name', f'^{title}$'],
                           capture_output=True, text=True).stdout.split()
    return found[0] if found else None


def screen_pixels():
    """The screen as rows of RGB bytes, and its width."""
    geometry = subprocess.run(['xwininfo', '-root'], capture_output=True, text=True).stdout
    width = int(next(line.split()[-1] for line in geometry.splitlines() if 'Width:' in line))
    raw = subprocess.run(['import', '-window', 'root', '-depth', '8', 'rgb:-'],
                         capture_output=True).stdout
    return raw, width


def prominent_button():
    """The centre of the prominent (accent-filled) button on screen, the folder's "Open"; None
    while there is none. Its face is the palette's highlight darkened until white reads on it: a
    dark steel blue, apart from the highlight's brighter blue of the focus frames and the icons."""
    raw, width = screen_pixels()
    xs, ys = [], []
    for i in range(0, len(raw) - 2, 3 * 2):
        r, g, b = raw[i], raw[i + 1], raw[i + 2]
        if r < 80 and 85 <= g <= 120 and 110 <= b <= 150 and 20 <= b - g <= 38:
            xs.append((i // 3) % width)
            ys.append((i // 3) // width)
    if len(xs) < 100:
        return None
    return int(statistics.median(xs)), int(statistics.median(ys))


def find_prominent_button(timeout=20):
    button = None
    deadline = time.monotonic() + timeout
    while button is None and time.monotonic() < deadline:
        button = prominent_button()
    return button


def click_until_drawn(button):
    """Clicks `button`; the time until the page below it is drawn, in ms."""
    home, width = screen_pixels()
    # Below the button, where the page goes.
    body = slice(3 * width * (button[1] + 20), None)
    subprocess.run(['xdotool', 'mousemove', str(button[0]), str(button[1])])
    clicked = time.monotonic()
    subprocess.run(['xdotool', 'click', '1'])

    def drawn():
        shown = screen_pixels()[0][body]
        # Neither the home screen any more nor an empty page of one colour.
        return shown != home[body] and len(set(shown[::3 * 7])) > 2
    if not wait(drawn, 20):
        raise SystemExit('telvane: the studio page was not drawn within 20 s of the click')
    return (time.monotonic() - clicked) * 1000


def spread(values):
    """The median, with the lowest and highest beside it."""
    return f'{statistics.median(values):8.1f}  ({min(values):.1f}–{max(values):.1f})'


def home_for(world, name, index, port):
    """A home of its own below `world`, with a video folder and `port` in its preference file, so
    that a login launch starts the server and opens no window; the environment that uses it."""
    home = os.path.join(world, f'{name}-{index}')
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=f'{home}/config',
               XDG_DATA_HOME=f'{home}/data', XDG_STATE_HOME=f'{home}/state',
               XDG_RUNTIME_DIR=f'{home}/run')
    for folder in ('config/Telvane', 'data', 'state', 'run', 'videos/Films'):
        os.makedirs(f'{home}/{folder}', exist_ok=True)
    os.chmod(f'{home}/run', 0o700)
    with open(f'{home}/config/Telvane/Telvane Server.conf', 'w') as conf:
        conf.write(f'[General]\ntl_mediaRoot={home}/videos/Films\ntl_port={port}\n')
    return env
