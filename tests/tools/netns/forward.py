#!/usr/bin/env python3
"""Inside a phone's namespace, the program's loopback route to the game server carried over the
host's link: every TCP connection to 127.0.0.1:PORT is joined to TARGET:PORT, bytes passed as
they come both ways. The program keeps its developer route (127.0.0.1) and its traffic still
crosses the delayed, lossy link. Ends when its stdin closes.

Run: forward.py PORT TARGET
"""

import asyncio
import sys


async def pipe(reader, writer):
    try:
        while True:
            data = await reader.read(65536)
            if not data:
                break
            writer.write(data)
            await writer.drain()
    except (ConnectionError, OSError):
        pass
    finally:
        try:
            writer.close()
        except OSError:
            pass


async def main(port, target):
    async def joined(reader, writer):
        try:
            far_reader, far_writer = await asyncio.open_connection(target, port)
        except OSError:
            writer.close()
            return
        await asyncio.gather(pipe(reader, far_writer), pipe(far_reader, writer))

    server = await asyncio.start_server(joined, "127.0.0.1", port)
    print("FORWARDING", flush=True)
    loop = asyncio.get_running_loop()
    await loop.run_in_executor(None, sys.stdin.read)
    server.close()


if __name__ == "__main__":
    asyncio.run(main(int(sys.argv[1]), sys.argv[2]))
