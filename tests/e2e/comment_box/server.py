#!/usr/bin/env python3
"""Serves the comment box page and its components on 127.0.0.1, records what the
page reports (one JSON object a line) and tells the page which field to focus.

usage: server.py NODE_MODULES_DIR STATE_DIR
STATE_DIR/port is written once listening; STATE_DIR/focus holds "<field> <serial>"
(the test writes it); reports go to STATE_DIR/reports."""
import http.server
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
MODULES, STATE = sys.argv[1], sys.argv[2]
TYPES = {".js": "text/javascript", ".html": "text/html; charset=utf-8"}


class Handler(http.server.BaseHTTPRequestHandler):
    def _send(self, status, body, kind="text/plain"):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        path = self.path.split("?")[0]
        if path == "/":
            with open(os.path.join(HERE, "index.html"), "rb") as f:
                return self._send(200, f.read(), TYPES[".html"])
        if path == "/focus":
            try:
                with open(os.path.join(STATE, "focus"), "rb") as f:
                    return self._send(200, f.read().strip())
            except FileNotFoundError:
                return self._send(200, b"none 0")
        if path.startswith("/vendor/@github/") and ".." not in path:
            file = os.path.join(MODULES, path[len("/vendor/"):])
            if os.path.isfile(file):
                with open(file, "rb") as f:
                    return self._send(200, f.read(), TYPES.get(os.path.splitext(file)[1], "application/octet-stream"))
        self._send(404, b"not here")

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        if self.path == "/report":
            line = json.dumps(json.loads(body))
            with open(os.path.join(STATE, "reports"), "a") as f:
                f.write(line + "\n")
            return self._send(204, b"")
        self._send(404, b"not here")

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(os.path.join(STATE, "port.tmp"), "w") as f:
    f.write(str(server.server_address[1]))
os.rename(os.path.join(STATE, "port.tmp"), os.path.join(STATE, "port"))
server.serve_forever()
