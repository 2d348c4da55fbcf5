#!/usr/bin/python3
"""Stand-in of the card validation service for tests and the demo.

Answers GET <path>?type=XML&langue=1&carte=<number>&ReturnType=STPLUS with the
file <replies>/<number>.xml, but only for a request that came through the
HTTP proxy (it carries a Via header) and whose path and query are exactly
the card query. Every request is logged as one line to standard output:
"ok <number>" or "rejected <reason>". Prints "ready <port>" once it listens.

Replies too large to store are streamed from <replies>/<number>.stream: its
first line is "length <n>" or "endless", the rest is the start of the body.
A body of n bytes is the start padded with blanks; an endless body is the
start and then blanks, chunked, with no last chunk.
"""

import argparse
import os
import sys
from http.server import BaseHTTPRequestHandler, HTTPServer
from urllib.parse import urlsplit

QUERY_PATH = "/covercard/servlet/ch.ofac.ca.covercard.CaValidationHorizontale"
BLOCK = b" " * 65536
# An endless body goes quiet after this much, so that a client that reads
# without a limit cannot take the machine's memory; it still never ends.
ENDLESS_CAP = 256 * 1024 * 1024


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
        stream = os.path.join(self.replies, number + ".stream")
        if os.path.isfile(reply):
            with open(reply, "rb") as f:
                body = f.read()
            self.log("ok " + number)
            self.answer(200, body)
        elif os.path.isfile(stream):
            with open(stream, "rb") as f:
                size = f.readline().split()
                start = f.read()
            self.log("ok " + number)
            try:
                if size[0] == b"endless":
                    self.stream_endless(start)
                else:
                    self.stream(start, int(size[1]))
            except (BrokenPipeError, ConnectionResetError):
                pass  # the client stopped reading: what an endless reply waits for
        else:
            self.reject(404, "no reply for " + number)

    def reject(self, status, reason):
        self.log("rejected " + reason)
        self.answer(status, reason.encode())

    def answer(self, status, body):
        self.send_response(status)
        self.send_header("Content-Type", "text/xml")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def stream(self, start, length):
        self.send_response(200)
        self.send_header("Content-Type", "text/xml")
        self.send_header("Content-Length", str(length))
        self.end_headers()
        self.wfile.write(start[:length])
        left = length - min(len(start), length)
        while left > 0:
            self.wfile.write(BLOCK[:left])
            left -= min(len(BLOCK), left)

    def stream_endless(self, start):
        # Chunked transfer coding needs an HTTP/1.1 response.
        self.protocol_version = "HTTP/1.1"
        self.send_response(200)
        self.send_header("Content-Type", "text/xml")
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        for chunk in [start] + [BLOCK] * (ENDLESS_CAP // len(BLOCK)):
            if chunk:
                self.wfile.write(b"%x\r\n%s\r\n" % (len(chunk), chunk))
        # Quiet from here on, with no last chunk, until the client goes away.
        while self.connection.recv(65536):
            pass
        self.close_connection = True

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
