"""Measures two tray programs side by side on this private session bus: the time from exec to
the tray icon's registration with a StatusNotifier watcher (played here), the resident and
private (anonymous) memory and the threads after some time in the tray, and the time from
SIGTERM to exit. Telvane Server then has its main window opened by a later launch, the folder's
studio page opened with a real click on its "Open" button, the window closed, and is measured
again after the same time. Runs alternate between the two; the figures are medians with their
spread."""
import os
import select
import signal
import statistics
import subprocess
import sys
import time

from tray_desktop import (click_until_drawn, find_prominent_button, home_for, spread,
                          start_watcher, wait, window_id)

app_path, reference_path, world, runs, settle = sys.argv[1:6]
runs, settle = int(runs), float(settle)

bus, mock, mock_process = start_watcher()


def registered():
    """Whether an item registered since the calls were last cleared. The mock stamps calls in
    whole seconds, so the time is taken here, polling every few milliseconds."""
    return any(method == 'RegisterStatusNotifierItem' for _, method, _ in mock.GetCalls())


def memory(pid):
    """Resident and private anonymous memory in MB and the threads, of the process alone."""
    fields = {}
    with open(f'/proc/{pid}/status') as status:
        for line in status:
            key, _, value = line.partition(':')
            fields[key] = value.split()[0] if value.split() else ''
    return int(fields['VmRSS']) / 1024, int(fields['RssAnon']) / 1024, int(fields['Threads'])


def children_maps(pid):
    """The memory maps of the processes `pid` started."""
    found = []
    for task in os.listdir(f'/proc/{pid}/task'):
        with open(f'/proc/{pid}/task/{task}/children') as children:
            for child in children.read().split():
                try:
                    with open(f'/proc/{child}/maps') as maps:
                        found.append(maps.read())
                except FileNotFoundError:
                    pass
    return found


def open_studio(program, env, pid):
    """Shows the main window by a later launch, clicks the folder's "Open" and closes the window
    once the studio page is drawn; the time from the click to the page on screen, in ms."""
    subprocess.run([program], env=env, timeout=15)
    if not wait(lambda: window_id('Telvane'), 10):
        raise SystemExit('telvane: no main window after a later launch')
    button = find_prominent_button()
    if button is None:
        raise SystemExit('telvane: no "Open" button on the home screen')
    shown_ms = click_until_drawn(button)
    # The page is shown by the windows process the tray started for the window.
    if not any('libQt6WebEngineCore' in maps for maps in children_maps(pid)):
        raise SystemExit('telvane: the page was drawn without the web engine')
    # The window manager's close, as the user's keyboard gives it.
    subprocess.run(['xdotool', 'key', 'alt+F4'])
    if not wait(lambda: window_id('Telvane') is None, 10):
        raise SystemExit('telvane: the main window did not close')
    return shown_ms


def terminate(process):
    """Sends SIGTERM and returns the time until the process is gone, in ms. The exit is seen on a
    pidfd the moment it happens: Popen.wait with a time-out polls with doubling sleeps, which
    rounds every figure up to about 4, 8, 16, 32 or 64 ms."""
    exited = os.pidfd_open(process.pid)
    try:
        stopping = time.monotonic()
        process.send_signal(signal.SIGTERM)
        if not select.select([exited], [], [], 30)[0]:
            process.kill()
            raise SystemExit(f'pid {process.pid}: still running 30 s after SIGTERM')
        quit_ms = (time.monotonic() - stopping) * 1000
    finally:
        os.close(exited)
    process.wait()
    return quit_ms


def launch(name, program, env):
    """Starts `program` and waits for its tray icon; the process and the time it took, in ms."""
    mock.ClearCalls()
    arguments = [program, '--autostart'] if name == 'telvane' else [program]
    started = time.monotonic()
    output = open(f'{env["HOME"]}/output.log', 'w')
    process = subprocess.Popen(arguments, env=env, stdout=output, stderr=subprocess.STDOUT)
    if not wait(registered, 30):
        process.kill()
        with open(f'{env["HOME"]}/output.log') as log:
            sys.stderr.write(log.read()[-3000:])
        raise SystemExit(f'{name}: no tray icon within 30 s')
    return process, (time.monotonic() - started) * 1000


def one_run(name, program, index, studio=False):
    # A home and a port of its own for each launch.
    number = index + (100 if studio else 0)
    env = home_for(world, f'{name}-studio' if studio else name, number, 3300 + number)
    if not studio:
        # The start measured is a login's: the home's settings and secrets are there from an
        # earlier run, as they are every day after the first.
        first, _ = launch(name, program, env)
        time.sleep(1)
        terminate(first)
    process, start_ms = launch(name, program, env)
    time.sleep(settle)
    rss, private, threads = memory(process.pid)
    window = ()
    if studio:
        shown_ms = open_studio(program, env, process.pid)
        time.sleep(settle)
        window = (shown_ms, *memory(process.pid))
    quit_ms = terminate(process)
    return (start_ms, rss, private, threads, quit_ms), window


figures = {'telvane': [], 'reference': []}
windows = []
for index in range(runs):
    order = [('telvane', app_path), ('reference', reference_path)]
    if index % 2:
        order.reverse()
    for name, program in order:
        tray, _ = one_run(name, program, index)
        figures[name].append(tray)
        print(f'run {index + 1} {name}: start {tray[0]:.0f} ms, resident {tray[1]:.1f} MB, '
              f'private {tray[2]:.1f} MB, {tray[3]} threads, quit {tray[4]:.0f} ms', flush=True)
        if name == 'telvane':
            # A launch of its own, so that the figures above are those of a process that never
            # showed a page, its quit included.
            after, window = one_run(name, program, index, studio=True)
            window = (*window, after[4])
            windows.append(window)
            print(f'run {index + 1} {name} after the studio page: shown {window[0]:.0f} ms after '
                  f'the click, resident {window[1]:.1f} MB, private {window[2]:.1f} MB, '
                  f'{window[3]} threads, quit {window[4]:.0f} ms', flush=True)



names = ['start to tray icon, ms', f'resident after {settle:.0f} s, MB',
         f'private after {settle:.0f} s, MB', 'threads', 'SIGTERM to exit, ms']
print(f'\nmedians of {runs} alternating runs (spread)')
print(f'{"":34} {"Telvane Server":>26} {"tray-only reference":>26}  ratio')
for column, name in enumerate(names):
    ours = [run[column] for run in figures['telvane']]
    theirs = [run[column] for run in figures['reference']]
    ratio = statistics.median(ours) / statistics.median(theirs) if statistics.median(theirs) else 0
    print(f'{name:34} {spread(ours):>26} {spread(theirs):>26}  {ratio:5.2f}')

print(f'\nafter the main window with the studio page was opened and closed, and {settle:.0f} s more '
      f'(the reference: in the tray, as above)')
print(f'{"first studio page drawn after click, ms":40} {spread([w[0] for w in windows]):>26}')
for column, name, theirs_column in [(1, 'resident, MB', 1), (2, 'private, MB', 2),
                                   (3, 'threads', 3), (4, 'SIGTERM to exit, ms', 4)]:
    ours = [w[column] for w in windows]
    theirs = [run[theirs_column] for run in figures['reference']]
    ratio = statistics.median(ours) / statistics.median(theirs) if statistics.median(theirs) else 0
    print(f'{name:34} {spread(ours):>26} {spread(theirs):>26}  {ratio:5.2f}')
mock_process.terminate()
