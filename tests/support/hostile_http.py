#!/usr/bin/python3
"""An HTTP server that answers every request as it is told to, however badly, for tests.

Listens on 127.0.0.1 only and prints "PORT <n>" once it is ready. Every request (GET or
POST) is appended to the request log as one JSON line: "method", "target" (path and query,
as sent), "authorization", "headers" (every header line as [name, value], in the order
sent), "body" (its bytes as Latin-1 text) and "time"; once a whole answer has gone out, a
line with "sent" (the bytes of its body) follows.

Settings, from the command line (--name value) or while running through
/__set?name=value:
  status   the answer's status (default 200)
  text     the body, as it stands (default empty)
  file     a file whose bytes are the body (wins over text)
  hold     seconds to wait before answering (the answer of a slow server)
  when:S   the body of the requests whose decoded target holds S (wins over file and text;
           the first such setting made wins)
"""
import argparse
import json
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

settings = {"status": "200", "text": "", "file": "", "hold": "0"}
answers = {}
lock = threading.Lock()
log_path = ""


def record(entry):
    with lock:
        with open(log_path, "a", encoding="utf-8") as log:
            log.write(json.dumps(entry) + "\n")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def handle_any(self, method):
        url = urllib.parse.urlsplit(self.path)
        length = int(self.headers.get("Content-Length", "0") or "0")
        body = self.rfile.read(length) if length else b""
        if url.path == "/__set":
            with lock:
                for name, value in urllib.parse.parse_qsl(url.query, keep_blank_values=True):
                    if name.startswith("when:"):
                        answers[name[5:]] = value
                    else:
                        settings[name] = value
            return self.reply(200, b"set\n", False)
        record({"method": method, "target": self.path,
                "authorization": self.headers.get("Authorization", ""),
                "headers": [[name, value] for name, value in self.headers.items()],
                "body": body.decode("latin-1"), "time": time.time()})
        with lock:
            current = dict(settings)
            chosen = dict(answers)
        time.sleep(float(current["hold"]))
        target = urllib.parse.unquote_plus(self.path)
        matches = [body for key, body in chosen.items() if key in target]
        if matches:
            body = matches[0].encode("utf-8")
        elif current["file"]:
            with open(current["file"], "rb") as source:
                body = source.read()
        else:
            body = current["text"].encode("utf-8")
        self.reply(int(current["status"]), body, True)

    def reply(self, status, body, logged):
        try:
            self.send_response(status)
            self.send_header("Content-Type", "text/tab-separated-values; charset=UTF-8")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            view = memoryview(body)
            for start in range(0, len(body), 1 << 16):
                self.wfile.write(view[start:start + (1 << 16)])
            self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            return
        if logged:
            record({"sent": len(body), "time": time.time()})

    def do_GET(self):
        self.handle_any("GET")

    def do_POST(self):
        self.handle_any("POST")


def main():
    global log_path
    parser = argparse.ArgumentParser()
    parser.add_argument("--request-log", required=True)
    for name in settings:
        parser.add_argument("--" + name, default=settings[name])
    arguments = parser.parse_args()
    log_path = arguments.request_log
    for name in settings:
        settings[name] = getattr(arguments, name)
    open(log_path, "w").close()
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print("PORT %d" % server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    # Ends when the test closes its end of standard input.
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
