#!/usr/bin/env python3
"""Writes a synthetic corpus of Claude Code and Codex usage logs for the scanner benchmarks.

The line shapes are the real ones of the shared fixtures (claude-code/projects and
codex-rollout/sessions, written by the real tools against a loopback mock); identifiers, times,
working folders and token counts are varied, elided long strings are filled back in, and a tenth
of the Claude sessions are resumed ones that repeat an earlier session's messages. Never write a
corpus into the repository.

    bench/make_local_usage_corpus.py --fixtures ../shared/fixtures --size 1G /tmp/usage-corpus-1g
"""
import argparse
import json
import os
import random
import re
import uuid

MARK = re.compile(r'"\\u0001(\w+)\\u0001"')
ELIDED = re.compile(r"<elided: (\d+) chars>")
# The first session's time; bench/LocalUsageReport.cpp scans as of this instant.
START = 1_790_000_000.0
FILLER = ("The quick brown fox jumps over the lazy dog while the build runs its tests. " * 200)


def mark(name):
    return "\x01" + name + "\x01"


def expand_elided(text):
    def fill(match):
        n = min(int(match.group(1)), 8000)
        return FILLER[:n]
    return ELIDED.sub(fill, text)


def compile_template(obj):
    """Dumps an object holding markers and splits it into literal parts and marker names."""
    text = json.dumps(obj, separators=(",", ":"), ensure_ascii=False)
    parts = MARK.split(text)
    return [(part if i % 2 == 0 else None, None if i % 2 == 0 else part) for i, part in enumerate(parts)]


def render(template, values):
    return "".join(literal if literal is not None else values[name] for literal, name in template)


def walk_expand(value):
    if isinstance(value, str):
        return expand_elided(value)
    if isinstance(value, list):
        return [walk_expand(v) for v in value]
    if isinstance(value, dict):
        return {k: walk_expand(v) for k, v in value.items()}
    return value


def claude_templates(fixtures):
    root = os.path.join(fixtures, "claude-code", "projects")
    sessions = []
    for folder, _, names in sorted(os.walk(root)):
        for name in sorted(names):
            if not name.endswith(".jsonl"):
                continue
            lines = []
            message_slots = {}
            for raw in open(os.path.join(folder, name), encoding="utf-8"):
                obj = walk_expand(json.loads(raw))
                if "timestamp" in obj:
                    obj["timestamp"] = mark("TS")
                if "sessionId" in obj:
                    obj["sessionId"] = mark("SID")
                if "cwd" in obj:
                    obj["cwd"] = mark("CWD")
                slot = None
                message = obj.get("message")
                if obj.get("type") == "assistant" and isinstance(message, dict) and "usage" in message:
                    slot = message_slots.setdefault(message.get("id"), len(message_slots))
                    message["id"] = mark("MID")
                    obj["requestId"] = mark("RID")
                    usage = message["usage"]
                    for key, marker in (("input_tokens", "IN"), ("cache_creation_input_tokens", "CC"),
                                        ("cache_read_input_tokens", "CR"), ("output_tokens", "OUT")):
                        usage[key] = mark(marker)
                    # The cache writes by lifetime add up to cache_creation_input_tokens, as the tool
                    # writes them, so a reader of either counts the same tokens.
                    if isinstance(usage.get("cache_creation"), dict):
                        usage["cache_creation"]["ephemeral_5m_input_tokens"] = mark("CC5M")
                        usage["cache_creation"]["ephemeral_1h_input_tokens"] = mark("CC1H")
                lines.append((compile_template(obj), slot))
            sessions.append(lines)
    return sessions


def codex_templates(fixtures):
    root = os.path.join(fixtures, "codex-rollout", "sessions")
    files = []
    for folder, _, names in sorted(os.walk(root)):
        files += [os.path.join(folder, n) for n in sorted(names) if n.endswith(".jsonl")]
    lines = []
    for path in files:
        for raw in open(path, encoding="utf-8"):
            obj = walk_expand(json.loads(raw))
            obj["timestamp"] = mark("TS")
            payload = obj.get("payload", {})
            kind = obj.get("type")
            if kind in ("session_meta", "turn_context"):
                payload["cwd"] = mark("CWD")
            if kind == "session_meta":
                continue  # one per generated file, written first
            counts = kind == "event_msg" and payload.get("type") == "token_count" and bool(payload.get("info"))
            if counts:
                payload["info"]["total_token_usage"]["total_tokens"] = mark("TOT")
                last = payload["info"]["last_token_usage"]
                last["input_tokens"], last["cached_input_tokens"], last["output_tokens"], last["total_tokens"] = (
                    mark("IN"), mark("CR"), mark("OUT"), mark("LAST"))
            lines.append((compile_template(obj), counts))
    meta = None
    for raw in open(files[0], encoding="utf-8"):
        obj = walk_expand(json.loads(raw))
        if obj.get("type") == "session_meta":
            obj["timestamp"] = mark("TS")
            obj["payload"]["cwd"] = mark("CWD")
            meta = compile_template(obj)
    return meta, lines


