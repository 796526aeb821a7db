#!/usr/bin/python3
"""A loopback HTTPS server for the speech-model installer's tests.

usage: https_server.py CERT KEY FOLDER
Prints the port it listens on, then serves files of FOLDER:
  /FILE           with Content-Length
  /nolength/FILE  without one (the body ends when the connection closes)
  /cut/FILE       announcing the whole length but sending only half
  /stall/FILE     announcing the whole length, sending 4 KiB, then nothing for 30 s
anything else answers 404. Runs until stdin closes.
"""
import http.server
import os
import ssl
import sys
import threading
import time

cert, key, folder = sys.argv[1:4]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def do_GET(self):
        mode, _, name = self.path.lstrip("/").rpartition("/")
        path = os.path.join(folder, os.path.basename(name))
        if mode not in ("", "nolength", "cut", "stall") or not os.path.isfile(path):
            self.send_error(404)
            return
        with open(path, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/x-bzip2")
        if mode != "nolength":
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if mode == "stall":
            self.wfile.write(body[:4096])
            self.wfile.flush()
            time.sleep(30)
            return
        self.wfile.write(body[: len(body) // 2] if mode == "cut" else body)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
threading.Thread(target=server.serve_forever, daemon=True).start()
print(server.server_address[1], flush=True)
sys.stdin.read()
