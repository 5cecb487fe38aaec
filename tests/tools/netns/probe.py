#!/usr/bin/env python3
"""What a namespace test measures its links with, run inside a host's namespace:

    probe.py echo PORT SECONDS          answer every UDP datagram to its sender, for SECONDS
    probe.py ping ADDRESS PORT COUNT    send COUNT numbered datagrams 20 ms apart (ADDRESS may be
                                        the broadcast one), print {"rtt_ms": [...], "lost": N}
                                        as JSON once each has been answered or given 2 s, with the addresses that answered
"""

import json
import select
import socket
import sys
import time


def echo(port, seconds):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("0.0.0.0", port))
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        ready, _, _ = select.select([sock], [], [], 0.2)
        if ready:
            data, sender = sock.recvfrom(2048)
            sock.sendto(data, sender)


def ping(address, port, count):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    sent, rtts, senders = {}, {}, set()
    broadcast = address.endswith(".255")
    next_at = time.monotonic()
    n = 0
    deadline = None
    while True:
        now = time.monotonic()
        if n < count and now >= next_at:
            sent[n] = now
            sock.sendto(b"%d" % n, (address, port))
            n += 1
            next_at += 0.02
            if n == count:
                deadline = now + 2.0
        # A broadcast's answers are all waited for.
        if deadline is not None and (now >= deadline or (len(rtts) == count and not broadcast)):
            break
        ready, _, _ = select.select([sock], [], [], 0.005)
        if ready:
            try:
                data, sender = sock.recvfrom(2048)
            except ConnectionRefusedError:  # an ICMP answer: nobody listens (yet) there
                continue
            seq = int(data)
            senders.add(sender[0])
            if seq in sent and seq not in rtts:
                rtts[seq] = (time.monotonic() - sent[seq]) * 1000
    print(json.dumps({"rtt_ms": [rtts[k] for k in sorted(rtts)], "lost": count - len(rtts),
                      "from": sorted(senders)}), flush=True)


if __name__ == "__main__":
    if sys.argv[1] == "echo":
        echo(int(sys.argv[2]), float(sys.argv[3]))
    else:
        ping(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
