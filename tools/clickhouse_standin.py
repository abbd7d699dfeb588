#!/usr/bin/python3
"""A hostile stand-in for a ClickHouse server's HTTP interface, for tests.

Listens on 127.0.0.1 only and prints "PORT <n>" once it is ready. Every query (GET ?query=
or POST) is appended to the query log, one JSON line each ({"query": ..., "time": ...}).
The answers come from --answers, a JSON object mapping a piece of query text to a file:
the first piece the query contains picks the file whose bytes are the answer (status 200).
A query that no piece matches gets an empty answer. "*" matches every query.
It ends when its standard input closes.
"""
import argparse
import json
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, query):
        server = self.server
        with server.log_lock, open(server.query_log, "a") as log:
            log.write(json.dumps({"query": query, "time": time.time()}) + "\n")
        body = b""
        for piece, path in server.answers:
            if piece == "*" or piece in query:
                with open(path, "rb") as answer:
                    body = answer.read()
                break
        self.send_response(200)
        self.send_header("Content-Type", "text/tab-separated-values; charset=UTF-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query).get("query", [""])[0]
        self.reply(query)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", 0) or 0)
        data = self.rfile.read(length).decode("utf-8", "replace") if length else ""
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query).get("query", [""])[0]
        self.reply(query or data)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--answers", required=True)
    parser.add_argument("--query-log", required=True)
    options = parser.parse_args()
    with open(options.answers) as file:
        answers = list(json.load(file).items())
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.answers = answers
    server.query_log = options.query_log
    server.log_lock = threading.Lock()
    print("PORT %d" % server.server_address[1], flush=True)
    # The test closes our standard input when it is done with us.
    threading.Thread(target=lambda: (sys.stdin.read(), server.shutdown()), daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
