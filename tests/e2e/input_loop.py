"""The line protocol the tests' input helpers (wl_input.py, gnome_input.py) speak
with a test script: "ready" once up, then one command a line, each answered "ok"
once handled or "error: WHY" when not, so the script can say what failed."""
import sys


def serve(handle):
    """Reads commands from standard input; handle(command, args) carries one out."""
    print("ready", flush=True)
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        try:
            handle(words[0], words[1:])
            print("ok", flush=True)
        except Exception as error:
            print(f"error: {error}".replace("\n", " "), flush=True)
