"""Loopback HTTPS server for the updater's tests.

Serves files from a folder over TLS with a test certificate. Extra routes:
a path through /short/ announces 1000 bytes more than it sends; one through /to-http/ redirects
to a plain-http address; one through /slow/ sends half the file, then nothing for 30 s. Prints "listening PORT" once ready.
"""
import http.server
import os
import ssl
import sys
import time

root, cert, key = sys.argv[1], sys.argv[2], sys.argv[3]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def log_message(self, *args):
        pass

    def do_GET(self):
        path = self.path.split('?')[0]
        if '/to-http/' in path:
            self.send_response(302)
            self.send_header('Location', 'http://127.0.0.1:9/' + os.path.basename(path))
            self.send_header('Content-Length', '0')
            self.end_headers()
            return
        short = '/short/' in path
        slow = '/slow/' in path
        file = os.path.join(root, os.path.basename(path))
        if not os.path.isfile(file):
            self.send_response(404)
            self.send_header('Content-Length', '0')
            self.end_headers()
            return
        with open(file, 'rb') as f:
            body = f.read()
        self.send_response(200)
        self.send_header('Content-Length', str(len(body) + (1000 if short else 0)))
        self.end_headers()
        if slow:
            self.wfile.write(body[:len(body) // 2])
            self.wfile.flush()
            time.sleep(30)
            return
        self.wfile.write(body)
        if short:
            self.close_connection = True


server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
server.daemon_threads = True
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print('listening', server.server_address[1], flush=True)
server.serve_forever()
