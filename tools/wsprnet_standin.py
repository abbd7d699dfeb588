#!/usr/bin/python3
"""A stand-in for the WSPRnet server and the public-address echo service, for tests.

Listens on 127.0.0.1 only and prints "PORT <n>" once it is ready. Every request is
appended to the request log as one JSON line (path, time, Accept, User-Agent, Cookie).

  /drupal/wsprnet/activity   an activity page of --activity-lines lines
  /olddb.php?... /olddb?...  a spot listing page of --rows table rows (or --listing FILE),
                             in the live page's row form (see listing_row; --old-rows
                             for the 12 cells of older pages)
  /                          the echo service: the body is --echo, as it stands
  /redirect                  a redirection to /
  /longline?n=N              one line of N characters
  /__set?name=value          changes a setting while running (activity-lines, rows,
                             echo, status, retry-after, listing, delay, hang, endless, slow,
                             old-rows, no-grid-every, recent, day)
A --status other than 200 answers every page request with that status, with a
"Retry-After" header when the setting retry-after is not empty.

Modes for failures, each naming the paths it applies to ("/olddb" matches both listing
forms, "/" only the echo service, "all" every page), empty for none:
  hang=PATH      the answer never comes (the connection stays open)
  endless=PATH   the body never ends (chunks of 64 KB with line breaks, without end)
  slow=PATH      the answer comes after --slow-seconds (setting slow-seconds)
The echo answer may be any text (set it through /__set, URL-encoded).
"""
import argparse
import json
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def on(settings, name):
    """Whether a switch setting is on: given, and neither empty nor "0"."""
    return str(settings.get(name, "")) not in ("", "0")


def signed(value):
    """A number as the live listing writes an SNR or a power: "+" above zero."""
    return "+%d" % value if value > 0 else str(value)


def listing_row(n, settings):
    """Row n of the listing, in the live page's form unless the setting old-rows is set.

    The live page has 14 cells (Date, Call, Frequency, SNR, Drift, Grid, dBm, W, by, loc,
    km, mi, Mode, Version), each framed by "&nbsp;", a positive SNR and power signed, and
    the version often only padding. Older pages had the first 12 cells. With no-grid-every
    k, every k-th row is a compound call without a grid (the cell only padding). With
    recent, the rows are dated in the minutes before now (UTC) rather than on the day of the
    setting day (2026-12-15 unless set).
    """
    if on(settings, "recent"):
        when = time.gmtime(time.time() - 60 * (n % 10 + 1))
        date = time.strftime("%Y-%m-%d %H:%M", when)
    else:
        date = "%s 10:%02d" % (settings.get("day") or "2026-12-15", n % 60)
    no_grid_every = int(settings.get("no-grid-every") or 0)
    compound = no_grid_every > 0 and n % no_grid_every == no_grid_every - 1
    call = "Q%dABC/P" % (n % 10) if compound else "Q%dABC" % (n % 10)
    cells = [
        date, call, "14.097%03d" % (n % 1000), signed(-(n % 30)), "0",
        "" if compound else "AB12", signed(37), "5.012", "Q%dXYZ" % (n % 7), "CD34",
        str(1000 + n), str(621 + n),
    ]
    if not on(settings, "old-rows"):
        cells += ["WSPR-2", ""]
    return '<tr id="%s">' % ("oddrow" if n % 2 else "evenrow") + "".join(
        '<td align="%s">&nbsp;%s&nbsp;</td>' % ("left" if i in (1, 8) else "right", c)
        for i, c in enumerate(cells)) + "</tr>"


def listing_page(rows, settings):
    lines = ["<!DOCTYPE html>", "<html><head>", "<title>Spot database</title>", "</head><body>"]
    lines += ['<div class="menu">&nbsp;</div>'] * (60 - len(lines))
    lines += [
        '<table style="font-family: monospace; font-size: 1em">',
        '<tr><th colspan="%d">Spots</th></tr>' % (12 if on(settings, "old-rows") else 14),
        "<tr>",
        ' <th><a href="olddb?sort=date">Date</a></th><th>Call</th>',
        "</tr>",
    ]
    lines += [listing_row(n, settings) for n in range(rows)]
    lines.append("</table>")
    lines += ["<p>&nbsp;</p>"] * max(0, 150 - len(lines))
    lines.append("</body></html>")
    return "\r\n".join(lines) + "\r\n"


