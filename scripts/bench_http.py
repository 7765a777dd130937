#!/usr/bin/env python3
"""The control server under load, beside nginx serving the same status body
on the same loopback: requests a second, p50 and p99 latency and requests a
CPU-second at 1 and 64 connections (wrk). Then the lock-out case: while
2,000 idle sockets reconnect as fast as they are closed, how long a normal
client waits for a status and for an action. Then the owner check: new
connections a second with a quiet TCP table and with 2,000 idle pairs and
2,000 TIME_WAIT entries on the machine (a keep-alive client timed
meanwhile), and, as root, the owner's status while 550 connections from
another account arrive. Figures, not a test; run on a quiet machine.

BENCH_PART=owner runs only the owner check's part; VISTREL_BUILD names the
build folder whose program is measured (build by default); BENCH_WINE=1
measures the Windows program under Wine instead (the owner check's part
only: wrk and nginx are measured against the host program)."""

import os
import resource
import re
import selectors
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TICKS = os.sysconf("SC_CLK_TCK")
SECONDS = int(os.environ.get("BENCH_SECONDS", "10"))
ROUNDS = int(os.environ.get("BENCH_ROUNDS", "3"))
IDLE_SOCKETS = 2000
PART = os.environ.get("BENCH_PART", "all")
BUILD = os.environ.get("VISTREL_BUILD", "build")
IDLE_PAIRS = 2000
TIME_WAITS = 2000
IN_FLIGHT = 32  # connections a new-connection client keeps under way
OTHER_ACCOUNT_CONNECTIONS = 550


def cpu_seconds(pids):
    total = 0
    for pid in pids:
        try:
            with open("/proc/%d/stat" % pid) as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except FileNotFoundError:
            continue
        total += int(fields[11]) + int(fields[12])  # utime, stime
    return total / TICKS


def receive(sock):
    """What a non-blocking socket holds now: bytes, b"" once it is closed
    or reset, None while nothing has come."""
    try:
        return sock.recv(65536)
    except BlockingIOError:
        return None
    except OSError:
        return b""


def wait_for(condition, what, limit=20):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    sys.exit("gave up waiting for " + what)


class Vistrel:
    """The host program on the simulated desktop; it reports its control
    page's address by "opening" it with a stand-in rundll32."""

    def __init__(self, work):
        home, bin_dir = os.path.join(work, "home"), os.path.join(work, "bin")
        os.makedirs(home)
        os.makedirs(bin_dir)
        opened = os.path.join(work, "opened")
        with open(os.path.join(bin_dir, "rundll32"), "w") as stand_in:
            stand_in.write('#!/bin/sh\nprintf "%%s\\n" "$2" > %s\n' % opened)
        os.chmod(os.path.join(bin_dir, "rundll32"), 0o755)
        self.process = subprocess.Popen([os.path.join(ROOT, BUILD, "vistrel"), "-gui"],
                                        env=dict(os.environ, USERPROFILE=home, PATH=bin_dir))
        self.url = wait_for(lambda: os.path.exists(opened) and open(opened).read().strip(), "the control page")
        self.port = int(self.url.rsplit(":", 1)[1].split("/")[0])
        self.pids = [self.process.pid]
        self.name = "vistrel"

    def close(self):
        self.process.kill()
        self.process.wait()


class WineVistrel:
    """build-win's program under Wine, in a prefix of its own made as the
    Wine suite makes one."""

    def __init__(self, work):
        os.environ["E2E_WORK"] = os.path.join(work, "wine")
        sys.path.insert(0, os.path.join(ROOT, "tests", "wine"))
        import e2e  # noqa: E402 - reads E2E_WORK as it loads
        self.desktop = e2e.Desktop()
        program = e2e.Program(self.desktop)
        self.process = program.process
        self.port = program.port
        self.url = "http://127.0.0.1:%d/" % self.port
        # The Windows program's process, and Wine's server, which does part
        # of its work.
        servers = subprocess.run(["pgrep", "-x", "wineserver64"], capture_output=True, text=True).stdout.split()
        self.pids = [self.process.pid] + [int(pid) for pid in servers]
        self.name = "vistrel.exe under Wine"

    def close(self):
        self.desktop.close()


