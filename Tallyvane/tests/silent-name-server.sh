#!/usr/bin/env bash
# Runs a command where every name lookup hangs: in a network and mount namespace of its own, whose
# resolv.conf names a name server on the namespace's loopback that takes each query and never
# answers, and has the resolver wait the longest it allows (30 s, one try). The server logs each
# query's name (one line each) to the log given, so a caller can tell that a lookup is pending.
# Run as root inside `unshare -n -m`:
#
#   unshare -n -m -- silent-name-server.sh <query log> <command...>
set -euo pipefail

log=$1
shift
ip link set lo up
conf=$(mktemp)
printf 'nameserver 127.0.0.53\noptions timeout:30 attempts:1\n' >"$conf"
mount --bind "$conf" /etc/resolv.conf
rm -f "$conf"
: >"$log"
rm -f "$log.ready"
/usr/bin/python3 - "$log" <<'PY' &
import os, select, socket, sys
server = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
server.bind(("127.0.0.53", 53))
open(sys.argv[1] + ".ready", "w").close()
parent = os.getppid()
with open(sys.argv[1], "a", buffering=1) as log:
    # Until the command (this script's process) ends.
    while os.getppid() == parent:
        if not select.select([server], [], [], 0.2)[0]:
            continue
        query, _ = server.recvfrom(4096)
        # The question's name: length-prefixed labels after the 12-byte header.
        labels, at = [], 12
        while at < len(query) and query[at]:
            labels.append(query[at + 1 : at + 1 + query[at]].decode("ascii", "replace"))
            at += 1 + query[at]
        log.write(".".join(labels) + "\n")
PY
until [[ -e $log.ready ]]; do sleep 0.05; done
rm -f "$log.ready"
exec "$@"
