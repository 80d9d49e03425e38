#!/usr/bin/python3
"""Runs the installed Orca with its debug log written line by line.

  orca_logged.py LOG [orca options...]

Orca writes its --debug-file through an ordinary buffered file, so the last
utterances can sit in the buffer until more is logged; a test that waits for
what was said needs each line as it is written. Nothing else is changed.
"""
import builtins
import runpy
import sys

log = sys.argv[1]
_open = builtins.open


def _line_buffered(file, mode="r", *args, **kwargs):
    if file == log and "w" in mode:
        return _open(file, mode, buffering=1)
    return _open(file, mode, *args, **kwargs)


builtins.open = _line_buffered
sys.argv = ["orca", *sys.argv[2:], "--debug-file", log]
runpy.run_path("/usr/bin/orca", run_name="__main__")
