"""The service idle and its status command against their references; run by bench/station-idle."""
import os
import signal
import socket
import statistics
import subprocess
import sys
import time

server, reference, runs, idle = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4])
TICKS = os.sysconf("SC_CLK_TCK")
NAME, PATH, IFACE = "com.telvane.Server1", "/com/telvane/Server", "com.telvane.Server1"
BUSCTL = ["busctl", "--user", "get-property", NAME, PATH, IFACE, "Status"]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def configure():
    home = os.environ["HOME"]
    videos = os.path.join(home, "Videos")
    os.makedirs(videos, exist_ok=True)
    config = os.path.join(home, ".config", "Telvane")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "Telvane Server.conf"), "w") as f:
        f.write(f"[General]\ntl_mediaRoot={videos}\ntl_port={free_port()}\n")


def status():
    out = subprocess.run(BUSCTL, capture_output=True, text=True)
    return out.stdout.strip()


def wait_running(process, timeout=60):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if process.poll() is not None:
            sys.exit(f"the service ended with status {process.returncode}")
        if status() == 's "running"':
            return
        time.sleep(0.2)
    sys.exit("the service's server did not come up")


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def cpu_us(pid):
    """The CPU time of every thread, to the microsecond: a tick count only says whether the
    total crossed a 10 ms boundary in the minute."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/schedstat") as f:
            total += int(f.read().split()[0])
    return total / 1000


def idle_figures(process):
    """Resident memory after `idle` seconds, then the CPU ticks and time of the next minute."""
    time.sleep(idle)
    rss = rss_kib(process.pid)
    before, before_us = cpu_ticks(process.pid), cpu_us(process.pid)
    time.sleep(60)
    return rss, cpu_ticks(process.pid) - before, cpu_us(process.pid) - before_us


def stop(process):
    process.send_signal(signal.SIGTERM)
    process.wait(30)


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return (time.perf_counter() - start) * 1000


def spread(values):
    return f"{statistics.median(values):.1f} ({min(values):.1f}–{max(values):.1f})"


configure()
service_rss, service_ticks, reference_rss, reference_ticks = [], [], [], []
service_us, reference_us = [], []
status_ms, busctl_ms = [], []
for run in range(runs):
    service = subprocess.Popen([server, "--service"], stderr=subprocess.DEVNULL)
    wait_running(service)
    # The command line's answer while the station runs, in turn with busctl's.
    for _ in range(11):
        status_ms.append(timed([server, "status"]))
        busctl_ms.append(timed(BUSCTL))
    rss, ticks, us = idle_figures(service)
    stop(service)
    service_rss.append(rss)
    service_ticks.append(ticks)
    service_us.append(us)
    bare = subprocess.Popen([reference])
    rss, ticks, us = idle_figures(bare)
    stop(bare)
    reference_rss.append(rss)
    reference_ticks.append(ticks)
    reference_us.append(us)
    print(f"run {run + 1}: service {service_rss[-1]} KiB, {service_ticks[-1]} ticks/min "
          f"({service_us[-1]:.0f} µs); reference {reference_rss[-1]} KiB, "
          f"{reference_ticks[-1]} ticks/min ({reference_us[-1]:.0f} µs)", flush=True)

print(f"resident memory after {idle:g} s (KiB): service {spread(service_rss)}, "
      f"reference {spread(reference_rss)}, ratio "
      f"{statistics.median(service_rss) / statistics.median(reference_rss):.2f} (goal 1.5)")
print(f"CPU ticks in the next minute: service {spread(service_ticks)}, "
      f"reference {spread(reference_ticks)} (goal 0; {TICKS} ticks a second)")
print(f"CPU time in that minute (µs): service {spread(service_us)}, "
      f"reference {spread(reference_us)}")
print(f"status (ms): telvane-server status {spread(status_ms)}, busctl {spread(busctl_ms)}, "
      f"ratio {statistics.median(status_ms) / statistics.median(busctl_ms):.2f} (goal 2)")
missed = (statistics.median(service_rss) > 1.5 * statistics.median(reference_rss)
          or max(service_ticks) > 0
          or statistics.median(status_ms) > 2 * statistics.median(busctl_ms))
sys.exit(1 if missed else 0)
