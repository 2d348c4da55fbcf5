#!/usr/bin/python3
"""Stand-in of the card validation service for tests and the demo.

Answers GET <path>?type=XML&langue=1&carte=<number>&ReturnType=STPLUS with the
file <replies>/<number>.xml, but only for a request that came through the
HTTP proxy (it carries a Via header) and whose path and query are exactly
the card query. Every request is logged as one line to standard output:
"ok <number>" or "rejected <reason>". Prints "ready <port>" once it listens.

Other replies are played from <replies>/<number>.stream: its first line says
how, the rest is the start of the body (or the whole body of "status"):
  length N [chunk C] [gzip]  a body of N bytes, the start padded with blanks;
                             gzip: sent compressed (Content-Encoding), N is
                             the size before compression; chunk: chunked
                             transfer coding in chunks of C bytes, last chunk
                             included
  endless [chunk C] [gzip]   the start and then blanks, chunked, no last chunk
  status CODE REASON         that status line (REASON as written, any bytes),
                             the body as it is; a 3xx names a Location
  silent                     sends nothing at all
  trickle MS                 headers promising far more, then one blank every
                             MS milliseconds
  short N                    headers promising N bytes, the start, then nothing
A client that goes away before the reply is complete is logged as
"gone <number>".
"""

import argparse
import os
import sys
import time
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlsplit

QUERY_PATH = "/covercard/servlet/ch.ofac.ca.covercard.CaValidationHorizontale"
BLOCK = b" " * 65536
# An endless body goes quiet after this much, so that a client that reads
# without a limit cannot take the machine's memory; it still never ends.
ENDLESS_CAP = 256 * 1024 * 1024


def padded(start, length):
    """The body: the start, then blanks up to length bytes."""
    if start and length:
        yield start[:length]
    left = length - min(len(start), length)
    while left > 0:
        yield BLOCK[:left]
        left -= min(len(BLOCK), left)


def gzipped(pieces):
    compressor = zlib.compressobj(9, zlib.DEFLATED, 31)
    for piece in pieces:
        out = compressor.compress(piece)
        if out:
            yield out
    yield compressor.flush()


def sliced(pieces, size):
    """The same bytes in pieces of exactly size bytes, the last one shorter."""
    pending = bytearray()
    for piece in pieces:
        pending += piece
        cut = len(pending) - len(pending) % size
        for at in range(0, cut, size):
            yield bytes(pending[at:at + size])
        del pending[:cut]
    if pending:
        yield bytes(pending)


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
                how = f.readline().rstrip(b"\n")
                start = f.read()
            self.log("ok " + number)
            try:
                self.play(how, start)
            except (BrokenPipeError, ConnectionResetError):
                self.log("gone " + number)
            self.close_connection = True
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

    def play(self, how, start):
        words = how.split(b" ")
        mode = words[0]
        if mode == b"status":
            code = int(words[1])
            headers = [b"Content-Length: %d" % len(start)]
            if 300 <= code < 400:
                headers.append(b"Location: /elsewhere")
            self.head(b"HTTP/1.0 " + how.split(b" ", 1)[1], headers)
            self.wfile.write(start)
        elif mode == b"silent":
            self.wait_until_gone()
        elif mode == b"trickle":
            self.head(b"HTTP/1.0 200 OK", [b"Content-Length: 1000000"])
            while True:
                self.wfile.write(b" ")
                time.sleep(int(words[1]) / 1000)
        elif mode == b"short":
            self.head(b"HTTP/1.0 200 OK", [b"Content-Length: " + words[1]])
            self.wfile.write(start)
            self.wait_until_gone()
        else:
            self.stream(mode == b"endless", int(words[1]) if mode == b"length" else ENDLESS_CAP,
                        start, words[2:] if mode == b"length" else words[1:])

    def stream(self, endless, length, start, options):
        chunk = int(options[options.index(b"chunk") + 1]) if b"chunk" in options else None
        pieces = padded(start, length)
        headers = [b"Content-Type: text/xml"]
        if b"gzip" in options:
            headers.append(b"Content-Encoding: gzip")
            pieces = gzipped(pieces)
        if chunk:
            pieces = sliced(pieces, chunk)
        if endless or chunk:
            # Chunked transfer coding needs an HTTP/1.1 response.
            self.head(b"HTTP/1.1 200 OK", headers + [b"Transfer-Encoding: chunked"])
            for piece in pieces:
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            if endless:
                # Quiet from here on, with no last chunk, until the client goes away.
                self.wait_until_gone()
            self.wfile.write(b"0\r\n\r\n")
        else:
            body = b"".join(pieces) if b"gzip" in options else None
            self.head(b"HTTP/1.0 200 OK", headers + [b"Content-Length: %d" % (len(body) if body else length)])
            for piece in [body] if body else pieces:
                self.wfile.write(piece)

    def head(self, status_line, headers):
        self.wfile.write(status_line + b"\r\n" + b"".join(h + b"\r\n" for h in headers) + b"\r\n")

    def wait_until_gone(self):
        while self.connection.recv(65536):
            pass
        raise BrokenPipeError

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
    # A thread per request: a silent reply must not hold up the next one.
    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    print("ready", server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
