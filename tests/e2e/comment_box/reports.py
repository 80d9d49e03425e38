#!/usr/bin/env python3
"""Waits for a report of the comment box page.

usage: reports.py FILE SKIP KIND SECONDS [FIELD=VALUE...]
Prints the first report after the first SKIP lines whose kind is KIND and whose
fields match, as JSON; exits 1 when none comes within SECONDS."""
import json
import sys
import time

path, skip, kind, seconds = sys.argv[1], int(sys.argv[2]), sys.argv[3], float(sys.argv[4])
wanted = dict(arg.split("=", 1) for arg in sys.argv[5:])
end = time.monotonic() + seconds
while time.monotonic() < end:
    try:
        with open(path) as f:
            lines = f.read().splitlines()[skip:]
    except FileNotFoundError:
        lines = []
    for line in lines:
        report = json.loads(line)
        if report.get("kind") == kind and all(str(report.get(k)) == v for k, v in wanted.items()):
            print(json.dumps(report))
            sys.exit(0)
    time.sleep(0.1)
sys.exit(1)
