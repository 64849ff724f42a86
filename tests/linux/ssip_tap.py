#!/usr/bin/python3
"""A pass-through tap between speech clients and speech-dispatcher.

    ssip_tap.py LISTEN_SOCKET SERVER_SOCKET LOG.jsonl

Clients connect to LISTEN_SOCKET; every byte goes on to SERVER_SOCKET unchanged, both ways.
Each complete command a client sends is logged as one JSON line with the moment its last
byte arrived (time.monotonic(), the clock of the probe's "mono" times): {"mono", "conn",
"cmd", "line"} and, for SPEAK, the "text" of the data block that follows it. A command is
logged before it is passed on, so the time is when speech-dispatcher could act on it."""
import json
import os
import socket
import sys
import threading
import time

listen_path, server_path, log_path = sys.argv[1:4]
log = open(log_path, "a", buffering=1)
log_lock = threading.Lock()


def record(conn, cmd, **fields):
    event = {"mono": time.monotonic(), "conn": conn, "cmd": cmd}
    event.update(fields)
    with log_lock:
        log.write(json.dumps(event) + "\n")


def close_both(a, b):
    for s in (a, b):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def client_to_server(conn, client, server):
    pending = b""
    text = None  # lines of a SPEAK data block while one is open
    try:
        while True:
            chunk = client.recv(65536)
            if not chunk:
                break
            pending += chunk
            while b"\r\n" in pending:
                raw, pending = pending.split(b"\r\n", 1)
                line = raw.decode("utf-8", "replace")
                if text is not None:
                    if line == ".":
                        record(conn, "SPEAK", text="\n".join(text))
                        text = None
                    else:
                        # A line starting with a dot is sent with a second dot in front.
                        text.append(line[1:] if line.startswith("..") else line)
                elif line.split(" ", 1)[0].upper() == "SPEAK":
                    text = []
                else:
                    record(conn, line.split(" ", 1)[0].upper(), line=line)
            server.sendall(chunk)
    except OSError:
        pass
    finally:
        close_both(client, server)


def server_to_client(server, client):
    try:
        while True:
            chunk = server.recv(65536)
            if not chunk:
                break
            client.sendall(chunk)
    except OSError:
        pass
    finally:
        close_both(server, client)


if os.path.exists(listen_path):
    os.unlink(listen_path)
listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
listener.bind(listen_path)
listener.listen(16)
count = 0
while True:
    client, _ = listener.accept()
    count += 1
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.connect(server_path)
    record(count, "CONNECT")
    threading.Thread(target=client_to_server, args=(count, client, server), daemon=True).start()
    threading.Thread(target=server_to_client, args=(server, client), daemon=True).start()
