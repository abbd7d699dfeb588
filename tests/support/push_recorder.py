"""A recording HTTP server for push tests: every request it receives is appended to the
records file as one JSON line (method, path, headers with lower-case names, body as text),
then answered as told: a status and text, a redirect, or never (the connection is held open
until the server ends). With --tls it speaks HTTPS with the given certificate. Prints
"PORT <n>" once listening on 127.0.0.1; ends when its standard input closes."""
import argparse
import http.server
import json
import socketserver
import ssl
import sys
import threading

parser = argparse.ArgumentParser()
parser.add_argument("--records", required=True)
parser.add_argument("--status", type=int, default=200)
parser.add_argument("--answer", default='{"id":"recorded"}')
parser.add_argument("--redirect")
parser.add_argument("--hang", action="store_true")
parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
options = parser.parse_args()
lock = threading.Lock()
stop = threading.Event()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        record = {
            "method": self.command,
            "path": self.path,
            "headers": {k.lower(): v for k, v in self.headers.items()},
            "body": body.decode("utf-8", "replace"),
        }
        with lock, open(options.records, "a", encoding="utf-8") as out:
            out.write(json.dumps(record) + "\n")
        if options.hang:
            stop.wait()
            return
        if options.redirect:
            self.send_response(302)
            self.send_header("Location", options.redirect)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        answer = options.answer.encode()
        self.send_response(options.status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(answer)))
        self.end_headers()
        self.wfile.write(answer)

    do_POST = handle_any
    do_GET = handle_any
    do_PUT = handle_any


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


server = Server(("127.0.0.1", 0), Handler)
if options.tls:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(options.tls[0], options.tls[1])
    server.socket = context.wrap_socket(server.socket, server_side=True)
threading.Thread(target=server.serve_forever, daemon=True).start()
print("PORT %d" % server.server_address[1], flush=True)
sys.stdin.read()
stop.set()
server.shutdown()