def iso(seconds):
    import datetime
    return '"' + datetime.datetime.fromtimestamp(seconds, datetime.timezone.utc).strftime(
        "%Y-%m-%dT%H:%M:%S.") + "%03dZ" % (int(seconds * 1000) % 1000) + '"'


def write_claude(out, fixtures, target, rng):
    templates = claude_templates(fixtures)
    written, files, index = 0, 0, 0
    earlier = []
    while written < target:
        project = "-home-dev-proj-%d" % (index % 40)
        session = str(uuid.UUID(int=rng.getrandbits(128)))
        folder = os.path.join(out, "claude", "projects", project)
        os.makedirs(folder, exist_ok=True)
        now = START + index * 1800
        chunks = []
        if earlier and rng.random() < 0.1:
            chunks.extend(rng.choice(earlier))  # a resumed session repeats earlier messages
        template = templates[index % len(templates)]
        values = {"SID": '"' + session + '"', "CWD": '"/home/dev/proj-%d"' % (index % 40)}
        for _turn in range(rng.randint(2, 8)):
            ids = {}
            for line, slot in template:
                now += rng.random() * 3
                values["TS"] = iso(now)
                if slot is not None:
                    if slot not in ids:
                        tcc = rng.randint(0, 20000)
                        # A fifth of the messages also write to the hour-long cache.
                        hour = rng.randint(0, tcc) if rng.random() < 0.2 else 0
                        ids[slot] = (uuid.UUID(int=rng.getrandbits(128)).hex[:24], rng.randint(1, 5000), tcc, hour,
                                     rng.randint(0, 80000), rng.randint(1, 3000))
                        # Most messages are new; a few appear twice, as side chains repeat them.
                    mid, tin, tcc, hour, tcr, tout = ids[slot]
                    values.update(MID='"msg_%s"' % mid, RID='"req_%s"' % mid, IN=str(tin), CC=str(tcc),
                                  CC5M=str(tcc - hour), CC1H=str(hour), CR=str(tcr), OUT=str(tout))
                chunks.append(render(line, values) + "\n")
        data = "".join(chunks).encode("utf-8")
        with open(os.path.join(folder, session + ".jsonl"), "wb") as f:
            f.write(data)
        if len(earlier) < 50:
            earlier.append(chunks[: len(chunks) // 2])
        written += len(data)
        files += 1
        index += 1
    return written, files


def write_codex(out, fixtures, target, rng):
    meta, turn = codex_templates(fixtures)
    written, files, index = 0, 0, 0
    while written < target:
        session = str(uuid.UUID(int=rng.getrandbits(128)))
        now = START + index * 1800
        day = os.path.join(out, "codex", "sessions", "2026", "%02d" % (1 + index % 12), "%02d" % (1 + index % 28))
        os.makedirs(day, exist_ok=True)
        values = {"CWD": '"/home/dev/svc-%d"' % (index % 30), "TS": iso(now)}
        chunks = [render(meta, values) + "\n"]
        total = 0
        for _turn in range(rng.randint(3, 12)):
            for line, counts in turn:
                now += rng.random() * 2
                values["TS"] = iso(now)
                if counts:
                    # As the CLI writes them: the running total grows by the turn's input plus output.
                    tin, tout = rng.randint(1000, 90000), rng.randint(10, 4000)
                    total += tin + tout
                    values.update(TOT=str(total), IN=str(tin), CR=str(rng.randint(0, tin)), OUT=str(tout),
                                  LAST=str(tin + tout))
                chunks.append(render(line, values) + "\n")
        data = "".join(chunks).encode("utf-8")
        name = "rollout-2026-01-01T00-00-00-%s.jsonl" % session
        with open(os.path.join(day, name), "wb") as f:
            f.write(data)
        written += len(data)
        files += 1
        index += 1
    return written, files


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--fixtures", required=True, help="the shared fixtures folder")
    parser.add_argument("--size", default="100M", help="bytes per tool, with a K, M or G suffix")
    parser.add_argument("--seed", type=int, default=15)
    parser.add_argument("out")
    args = parser.parse_args()
    units = {"K": 1 << 10, "M": 1 << 20, "G": 1 << 30}
    size = int(args.size[:-1]) * units[args.size[-1]] if args.size[-1] in units else int(args.size)
    rng = random.Random(args.seed)
    for tool, writer in (("claude", write_claude), ("codex", write_codex)):
        written, files = writer(args.out, args.fixtures, size, rng)
        print("%s: %d bytes in %d files" % (tool, written, files))


if __name__ == "__main__":
    main()
