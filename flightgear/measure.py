#!/usr/bin/env python3
"""Measures the FlightGear side of the panel feed on this machine: starts
FlightGear with start.sh (left engine running, right one off), then reports
the start-up times, the datagram rate, how soon a property change sent back
over HTTP shows in the feed, engine 2's start from its starter, and the
left engine's afterburner at full throttle; stops FlightGear by its process
id at the end.  Run: flightgear/measure.py [--feed PORT] [--http PORT]"""
import argparse, http.client, json, os, signal, socket, subprocess, sys, time

HERE = os.path.dirname(os.path.abspath(__file__))
N2_PER_TOKEN = 110.0 / 16384  # the engine tokens' scale: 16384 is 110% N2


def fields(datagram):
    words = datagram.decode().rstrip("\n").split("\t")
    assert words[0] == "gaugefeed/1", words[0]
    return {k: float(v) for k, v in (w.split("=", 1) for w in words[1:])}


class Feed:
    def __init__(self, port):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(("127.0.0.1", port))
        self.sock.settimeout(0.02)

    def next(self, deadline):
        while time.time() < deadline:
            try:
                return fields(self.sock.recvfrom(65536)[0])
            except socket.timeout:
                pass
        return None

    def drain(self):
        while self.next(time.time() + 0.02) is not None:
            pass

    def wait(self, test, seconds):
        """Seconds until a datagram passes TEST, and that datagram."""
        start = time.time()
        while True:
            record = self.next(start + seconds)
            if record is None:
                return None, None
            if test(record):
                return time.time() - start, record


def main():
    options = argparse.ArgumentParser()
    options.add_argument("--feed", type=int, default=5500)
    options.add_argument("--http", type=int, default=5501)
    args = options.parse_args()
    feed = Feed(args.feed)
    t0 = time.time()
    pid = int(subprocess.run([os.path.join(HERE, "start.sh"), "--feed", str(args.feed),
                              "--http", str(args.http), "--running", "left"],
                             check=True, capture_output=True, text=True).stdout)
    try:
        print("start.sh returned after %.2f s, pid %d" % (time.time() - t0, pid))
        first = feed.next(t0 + 180)
        print("first datagram %.2f s after the start" % (time.time() - t0))
        feed.wait(lambda r: r["t"] > 0, 120)
        print("first datagram with simulation time running %.2f s after the start" % (time.time() - t0))
        start, count = time.time(), 0
        while time.time() - start < 10:
            count += feed.next(start + 10) is not None
        print("rate: %d datagrams in 10 s" % count)

        http_server = http.client.HTTPConnection("127.0.0.1", args.http)

        def set_property(path, value):
            http_server.request("POST", "/json" + path, body=json.dumps({"value": value}))
            http_server.getresponse().read()

        delays = []
        for mhz in [118.0, 118.025, 120.5, 124.75, 136.975, 119.1, 121.5, 122.8, 130.0, 127.35]:
            feed.drain()
            sent = time.time()
            set_property("/instrumentation/comm[0]/frequencies/selected-mhz", mhz)
            seen, _ = feed.wait(lambda r: abs(r["com1-mhz"] - mhz) < 5e-4, 3)
            delays.append(time.time() - sent if seen is not None else float("inf"))
        print("COM set over HTTP, seen in the feed after %.0f to %.0f ms (10 changes)"
              % (min(delays) * 1000, max(delays) * 1000))

        feed.wait(lambda r: r["run0"] == 1 and r["n2-0"] > 59, 30)
        set_property("/controls/engines/engine[1]/starter", True)
        start = time.time()
        marks = {"n2 20%": lambda r: r["n2-1"] >= 20, "fuel open": lambda r: r["cutoff1"] == 0,
                 "cut-out 8092": lambda r: r["n2-1"] / N2_PER_TOKEN > 8092,
                 "running": lambda r: r["run1"] == 1, "starter cleared": lambda r: r["starter1"] == 0}
        seen, previous = {}, None
        while len(seen) < len(marks) and time.time() - start < 90:
            r = feed.next(start + 90)
            if r is None:
                break
            for name, test in marks.items():
                if name not in seen and test(r):
                    seen[name] = (time.time() - start, r["n2-1"], r["ff1-pph"])
            previous = r
        for name in marks:
            if name in seen:
                print("engine 2 start: %-15s %5.1f s after the starter, N2 %.1f%%, fuel flow %.0f pph"
                      % ((name,) + seen[name]))
            else:
                print("engine 2 start: %-15s not reached" % name)
        if previous:
            print("engine 2 at idle: N2 %.1f%%, token %.0f" % (previous["n2-1"], previous["n2-1"] / N2_PER_TOKEN))

        set_property("/controls/engines/engine[0]/throttle", 1.0)
        lit, r = feed.wait(lambda r: r["aug0"] == 1, 30)
        if lit is None:
            print("afterburner: not lit within 30 s of full throttle")
        else:
            _, r = feed.wait(lambda r: r["ff0-pph"] > 9000, 10)
            print("afterburner: lit %.1f s after full throttle; then N2 %.2f%% (token %.1f), fuel flow %.0f pph"
                  % (lit, r["n2-0"], r["n2-0"] / N2_PER_TOKEN, r["ff0-pph"]))
        set_property("/controls/engines/engine[0]/throttle", 0.99)
        out, r = feed.wait(lambda r: r["aug0"] == 0, 10)
        if out is not None:
            _, r = feed.wait(lambda r: abs(r["n2-0"] - 99.6) < 0.01, 10)
            print("throttle 0.99: afterburner out after %.1f s, N2 %.2f%% (token %.1f)"
                  % (out, r["n2-0"], r["n2-0"] / N2_PER_TOKEN))
        set_property("/controls/engines/engine[0]/throttle", 0.0)
        children = subprocess.run(["ps", "-o", "pid=,comm=", "--ppid", str(pid)],
                                  capture_output=True, text=True).stdout.split()
        fgfs = [children[i - 1] for i, name in enumerate(children) if name == "fgfs"]
        if fgfs:
            usage = subprocess.run(["top", "-b", "-n", "2", "-d", "5", "-p", fgfs[0]],
                                   capture_output=True, text=True).stdout.splitlines()
            line = [l for l in usage if l.strip().startswith(fgfs[0])][-1].split()
            print("fgfs over 5 s: %s%% of one core, resident %s" % (line[8], line[5]))
    finally:
        os.kill(pid, signal.SIGTERM)
        for _ in range(100):
            try:
                os.kill(pid, 0)
                time.sleep(0.1)
            except ProcessLookupError:
                break
        print("stopped by pid %d" % pid)


if __name__ == "__main__":
    sys.exit(main())
