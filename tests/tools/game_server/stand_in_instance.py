#!/usr/bin/env python3
"""A stand-in server instance for the launcher's test: reads its job from standard input,
authenticates by the device id of QZ_WORKER_DEVICE_ID, joins the job's match with its worker
token, answers a client's "hello" with a round's result for that client, and prints its terminal
report line (prefixed, as the program prints it) once the client asks for the next round, then
waits until SIGTERM ends it (exit 0). "--linger": never reports; "--exit-silently": exits at once
without a report.

Run: stand_in_instance.py --port PORT [--linger | --exit-silently]
"""

import argparse
import asyncio
import base64
import json
import os
import signal
import sys
import time
import urllib.request

import websockets


def authenticate(port, device):
    key = os.environ["VELKSTRA_SERVER_KEY"]
    request = urllib.request.Request(
        f"http://127.0.0.1:{port}/v2/account/authenticate/device?create=true",
        data=json.dumps({"id": device}).encode(), method="POST",
        headers={"Authorization": "Basic " + base64.b64encode((key + ":").encode()).decode()})
    with urllib.request.urlopen(request, timeout=5) as reply:
        return json.loads(reply.read())["token"]


def frame_of(envelope):
    data = envelope.get("match_data")
    return json.loads(base64.b64decode(data["data"])) if data else None


async def run(port, job, linger):
    token = authenticate(port, os.environ["QZ_WORKER_DEVICE_ID"])
    async with websockets.connect(f"ws://127.0.0.1:{port}/ws?token={token}&format=json") as ws:
        await ws.send(json.dumps({"cid": "1", "match_join": {"match_id": job["match_id"],
                                                             "metadata": {"worker_token": job["worker_token"]}}}))

        async def send(to, payload):
            text = json.dumps({"payload": payload, "to": to})
            await ws.send(json.dumps({"match_data_send": {"match_id": job["match_id"], "op_code": "28",
                                                          "data": base64.b64encode(text.encode()).decode()}}))

        humans = [p["pid"] for p in job["players"] if not p.get("bot")]
        async for text in ws:
            frame = frame_of(json.loads(text))
            if frame is None:
                continue
            kind = frame["payload"].get("type")
            if kind == "hello":
                await send(frame["from"], {"type": "result", "id": job["id"], "epoch": 1, "mode": job["mode"],
                                           "facts": [{"won": p["pid"] == humans[0]} for p in job["players"]]})
            elif kind == "next" and not linger:
                print("the instance's own log line", flush=True)
                print("QZ_GLOBAL_RESULT " + json.dumps({"type": "result", "id": job["id"], "epoch": 1, "match": True}),
                      flush=True)
                print("QZ_GLOBAL_RESULT " + json.dumps({"abandoned": True}), flush=True)  # never taken: first wins
                return


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--linger", action="store_true")
    parser.add_argument("--exit-silently", action="store_true")
    args = parser.parse_args()
    # Ended at once: the launcher's SIGTERM can come while the socket is still closing, where an
    # exception raised into the event loop would wait on the close handshake past the launcher's
    # patience (and be killed).
    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    job = json.loads(sys.stdin.readline())
    if args.exit_silently:
        return
    asyncio.run(asyncio.wait_for(run(args.port, job, args.linger), 30 if not args.linger else 3600))
    while True:  # the launcher ends it
        time.sleep(1)


if __name__ == "__main__":
    main()
