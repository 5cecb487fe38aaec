"""Test hosts that meet the network as phones do: each program in a network namespace of its own,
the hosts on one bridge (broadcasts reach them all), a host's link delayed with jitter by a VDE hub
and wirefilter (this kernel has no netem), packets dropped at random or all of them (a partition)
by nftables in the switch's bridge. Everything is made by the test and removed by `close`, which
also ends every process left in those namespaces; a test calls it even when it fails.

    net = Network()                         # a switch namespace holding the bridge
    phone = net.host("a", delay_ms=120, jitter_ms=30, loss=0.03)
    net.popen(phone, ["prog", ...])         # the program inside the host's namespace
    net.partition(phone); ...; net.heal(phone)
    net.close()

Addresses are 10.77.0.N/24 in every network: each lives in namespaces of its own, so networks of
tests run side by side never meet. `unavailable()` says why a machine cannot run these tests
(not root, no `ip netns`, a tool missing), so they skip with that message.
"""

import contextlib
import ctypes
import os
import shutil
import signal
import subprocess
import tempfile
import time

PREFIX = "10.77.0."
TOOLS = ("ip", "nft", "vde_switch", "wirefilter")
# Exit code of a test file whose machine cannot run it (CTest's SKIP_RETURN_CODE).
SKIPPED = 77


def run(*command, check=True, timeout=20):
    done = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=timeout)
    if check and done.returncode != 0:
        raise RuntimeError("%s: exit %d: %s" % (" ".join(command), done.returncode, done.stderr.decode()[-2000:]))
    return done


def unavailable():
    """Why this machine cannot run namespace tests, or None."""
    if os.geteuid() != 0:
        return "network namespace tests need root (ip netns, nftables, tap devices)"
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if missing:
        return "missing " + ", ".join(missing) + " (scripts/setup installs vde2 and nftables)"
    probe = "vkprobe%d" % os.getpid()
    try:
        run("ip", "netns", "add", probe)
    except (RuntimeError, subprocess.SubprocessError, OSError) as error:
        return "ip netns does not work here: %s" % error
    run("ip", "netns", "del", probe, check=False)
    return None


class Host:
    def __init__(self, network, name, index):
        self.name, self.index = name, index
        self.ns = "%s-%s" % (network.tag, name)
        self.address = PREFIX + str(index)

    def __repr__(self):
        return "Host(%s %s)" % (self.name, self.address)


OPEN = []  # the networks not yet closed, for a test stopped by a signal (main)


