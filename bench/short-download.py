#!/usr/bin/env python3
"""short-download.py <host> <port> <count> [pause] [path] [chunk pause]: downloads the server's
<path> (default /file) <count> times, each on a new TCP connection (HTTP/1.0, read until the
server closes), pausing <pause> seconds between downloads and <chunk pause> between reads of 64 KiB;
prints the connections made and the bytes received."""
import socket
import sys
import time

host, port, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
pause = float(sys.argv[4]) if len(sys.argv) > 4 else 0.0
path = sys.argv[5] if len(sys.argv) > 5 else "/file"
chunk_pause = float(sys.argv[6]) if len(sys.argv) > 6 else 0.0
received = 0
for _ in range(count):
    with socket.create_connection((host, port)) as connection:
        connection.sendall(f"GET {path} HTTP/1.0\r\n\r\n".encode())
        while chunk := connection.recv(65536):
            received += len(chunk)
            time.sleep(chunk_pause)
    time.sleep(pause)
print(count, received)