class Nginx:
    """nginx with the status body as a static file, tuned as one would for
    this: no access log, open-file cache, keep-alive without a request cap
    (wrk's connections are never recycled for either server)."""

    def __init__(self, work, body, workers):
        self.name = "nginx, %s" % ("1 worker" if workers == "1" else "workers " + workers)
        root = os.path.join(work, "nginx-" + workers)
        os.makedirs(os.path.join(root, "api"))
        os.chmod(work, 0o755)
        os.chmod(root, 0o755)
        with open(os.path.join(root, "api", "status"), "wb") as status:
            status.write(body)
        self.port = free_port()
        config = os.path.join(root, "nginx.conf")
        with open(config, "w") as conf:
            conf.write("""
daemon off;
worker_processes %(workers)s;
pid %(root)s/nginx.pid;
error_log %(root)s/error.log;
events { worker_connections 8192; }
http {
  access_log off;
  open_file_cache max=16;
  keepalive_requests 100000000;
  keepalive_timeout 60s;
  client_body_temp_path %(root)s/tmp; proxy_temp_path %(root)s/tmp; fastcgi_temp_path %(root)s/tmp;
  uwsgi_temp_path %(root)s/tmp; scgi_temp_path %(root)s/tmp;
  server {
    listen 127.0.0.1:%(port)d;
    root %(root)s;
    location / { default_type application/json; }
  }
}
""" % {"root": root, "port": self.port, "workers": workers})
        self.process = subprocess.Popen(["nginx", "-c", config, "-p", root])
        self.url = "http://127.0.0.1:%d/" % self.port
        wait_for(lambda: fetch(self.url + "api/status"), "nginx")
        workers = subprocess.run(["pgrep", "-P", str(self.process.pid)], capture_output=True, text=True).stdout
        self.pids = [self.process.pid] + [int(p) for p in workers.split()]

    def close(self):
        self.process.terminate()
        self.process.wait()


def nginx_version():
    return subprocess.run(["nginx", "-v"], capture_output=True, text=True).stderr.strip().split("/")[-1]


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def fetch(url, data=None):
    try:
        with urllib.request.urlopen(urllib.request.Request(url, data=data), timeout=30) as reply:
            return reply.read()
    except OSError:
        return None


def to_ms(text):
    value, unit = re.fullmatch(r"([\d.]+)(us|ms|s|m)", text).groups()
    return float(value) * {"us": 0.001, "ms": 1, "s": 1000, "m": 60000}[unit]


def wrk(server, connections):
    threads = min(connections, 2)
    before = cpu_seconds(server.pids)
    out = subprocess.run(["wrk", "-t%d" % threads, "-c%d" % connections, "-d%ds" % SECONDS, "--latency",
                          "http://127.0.0.1:%d/api/status" % server.port],
                         capture_output=True, text=True, check=True).stdout
    cpu = cpu_seconds(server.pids) - before
    if not re.search(r"^\s+99%\s+\S+", out, re.M):
        sys.exit("wrk gave no latency distribution:\n" + out)
    requests = int(re.search(r"(\d+) requests in", out).group(1))
    if re.search(r"Non-2xx|Socket errors", out):
        sys.exit("wrk saw errors:\n" + out)
    return {
        "rps": float(re.search(r"Requests/sec:\s+([\d.]+)", out).group(1)),
        "p50": to_ms(re.search(r"^\s+50%\s+(\S+)", out, re.M).group(1)),
        "p99": to_ms(re.search(r"^\s+99%\s+(\S+)", out, re.M).group(1)),
        "per_cpu": requests / cpu if cpu else float("inf"),
    }


