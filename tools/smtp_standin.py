#!/usr/bin/python3
"""An SMTP server for tests, on 127.0.0.1 only, built on aiosmtpd.

  --mode starttls   offers STARTTLS and requires it before AUTH
  --mode implicit   TLS from the first byte
  --mode plain      no TLS at all (AUTH allowed in the clear)
  --mode notls      no TLS offered, AUTH only after TLS (so a client that insists on TLS fails)

Accepts AUTH LOGIN/PLAIN for --user/--password only. Every accepted message is written to
--outdir as <n>.eml with the envelope in <n>.json. Prints "PORT <n>" when ready; stops
when its standard input closes.
"""
import argparse
import asyncio
import json
import os
import ssl
import sys
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Store:
    def __init__(self, outdir):
        self.outdir = outdir
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.outdir, str(self.count))
        with open(base + ".eml", "wb") as message:
            message.write(envelope.original_content or envelope.content)
        with open(base + ".json", "w") as meta:
            json.dump({"from": envelope.mail_from, "to": envelope.rcpt_tos,
                       "ehlo": session.host_name,
                       "tls": server.transport.get_extra_info("ssl_object") is not None}, meta)
        return "250 OK"


def authenticator(user, password):
    def check(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login.decode() == user and auth_data.password.decode() == password)
        return AuthResult(success=ok, handled=False)
    return check


class FreePortController(Controller):
    def _trigger_server(self):
        # Implicit TLS: the readiness probe must speak TLS as a client would.
        if self.ssl_context is None:
            return super()._trigger_server()
        import socket
        client = ssl.create_default_context()
        client.check_hostname = False
        client.verify_mode = ssl.CERT_NONE
        with socket.create_connection((self.hostname, self.port), 1.0) as raw:
            with client.wrap_socket(raw) as secured:
                secured.recv(1024)
        return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mode", default="starttls",
                        choices=["starttls", "implicit", "plain", "notls"])
    parser.add_argument("--cert", default="")
    parser.add_argument("--key", default="")
    parser.add_argument("--user", default="alerts")
    parser.add_argument("--password", default="s3cret")
    parser.add_argument("--outdir", required=True)
    parser.add_argument("--port", type=int, default=0, help="0: any free port")
    args = parser.parse_args()

    context = None
    if args.mode in ("starttls", "implicit"):
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)

    import socket
    probe = socket.socket()
    probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        probe.bind(("127.0.0.1", args.port))
    except OSError as error:
        print("BIND FAILED %s" % error, flush=True)
        return
    port = probe.getsockname()[1]
    probe.close()

    kwargs = dict(
        hostname="127.0.0.1", port=port, authenticator=authenticator(args.user, args.password),
        auth_require_tls=args.mode in ("starttls", "notls"),
        auth_exclude_mechanism=["CRAM-MD5"])
    if args.mode == "starttls":
        kwargs.update(tls_context=context, require_starttls=True)
    elif args.mode == "implicit":
        kwargs.update(ssl_context=context, auth_require_tls=False)
    controller = FreePortController(Store(args.outdir), **kwargs)
    controller.start()
    print("PORT %d" % port, flush=True)
    sys.stdin.read()
    controller.stop()


if __name__ == "__main__":
    main()