class Network:
    def __init__(self):
        # Unique across the tests that run at once: namespace names are the machine's.
        self.tag = "vk%d%s" % (os.getpid() % 100000, os.urandom(2).hex())
        self.switch = self.tag + "-sw"
        self.hosts = []
        self.procs = []
        self.folder = tempfile.mkdtemp(prefix="velkstra-netns-")
        self.closed = False
        OPEN.append(self)
        try:
            run("ip", "netns", "add", self.switch)
            self.sw("ip", "link", "set", "lo", "up")
            self.sw("ip", "link", "add", "br0", "type", "bridge")
            self.sw("ip", "link", "set", "br0", "up")
        except BaseException:
            self.close()
            raise

    def sw(self, *command):
        return run("ip", "netns", "exec", self.switch, *command)

    def exec(self, host, *command, check=True):
        return run("ip", "netns", "exec", host.ns, *command, check=check)

    def host(self, name, delay_ms=0, jitter_ms=0, loss=0.0):
        """A new host on the bridge: `delay_ms` ± `jitter_ms` each way on its link, `loss` (0..1)
        of its packets dropped each way."""
        host = Host(self, name, len(self.hosts) + 1)
        self.hosts.append(host)
        n = host.index
        run("ip", "netns", "add", host.ns)
        self.exec(host, "ip", "link", "set", "lo", "up")
        # The host's end is eth0; the switch's end goes on the bridge, or behind the delaying hub.
        run("ip", "link", "add", "eth0", "netns", host.ns, "type", "veth", "peer", "name", "v%d" % n,
            "netns", self.switch)
        self.exec(host, "ip", "addr", "add", host.address + "/24", "dev", "eth0")
        self.exec(host, "ip", "link", "set", "eth0", "up")
        # As on a phone's Wi-Fi, everything leaves by the link (the limited broadcast too); the
        # bridge leads nowhere else.
        self.exec(host, "ip", "route", "add", "default", "dev", "eth0")
        if delay_ms:
            self.delay(host, delay_ms, jitter_ms)
        else:
            self.sw("ip", "link", "set", "v%d" % n, "master", "br0")
        self.sw("ip", "link", "set", "v%d" % n, "up")
        self.nft(host, loss)
        return host

    def delay(self, host, delay_ms, jitter_ms):
        """v<n> and tap a<n> on a bridge of their own, tap t<n> on br0, and between the taps a
        VDE hub and wirefilter delaying both directions."""
        n = host.index
        bridge, inner, outer = "b%d" % n, "a%d" % n, "t%d" % n
        self.sw("ip", "link", "add", bridge, "type", "bridge")
        for tap in (inner, outer):
            self.sw("ip", "tuntap", "add", "dev", tap, "mode", "tap")
        self.sw("ip", "link", "set", "v%d" % n, "master", bridge)
        self.sw("ip", "link", "set", inner, "master", bridge)
        self.sw("ip", "link", "set", outer, "master", "br0")
        for link in (bridge, inner, outer):
            self.sw("ip", "link", "set", link, "up")
        sock = os.path.join(self.folder, "hub%d" % n)
        log = os.path.join(self.folder, "hub%d.log" % n)
        shape = "%d+%d" % (delay_ms, jitter_ms) if jitter_ms else "%d" % delay_ms
        with open(log, "w") as out:
            subprocess.run(["ip", "netns", "exec", self.switch, "vde_switch", "--daemon", "--hub", "--tap", inner,
                            "--sock", sock], stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                           check=True, timeout=20)
            # wirefilter reads its console from stdin: an endless, silent one.
            subprocess.run(["ip", "netns", "exec", self.switch, "setsid", "-f", "sh", "-c",
                            "sleep infinity | wirefilter -v %s:tap://%s -d %s" % (sock, outer, shape)],
                           stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT, check=True, timeout=20)

    def nft(self, host, loss):
        """The host's filter, in the switch's bridge (so that the host's own sockets see a lossy
        wire, not refused sends): `loss` of its frames dropped each way, after a partition chain
        that `partition` fills."""
        n = host.index
        per_mille = int(round(loss * 1000))
        rules = ["table bridge vk {", " chain cut%d { }" % n, " chain h%d {" % n, "  jump cut%d" % n]
        if per_mille:
            rules.append("  numgen random mod 1000 < %d drop" % per_mille)
        rules += [" }", " chain links { type filter hook forward priority 0; policy accept;",
                  "  iifname \"v%d\" jump h%d" % (n, n), "  oifname \"v%d\" jump h%d" % (n, n), " }", "}"]
        path = os.path.join(self.folder, "nft-%s.conf" % host.name)
        with open(path, "w") as f:
            f.write("\n".join(rules) + "\n")
        self.sw("nft", "-f", path)

    def partition(self, host):
        """Every frame of the host's link dropped, both ways, until `heal`."""
        self.sw("nft", "add", "rule", "bridge", "vk", "cut%d" % host.index, "drop")

    def heal(self, host):
        self.sw("nft", "flush", "chain", "bridge", "vk", "cut%d" % host.index)

    @contextlib.contextmanager
    def inside(self, host):
        """The calling thread (and the threads it starts meanwhile) in the host's namespace: a
        test's own requests to a server there, on that host's loopback."""
        libc = ctypes.CDLL(None, use_errno=True)
        CLONE_NEWNET = 0x40000000
        home = os.open("/proc/thread-self/ns/net", os.O_RDONLY)
        there = os.open("/run/netns/" + host.ns, os.O_RDONLY)
        try:
            if libc.setns(there, CLONE_NEWNET) != 0:
                raise OSError(ctypes.get_errno(), "setns " + host.ns)
            try:
                yield
            finally:
                libc.setns(home, CLONE_NEWNET)
        finally:
            os.close(there)
            os.close(home)

    def popen(self, host, command, **kwargs):
        """`command` started inside the host's namespace; ended by `close` if still running."""
        proc = subprocess.Popen(["ip", "netns", "exec", host.ns, *command], **kwargs)
        self.procs.append(proc)
        return proc

    def namespaces(self):
        return [self.switch] + [host.ns for host in self.hosts]

    def close(self):
        """Ends what runs in the network's namespaces, then removes them (their links and
        bridges go with them) and the hubs' folder. Safe to call twice."""
        if self.closed:
            return
        self.closed = True
        if self in OPEN:
            OPEN.remove(self)
        for proc in self.procs:
            if proc.poll() is None:
                proc.terminate()
        deadline = time.monotonic() + 5
        for proc in self.procs:
            try:
                proc.wait(max(0.1, deadline - time.monotonic()))
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        for ns in self.namespaces():
            # The hubs, the wirefilters and their sleeps, and whatever a program left behind.
            for _ in range(3):
                pids = run("ip", "netns", "pids", ns, check=False).stdout.split()
                if not pids:
                    break
                # Not this test itself, whose thread may stand in the server's namespace.
                pids = [pid for pid in pids if pid != str(os.getpid())]
                if not pids:
                    break
                for pid in pids:
                    try:
                        os.kill(int(pid), signal.SIGKILL)
                    except (ProcessLookupError, ValueError):
                        pass
                time.sleep(0.1)
            run("ip", "netns", "del", ns, check=False)
        shutil.rmtree(self.folder, ignore_errors=True)


def main():
    """unittest.main for a namespace test file, or exit SKIPPED with the reason this machine
    cannot run it (CTest shows the test as skipped, its output the reason)."""
    import unittest

    def stopped(signum, _frame):
        # A time limit's SIGTERM (CTest's, timeout's) still removes what the test made.
        for network in list(OPEN):
            network.close()
        raise SystemExit(128 + signum)

    signal.signal(signal.SIGTERM, stopped)
    signal.signal(signal.SIGINT, stopped)
    reason = unavailable()
    if reason:
        print("SKIPPED: " + reason, flush=True)
        raise SystemExit(SKIPPED)
    unittest.main(verbosity=2)
