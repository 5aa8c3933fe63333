#!/usr/bin/env python3
"""Stand-in for the vendor's web server, for tests: HTTPS on loopback, files from a folder.

Three listeners share one folder:
  port            certificate of the test CA for "localhost" and 127.0.0.1
  port_wronghost  certificate of the test CA for another host name
  port_untrusted  self-signed certificate for "localhost" (no trusted CA)
Each port is written to a file of that name in the state folder once it listens.

What the server does with a request is read from the file "mode" of the state folder at every
request (first word, then its argument):
  normal (or no file)  GET/POST: the file under the web folder at the path ("/" -> index.html,
                       or "OK" when there is none); 404 when missing
  redirect             302 to /moved
  status N             answers status N
  slow RATE            the body at about RATE bytes per second
  stall                reads the request and answers nothing (until the client goes)
  drop                 reads the request and closes the connection without an answer
  cut N                a body longer than N bytes (default: half the body): announced whole,
                       N bytes sent, then the connection is closed (shorter bodies as usual)
  endless [RATE]       status 200 and a body that never ends (no length; at about RATE bytes
                       per second, or as fast as it goes), until the client goes
A mode followed by "only PATH" applies to that path alone; other requests are answered normally.
Every request is logged to "requests.log" as one JSON line: method, path, header fields and
form fields (of a POST).
"""
import argparse
import json
import os
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ARGS = None
LOG_LOCK = threading.Lock()


def read_mode():
    try:
        with open(os.path.join(ARGS.state, "mode"), encoding="utf-8") as f:
            words = f.read().split()
    except OSError:
        words = []
    if not words:
        return ("normal", [])
    if "only" in words:
        at = words.index("only")
        return (words[0], words[1:at], words[at + 1] if at + 1 < len(words) else None)
    return (words[0], words[1:], None)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "OrvikStandIn/1.0"

    def log_message(self, fmt, *args):  # quiet stderr
        pass

    def _log(self, form):
        entry = {
            "method": self.command,
            "path": self.path,
            "port": self.server.server_address[1],
            "headers": {k: v for k, v in self.headers.items()},
            "form": form,
        }
        with LOG_LOCK:
            with open(os.path.join(ARGS.state, "requests.log"), "a", encoding="utf-8") as f:
                f.write(json.dumps(entry, ensure_ascii=False) + "\n")

    def _body_file(self):
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        if path == "/":
            path = "/index.html"
        full = os.path.realpath(os.path.join(ARGS.root, path.lstrip("/")))
        root = os.path.realpath(ARGS.root)
        if not full.startswith(root + os.sep) or not os.path.isfile(full):
            return None if path != "/index.html" else b"OK"
        with open(full, "rb") as f:
            return f.read()

    def _answer(self, form):
        self._log(form)
        mode, arg, only = read_mode()
        if only is not None and urllib.parse.urlsplit(self.path).path != only:
            mode, arg = "normal", []
        if mode == "drop":
            self.close_connection = True
            self.connection.shutdown(2)
            return
        if mode == "stall":
            self.close_connection = True
            try:
                self.connection.settimeout(120)
                while self.connection.recv(1):
                    pass
            except OSError:
                pass
            return
        if mode == "redirect":
            self.send_response(302)
            self.send_header("Location", "/moved")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if mode == "status":
            code = int(arg[0]) if arg else 500
            body = b"error"
            self.send_response(code)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        if mode == "endless":
            self.close_connection = True
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Connection", "close")
            self.end_headers()
            rate = int(arg[0]) if arg else 0
            chunk = max(1, rate // 20) if rate > 0 else 256 * 1024
            block = b"x" * chunk
            start = time.monotonic()
            sent = 0
            try:
                while True:
                    self.wfile.write(block)
                    sent += chunk
                    if rate > 0:
                        delay = start + sent / rate - time.monotonic()
                        if delay > 0:
                            time.sleep(delay)
            except OSError:
                pass
            return
        body = self._body_file()
        if body is None:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if mode == "cut":
            limit = max(0, int(arg[0])) if arg else len(body) // 2
            if len(body) > limit:
                self.close_connection = True
                try:
                    self.wfile.write(body[:limit])
                    self.wfile.flush()
                    self.connection.shutdown(2)
                except OSError:
                    pass
                return
        if mode == "slow":
            rate = max(1, int(arg[0]) if arg else 1024)
            chunk = max(1, rate // 20)
            start = time.monotonic()
            sent = 0
            try:
                while sent < len(body):
                    self.wfile.write(body[sent:sent + chunk])
                    sent += chunk
                    delay = start + sent / rate - time.monotonic()
                    if delay > 0:
                        time.sleep(delay)
            except OSError:
                self.close_connection = True
            return
        self.wfile.write(body)

    def do_GET(self):
        self._answer({})

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        raw = self.rfile.read(length) if length > 0 else b""
        form = {}
        try:
            for k, v in urllib.parse.parse_qsl(raw.decode("utf-8"), keep_blank_values=True,
                                               strict_parsing=False):
                form[k] = v
        except UnicodeDecodeError:
            form = {"<bytes>": raw.hex()}
        self._answer(form)


def listen(cert, key, name):
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.minimum_version = ssl.TLSVersion.TLSv1_2
    ctx.load_cert_chain(cert, key)
    server.socket = ctx.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    tmp = os.path.join(ARGS.state, name + ".tmp")
    with open(tmp, "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(tmp, os.path.join(ARGS.state, name))
    return server


def main():
    global ARGS
    p = argparse.ArgumentParser()
    p.add_argument("--root", required=True, help="folder served")
    p.add_argument("--state", required=True, help="certificates, port files, mode, log")
    ARGS = p.parse_args()
    c = lambda n: os.path.join(ARGS.state, n)
    listen(c("server.crt"), c("server.key"), "port")
    listen(c("wronghost.crt"), c("wronghost.key"), "port_wronghost")
    listen(c("untrusted.crt"), c("untrusted.key"), "port_untrusted")
    while True:
        time.sleep(3600)


if __name__ == "__main__":
    sys.exit(main())