def throughput(servers):
    print("status endpoint, %d rounds of %d s each, medians (wrk on the same machine)" % (ROUNDS, SECONDS))
    print("%-18s %5s %11s %8s %8s %10s %11s %9s" % ("server", "conns", "requests/s", "p50 ms", "p99 ms",
                                                    "req/CPU-s", "vistrel is", "per CPU"))
    for connections in (1, 64):
        runs = {server.name: [] for server in servers}
        for _ in range(ROUNDS):  # in turn, so drift in the machine hits all alike
            for server in servers:
                runs[server.name].append(wrk(server, connections))
        median = {name: {key: statistics.median(r[key] for r in results) for key in results[0]}
                  for name, results in runs.items()}
        ours = median[servers[0].name]
        for server in servers:
            m = median[server.name]
            ratios = "" if server is servers[0] else "%10.2fx %8.2fx" % (ours["rps"] / m["rps"],
                                                                        ours["per_cpu"] / m["per_cpu"])
            print("%-18s %5d %11.0f %8.3f %8.3f %10.0f %s" % (server.name, connections, m["rps"], m["p50"],
                                                              m["p99"], m["per_cpu"], ratios), flush=True)


class IdleCrowd:
    """IDLE_SOCKETS connections that never send a byte, each opened again
    as soon as the server closes it; runs in a child process so that the
    timed client is not starved by it."""

    def __init__(self, port, count):
        self.child = os.fork()
        if self.child == 0:
            try:
                self.run(port, count)
            finally:
                os._exit(0)

    @staticmethod
    def run(port, count):
        selector = selectors.DefaultSelector()

        def open_one():
            sock = socket.socket()
            sock.setblocking(False)
            sock.connect_ex(("127.0.0.1", port))
            selector.register(sock, selectors.EVENT_READ)

        for _ in range(count):
            open_one()
        while True:
            for key, _ in selector.select(1):
                sock = key.fileobj
                try:
                    closed = sock.recv(4096) == b""
                except (ConnectionError, BlockingIOError):
                    closed = True
                if closed:
                    selector.unregister(sock)
                    sock.close()
                    open_one()

    def close(self):
        os.kill(self.child, 9)
        os.waitpid(self.child, 0)


def timed(call):
    start = time.monotonic()
    result = call()
    return time.monotonic() - start, result


def lockout(ours):
    crowd = IdleCrowd(ours.port, IDLE_SOCKETS)
    try:
        time.sleep(5)  # past the first round of closes, so the crowd is reconnecting
        status, action = [], []
        for i in range(20):
            seconds, body = timed(lambda: fetch(ours.url.rstrip("/") + "/api/status"))
            status.append(seconds if body is not None else float("inf"))
            value = "on" if i % 2 else "off"
            seconds, body = timed(lambda: fetch(ours.url.rstrip("/") + "/api/action",
                                                ('{"action":"spokenCues","value":"%s"}' % value).encode()))
            action.append(seconds if body is not None else float("inf"))
            time.sleep(0.25)
        open_now = int(subprocess.run(["bash", "-c", "ls /proc/%d/fd | wc -l" % ours.process.pid],
                                      capture_output=True, text=True).stdout)
    finally:
        crowd.close()
    print("with %d idle sockets reconnecting as fast as they are closed (program had %d handles open):"
          % (IDLE_SOCKETS, open_now))
    for name, times in (("status", status), ("action", action)):
        print("  %s: median %.1f ms, slowest %.1f ms of %d (target: each within 1 s)"
              % (name, statistics.median(times) * 1000, max(times) * 1000, len(times)), flush=True)
    return max(status + action) <= 1.0


def raise_handle_limit():
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))


def status_request(port, keep_alive):
    return ("GET /api/status HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n%s\r\n"
            % (port, "" if keep_alive else "Connection: close\r\n")).encode()


def reset(sock):
    """Closes with a reset, so the client's side leaves no TIME_WAIT row
    behind to grow the table being measured."""
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
    sock.close()


def in_child(run):
    """Runs run(write_end) in a forked child; returns (pid, read end)."""
    read_end, write_end = os.pipe()
    pid = os.fork()
    if pid == 0:
        try:
            os.close(read_end)
            run(write_end)
        finally:
            os._exit(0)
    os.close(write_end)
    return pid, read_end


def read_all(fd):
    chunks = []
    while True:
        chunk = os.read(fd, 65536)
        if not chunk:
            break
        chunks.append(chunk)
    os.close(fd)
    return b"".join(chunks).decode()


