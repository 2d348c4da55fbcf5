#!/usr/bin/python3
"""Stand-in of the card validation service for tests and the demo.

Answers GET <path>?type=XML&langue=1&carte=<number>&ReturnType=STPLUS with the
file <replies>/<number>.xml, but only for a request that came through the
HTTP proxy (it carries a Via header) and whose path and query are exactly
the card query. Every request is logged as one line to standard output:
"ok <number>" or "rejected <reason>". Prints "ready <port>" once it listens.
"""

import argparse
import os
import sys
from http.server import BaseHTTPRequestHandler, HTTPServer
from urllib.parse import urlsplit

QUERY_PATH = "/covercard/servlet/ch.ofac.ca.covercard.CaValidationHorizontale"


def expected_number(target):
    """The card number of a well-formed query, or None."""
    parts = urlsplit(target)
    if parts.path != QUERY_PATH:
        return None
    keys = parts.query.split("&")
    if len(keys) != 4 or keys[0] != "type=XML" or keys[1] != "langue=1" \
            or keys[3] != "ReturnType=STPLUS" or not keys[2].startswith("carte="):
        return None
    number = keys[2][len("carte="):]
    return number if number.isascii() and number.isdigit() else None


class Handler(BaseHTTPRequestHandler):
    replies = "."

    def do_GET(self):
        if not self.headers.get("Via"):
            return self.reject(403, "no Via header: not through the proxy")
        number = expected_number(self.path)
        if number is None:
            return self.reject(400, "unexpected request " + self.path)
        reply = os.path.join(self.replies, number + ".xml")
        if not os.path.isfile(reply):
            return self.reject(404, "no reply for " + number)
        with open(reply, "rb") as f:
            body = f.read()
        self.log("ok " + number)
        self.answer(200, body)

    def reject(self, status, reason):
        self.log("rejected " + reason)
        self.answer(status, reason.encode())

    def answer(self, status, body):
        self.send_response(status)
        self.send_header("Content-Type", "text/xml")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log(self, line):
        print(line, flush=True)

    def log_message(self, format, *args):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--replies", required=True, help="folder of <number>.xml files")
    args = parser.parse_args()
    Handler.replies = args.replies
    server = HTTPServer(("127.0.0.1", args.port), Handler)
    print("ready", server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
