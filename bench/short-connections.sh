#!/usr/bin/env bash
# short-connections.sh <ShortConnectionCredit> [pass seconds, default 3]: how per-app traffic
# credits connections that open and close between two passes, over a veth pair between two
# network namespaces made here (10.77.0.1 client, 10.77.0.2 server; addresses that exist only
# inside them). The server serves a 100 KB file over HTTP/1.0, one connection per request. Needs
# root and `ip netns`.
#
# Scenarios: one python3 process making 200 downloads of 100 KB, each on a new connection, over
# about 18 s; two such processes at once against the same server; one of them beside 100 curl
# processes; one process holding a slow download while 100 short downloads run in another; 200
# curl processes one after another.
set -euo pipefail
tool=$(realpath "$1")
pass=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
python=$(python3 -c 'import sys; print(sys.executable)')
name=tallyvane-short-$$
work=$(mktemp -d)
cleanup() {
  [[ -n ${server:-} ]] && kill "$server" 2>/dev/null || true
  ip netns delete "$name-c" 2>/dev/null || true
  ip netns delete "$name-s" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
ip netns add "$name-c"
ip netns add "$name-s"
ip link add "tv$$c" netns "$name-c" type veth peer name "tv$$s" netns "$name-s"
ip -n "$name-c" addr add 10.77.0.1/30 dev "tv$$c"
ip -n "$name-s" addr add 10.77.0.2/30 dev "tv$$s"
for side in c s; do
  ip -n "$name-$side" link set lo up
  ip -n "$name-$side" link set "tv$$$side" up
done

head -c 100000 /dev/urandom >"$work/file"
head -c 101000 /dev/urandom >"$work/fil2" # a size of its own, to tell whose bytes were credited
head -c 30000000 /dev/urandom >"$work/large"
ip netns exec "$name-s" "$python" -m http.server --bind 10.77.0.2 --directory "$work" 8080 >/dev/null 2>&1 &
server=$!
for _ in $(seq 50); do
  ip netns exec "$name-c" "$python" -c 'import socket; socket.create_connection(("10.77.0.2", 8080)).close()' \
    2>/dev/null && break
  sleep 0.1
done

download="$python $here/short-download.py 10.77.0.2 8080"
curl="curl -s -o /dev/null -w '1 %{size_header} %{size_download}' http://10.77.0.2:8080/file"
# A slow download: 30 MB over one connection, read at about 3 MB/s.
slow="$download 1 0 /large 0.02"
run() {
  echo "== $1"
  shift
  ip netns exec "$name-c" "$tool" "$pass" "$@"
}
# Each download quick (a fraction of a millisecond) with 80 ms between, or slow (read in two
# 64 KiB parts 80 ms apart), so that its connection is open most of the time.
run "one python3 process, 200 quick downloads of 100 KB, each on a new connection" "1x$download 200 0.08"
run "one python3 process, 200 slow downloads of 100 KB, each on a new connection" "1x$download 200 0 /file 0.08"
run "two python3 processes, 100 quick downloads of 100 KB each, at once to one server" \
  "1x$download 100 0.08" "1x$download 100 0.08 /fil2"
run "two python3 processes, 100 slow downloads of 100 KB each, at once to one server" \
  "1x$download 100 0 /file 0.08" "1x$download 100 0 /fil2 0.08"
run "one python3 process making 100 slow downloads, 100 curl processes to the same server meanwhile" \
  "1x$download 100 0 /file 0.08" "100x${curl/file/fil2}"
run "one process holding a slow download, another making 100 short downloads to the same server" \
  "1x$slow" "1x$download 100 0.08"
run "200 curl processes one after another, 100 KB each" "200x$curl"