def new_connection_client(port, seconds, write_end):
    """IN_FLIGHT connections at a time, each one status request with
    Connection: close; writes how many got 200 and how many did not."""
    selector = selectors.DefaultSelector()
    request = status_request(port, False)
    counts = {"ok": 0, "failed": 0}

    def open_one():
        sock = socket.socket()
        sock.setblocking(False)
        sock.connect_ex(("127.0.0.1", port))
        selector.register(sock, selectors.EVENT_WRITE, [b"", False])

    for _ in range(IN_FLIGHT):
        open_one()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        for key, events in selector.select(0.5):
            sock, state = key.fileobj, key.data
            if events & selectors.EVENT_WRITE and not state[1]:
                try:
                    sock.send(request)
                    state[1] = True
                    selector.modify(sock, selectors.EVENT_READ, state)
                except OSError:
                    counts["failed"] += 1
                    selector.unregister(sock)
                    sock.close()
                    open_one()
                continue
            chunk = receive(sock)
            if chunk is None:
                continue
            if chunk:
                state[0] += chunk
                continue
            counts["ok" if state[0].startswith(b"HTTP/1.1 200") else "failed"] += 1
            selector.unregister(sock)
            reset(sock)
            open_one()
    os.write(write_end, ("%d %d" % (counts["ok"], counts["failed"])).encode())


def keep_alive_client(port, seconds, write_end):
    """One connection, one status request after another; writes each
    request's time in ms."""
    sock = socket.create_connection(("127.0.0.1", port))
    request = status_request(port, True)
    times = []
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        start = time.monotonic()
        sock.sendall(request)
        reply = b""
        while True:
            reply += sock.recv(65536)
            head, _, body = reply.partition(b"\r\n\r\n")
            if _ and len(body) >= int(re.search(rb"Content-Length: (\d+)", head, re.I).group(1)):
                break
        times.append((time.monotonic() - start) * 1000)
        time.sleep(0.002)  # a poller, not a flood
    sock.close()
    os.write(write_end, " ".join("%.3f" % t for t in times).encode())


class BusyTable:
    """IDLE_PAIRS connected pairs and TIME_WAITS closed connections between
    two ends that are not the program: rows its owner check must read past."""

    def __init__(self):
        self.child, self.ready = in_child(self.run)
        if os.read(self.ready, 1) != b"r":
            sys.exit("could not fill the TCP table")

    @staticmethod
    def run(write_end):
        raise_handle_limit()
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(4096)
        address = listener.getsockname()
        held = []
        for _ in range(IDLE_PAIRS):
            held.append(socket.create_connection(address))
            held.append(listener.accept()[0])
        for _ in range(TIME_WAITS):  # the side that closes first keeps TIME_WAIT
            client = socket.create_connection(address)
            server = listener.accept()[0]
            client.close()
            server.close()
        os.write(write_end, b"r")
        time.sleep(3600)

    def close(self):
        os.kill(self.child, 9)
        os.waitpid(self.child, 0)


def table_rows():
    rows = 0
    for path in ("/proc/net/tcp", "/proc/net/tcp6"):
        with open(path) as table:
            rows += len(table.readlines()) - 1
    return rows


def new_connections(ours, label):
    rows = table_rows()
    clients = [in_child(lambda w: new_connection_client(ours.port, SECONDS, w))]
    clients.append(in_child(lambda w: keep_alive_client(ours.port, SECONDS, w)))
    before = cpu_seconds(ours.pids)
    results = []
    for pid, read_end in clients:
        results.append(read_all(read_end))
        os.waitpid(pid, 0)
    cpu = cpu_seconds(ours.pids) - before
    ok, failed = (int(n) for n in results[0].split())
    times = sorted(float(t) for t in results[1].split())
    p99 = times[min(len(times) - 1, int(len(times) * 0.99))]
    print("  %-44s %6d rows: %6.0f new connections/s (%d failed), %4.2f ms CPU each; keep-alive client "
          "%4.0f requests/s, p50 %.2f ms, p99 %.2f ms"
          % (label, rows, ok / SECONDS, failed, cpu * 1000 / max(ok, 1), len(times) / SECONDS,
             statistics.median(times), p99), flush=True)