def applies(setting, path):
    """Whether a failure mode naming `setting` applies to a request for `path`."""
    if not setting:
        return False
    if setting == "all":
        return True
    if setting == "/":
        return path == "/"
    return path.startswith(setting)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body, content_type="text/html", headers=()):
        data = body.encode("latin-1")
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Set-Cookie", "session=standin")
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(data)

    def endless(self):
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Connection", "close")
        self.end_headers()
        chunk = (("x" * 1023) + "\n").encode("latin-1") * 64
        try:
            while not self.server.stopping.is_set():
                self.wfile.write(chunk)
        except (BrokenPipeError, ConnectionResetError):
            pass
        return None

    def do_GET(self):
        settings = self.server.settings
        url = urllib.parse.urlsplit(self.path)
        if url.path == "/__set":
            for name, value in urllib.parse.parse_qsl(url.query, keep_blank_values=True):
                settings[name] = value
            return self.answer(200, "ok", "text/plain")

        with self.server.log_lock, open(settings["request-log"], "a") as log:
            log.write(json.dumps({
                "path": self.path,
                "time": time.time(),
                "accept": self.headers.get("Accept", ""),
                "user_agent": self.headers.get("User-Agent", ""),
                "cookie": self.headers.get("Cookie", ""),
            }) + "\n")

        time.sleep(float(settings.get("delay", 0)))
        if applies(settings.get("slow", ""), url.path):
            time.sleep(float(settings.get("slow-seconds", 5)))
        if applies(settings.get("hang", ""), url.path):
            while not self.server.stopping.wait(0.2):
                pass
            return None
        if applies(settings.get("endless", ""), url.path):
            return self.endless()
        status = int(settings.get("status", 200))
        if status != 200:
            retry_after = settings.get("retry-after", "")
            return self.answer(status, "error page",
                               headers=[("Retry-After", retry_after)] if retry_after else ())
        if url.path == "/drupal/wsprnet/activity":
            lines = int(settings["activity-lines"])
            return self.answer(200, "\r\n".join("activity %d" % i for i in range(lines)))
        if url.path in ("/olddb.php", "/olddb"):
            if settings.get("listing"):
                with open(settings["listing"], encoding="latin-1") as page:
                    return self.answer(200, page.read())
            return self.answer(200, listing_page(int(settings["rows"]), settings))
        if url.path == "/":
            return self.answer(200, settings["echo"], "text/plain")
        if url.path == "/redirect":
            self.send_response(302)
            self.send_header("Location", "/")
            self.send_header("Content-Length", "0")
            self.send_header("Connection", "close")
            self.end_headers()
            return None
        if url.path == "/longline":
            return self.answer(200, "x" * int(urllib.parse.parse_qs(url.query)["n"][0]))
        return self.answer(404, "not found")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--request-log", required=True)
    parser.add_argument("--activity-lines", type=int, default=250)
    parser.add_argument("--rows", type=int, default=3)
    parser.add_argument("--listing", default="")
    parser.add_argument("--echo", default="203.0.113.7")
    parser.add_argument("--status", type=int, default=200)
    parser.add_argument("--old-rows", action="store_true",
                        help="rows of 12 cells, as older listing pages had them")
    parser.add_argument("--no-grid-every", type=int, default=0)
    parser.add_argument("--recent", action="store_true",
                        help="rows dated in the minutes before now")
    args = parser.parse_args()

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.log_lock = threading.Lock()
    server.stopping = threading.Event()
    server.settings = {
        "request-log": args.request_log, "activity-lines": args.activity_lines,
        "rows": args.rows, "listing": args.listing, "echo": args.echo, "status": args.status,
        "old-rows": "1" if args.old_rows else "", "no-grid-every": args.no_grid_every,
        "recent": "1" if args.recent else "",
    }
    print("PORT %d" % server.server_address[1], flush=True)
    # Ends with its parent: a closed standard input stops the server.
    threading.Thread(target=lambda: (sys.stdin.read(), server.stopping.set(), server.shutdown()),
                     daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
