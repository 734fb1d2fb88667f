#!/usr/bin/python3
"""Peak memory of the console simulator while clients send commands and never read a reply.

    bench/sim_unread_clients.py SIMULATOR [TYPES] [CLIENTS] [SECONDS] [COMMAND]

Writes a fixture-type library of TYPES types (default 168000), starts SIMULATOR on it (loopback,
a free port), connects CLIENTS clients (default 20) that log in and then send COMMAND (default
"List FixtureType") as fast as their sockets take it for SECONDS (default 20), reading nothing.
Prints the simulator's resident memory at the end and its peak (VmHWM), Linux only.
"""
import os
import socket
import subprocess
import sys
import tempfile
import time


def memory(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key):
                return int(line.split()[1]) // 1024
    return -1


def main():
    sim = sys.argv[1]
    types = int(sys.argv[2]) if len(sys.argv) > 2 else 168000
    clients = int(sys.argv[3]) if len(sys.argv) > 3 else 20
    seconds = float(sys.argv[4]) if len(sys.argv) > 4 else 20.0
    command = sys.argv[5] if len(sys.argv) > 5 else "List FixtureType"
    with tempfile.TemporaryDirectory(prefix="sim-unread-") as folder:
        library = os.path.join(folder, "library.txt")
        with open(library, "w") as f:
            for no in range(1, types + 1):
                f.write(f"{no}|Type {no} Long Name Mode {no % 7}|T{no}|Maker {no % 300}|"
                        f"M{no % 300}|{no % 40 + 1}|Mode {no % 7}\n")
        proc = subprocess.Popen([sim, "--library", library, "--drive", os.path.join(folder, "drive"),
                                 "--time-scale", "0.01", "--stop-on-stdin-eof"],
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        try:
            port = int(proc.stdout.readline().decode().strip().rsplit(":", 1)[1])
            socks = [socket.create_connection(("127.0.0.1", port)) for _ in range(clients)]
            for s in socks:
                s.sendall(b"Login administrator admin\r\n")
                s.setblocking(False)
            line = (command + "\r\n").encode() * 50
            sent = 0
            start = time.time()
            while time.time() - start < seconds:
                for s in socks:
                    try:
                        sent += s.send(line)
                    except BlockingIOError:
                        pass
                time.sleep(0.05)
            print(f"{types} types, {clients} clients, {seconds:g} s of {command!r}: {sent} bytes sent, "
                  f"resident {memory(proc.pid, 'VmRSS')} MB, peak {memory(proc.pid, 'VmHWM')} MB")
            for s in socks:
                s.close()
        finally:
            proc.kill()
            proc.wait()


if __name__ == "__main__":
    main()