def other_account_burst(port, write_end):
    """As nobody: OTHER_ACCOUNT_CONNECTIONS connections at once, each with a
    status request; writes how they were answered."""
    raise_handle_limit()
    os.setgroups([])
    os.setgid(65534)
    os.setuid(65534)
    selector = selectors.DefaultSelector()
    request = status_request(port, False)
    for _ in range(OTHER_ACCOUNT_CONNECTIONS):
        sock = socket.socket()
        sock.setblocking(False)
        sock.connect_ex(("127.0.0.1", port))
        selector.register(sock, selectors.EVENT_WRITE, [b""])
    answers = {}
    left = OTHER_ACCOUNT_CONNECTIONS
    deadline = time.monotonic() + 60
    while left and time.monotonic() < deadline:
        for key, events in selector.select(1):
            sock = key.fileobj
            if events & selectors.EVENT_WRITE:
                try:
                    sock.send(request)
                    selector.modify(sock, selectors.EVENT_READ, key.data)
                    continue
                except OSError:
                    chunk = b""
            else:
                chunk = receive(sock)
                if chunk is None:
                    continue
            if chunk:
                key.data[0] += chunk
                continue
            status = key.data[0][9:12].decode() or "closed"
            answers[status] = answers.get(status, 0) + 1
            selector.unregister(sock)
            sock.close()
            left -= 1
    answers["unanswered"] = left
    os.write(write_end, repr(answers).encode())


def owner_beside_other_account(ours, bursts=5):
    if os.geteuid() != 0:
        print("  the owner's page beside another account: skipped (needs root to be another account)")
        return
    worst, times, answers = 0.0, [], {}
    for _ in range(bursts):
        pid, read_end = in_child(lambda w: other_account_burst(ours.port, w))
        time.sleep(0.05)  # the burst under way
        first = True
        os.set_blocking(read_end, False)
        result = b""
        while True:
            seconds, body = timed(lambda: fetch(ours.url.rstrip("/") + "/api/status"))
            seconds = seconds if body is not None else float("inf")
            times.append(seconds)
            if first:
                worst = max(worst, seconds)
                first = False
            try:
                chunk = os.read(read_end, 65536)
            except BlockingIOError:
                continue
            result += chunk
            if not chunk:
                break
        os.close(read_end)
        os.waitpid(pid, 0)
        for status, count in eval(result.decode() or "{}").items():
            answers[status] = answers.get(status, 0) + count
        time.sleep(1)
    print("  the owner's status while %d connections from another account arrive (%d bursts): first %.1f ms at "
          "worst, median %.1f ms, slowest %.1f ms of %d (target: within 100 ms); the other account got %s"
          % (OTHER_ACCOUNT_CONNECTIONS, bursts, worst * 1000, statistics.median(times) * 1000,
             max(times) * 1000, len(times), answers), flush=True)


def owner_check(ours):
    print("owner check (%d s each; %d connections under way at a time):" % (SECONDS, IN_FLIGHT))
    new_connections(ours, "quiet table")
    table = BusyTable()
    try:
        new_connections(ours, "%d idle pairs, %d TIME_WAIT" % (IDLE_PAIRS, TIME_WAITS))
    finally:
        table.close()
    owner_beside_other_account(ours)


def main():
    for tool in ("wrk", "nginx") if PART != "owner" and not os.environ.get("BENCH_WINE") else ():
        if not shutil.which(tool):
            sys.exit(tool + " is not installed (scripts/install-deps.sh bench)")
    work = tempfile.mkdtemp()
    servers = []
    try:
        ours = WineVistrel(work) if os.environ.get("BENCH_WINE") else Vistrel(work)
        servers.append(ours)
        if PART == "owner" or os.environ.get("BENCH_WINE"):
            owner_check(ours)
            return
        body = fetch(ours.url.rstrip("/") + "/api/status")
        # One worker is one event loop, as the control server has one I/O
        # thread; "auto" (one a core) is nginx's packaged default.
        for workers in ("1", "auto"):
            servers.append(Nginx(work, body, workers))
        print("control server at %s, status body %d bytes; nginx %s" % (ours.url, len(body), nginx_version()))
        throughput(servers)
        for server in servers[1:]:
            server.close()
        del servers[1:]
        lockout(ours)
        owner_check(ours)
    finally:
        for server in servers:
            server.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
