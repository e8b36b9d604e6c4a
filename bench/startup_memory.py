"""Measures two tray programs side by side on this private session bus: the time from exec to
the tray icon's registration with a StatusNotifier watcher (played here), the resident and
private (anonymous) memory and the threads after some time in the tray, and the time from
SIGTERM to exit. Runs alternate between the two; the figures are medians with their spread."""
import os
import signal
import statistics
import subprocess
import sys
import time

import dbus

app_path, reference_path, world, runs, settle = sys.argv[1:6]
runs, settle = int(runs), float(settle)

WATCHER = 'org.kde.StatusNotifierWatcher'
MOCK = 'org.freedesktop.DBus.Mock'
# The watcher is played by python3-dbusmock, which stamps every call it receives.
mock_process = subprocess.Popen([sys.executable, '-m', 'dbusmock', '--session', WATCHER,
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


def registered():
    """Whether an item registered since the calls were last cleared. The mock stamps calls in
    whole seconds, so the time is taken here, polling every few milliseconds."""
    return any(method == 'RegisterStatusNotifierItem' for _, method, _ in mock.GetCalls())


def wait(condition, timeout):
    deadline = time.monotonic() + timeout
    while not condition() and time.monotonic() < deadline:
        time.sleep(0.002)
    return condition()


def memory(pid):
    """Resident and private anonymous memory in MB and the threads, of the process alone."""
    fields = {}
    with open(f'/proc/{pid}/status') as status:
        for line in status:
            key, _, value = line.partition(':')
            fields[key] = value.split()[0] if value.split() else ''
    return int(fields['VmRSS']) / 1024, int(fields['RssAnon']) / 1024, int(fields['Threads'])


def home_for(name, index):
    home = os.path.join(world, f'{name}-{index}')
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=f'{home}/config',
               XDG_DATA_HOME=f'{home}/data', XDG_STATE_HOME=f'{home}/state',
               XDG_RUNTIME_DIR=f'{home}/run')
    for folder in ('config/Telvane', 'data', 'state', 'run', 'videos/Films'):
        os.makedirs(f'{home}/{folder}', exist_ok=True)
    os.chmod(f'{home}/run', 0o700)
    # A video folder, so that a login launch starts the server and opens no window.
    with open(f'{home}/config/Telvane/Telvane Server.conf', 'w') as conf:
        conf.write(f'[General]\ntl_mediaRoot={home}/videos/Films\ntl_port={3300 + index}\n')
    return env


def one_run(name, program, index):
    mock.ClearCalls()
    env = home_for(name, index)
    arguments = [program, '--autostart'] if name == 'telvane' else [program]
    started = time.monotonic()
    output = open(f'{env["HOME"]}/output.log', 'w')
    process = subprocess.Popen(arguments, env=env, stdout=output, stderr=subprocess.STDOUT)
    if not wait(registered, 30):
        process.kill()
        with open(f'{env["HOME"]}/output.log') as log:
            sys.stderr.write(log.read()[-3000:])
        raise SystemExit(f'{name}: no tray icon within 30 s')
    start_ms = (time.monotonic() - started) * 1000
    time.sleep(settle)
    rss, private, threads = memory(process.pid)
    stopping = time.monotonic()
    process.send_signal(signal.SIGTERM)
    process.wait(30)
    quit_ms = (time.monotonic() - stopping) * 1000
    return start_ms, rss, private, threads, quit_ms


figures = {'telvane': [], 'reference': []}
for index in range(runs):
    order = [('telvane', app_path), ('reference', reference_path)]
    if index % 2:
        order.reverse()
    for name, program in order:
        figures[name].append(one_run(name, program, index))
        print(f'run {index + 1} {name}: start {figures[name][-1][0]:.0f} ms, '
              f'resident {figures[name][-1][1]:.1f} MB, private {figures[name][-1][2]:.1f} MB, '
              f'{figures[name][-1][3]} threads, quit {figures[name][-1][4]:.0f} ms', flush=True)


def spread(values):
    return f'{statistics.median(values):8.1f}  ({min(values):.1f}–{max(values):.1f})'


names = ['start to tray icon, ms', f'resident after {settle:.0f} s, MB',
         f'private after {settle:.0f} s, MB', 'threads', 'SIGTERM to exit, ms']
print(f'\nmedians of {runs} alternating runs (spread)')
print(f'{"":34} {"Telvane Server":>26} {"tray-only reference":>26}  ratio')
for column, name in enumerate(names):
    ours = [run[column] for run in figures['telvane']]
    theirs = [run[column] for run in figures['reference']]
    ratio = statistics.median(ours) / statistics.median(theirs) if statistics.median(theirs) else 0
    print(f'{name:34} {spread(ours):>26} {spread(theirs):>26}  {ratio:5.2f}')
mock_process.terminate()
