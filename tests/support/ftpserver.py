#!/usr/bin/python3
"""FTP server for the tests: one read-only user on 127.0.0.1.

Prints "PORT <n>" first, then "CMD <command line>" for every command it
receives (the PASS argument masked). Ends when its standard input closes, so
it never outlives the test that started it.

Modes (any number, combinable) make it behave like servers that are quirky or
hostile:
  multiline-greeting          greet with a multi-line 220 reply
  refuse-greeting             greet with 421 and close the connection
  multiline-226               end LIST and RETR with a multi-line 226 reply
  pasv-no-dot                 PASV reply without the final full stop
  pasv-address:<ip>           PASV reply names <ip>; the data port still
                              listens on 127.0.0.1 only
  answer:<verb>=<how>         answer that command as no good server does:
                              none (never), 150 (150, then nothing, no data),
                              long (one 70 KiB line), endless (a multi-line
                              reply that never ends), a code (that code,
                              e.g. 450, 426 or 221, and nothing else),
                              repeat-150:<ms> (150 again and again, every
                              <ms>, nothing else), trickle:<ms> (a multi-line
                              reply, one line every <ms>, never ended)
  repeat-120=<ms>             greet with 120 again and again, every <ms>,
                              never with 220
  ignore-abor                 never answer ABOR; every RETR sends the first
                              half of its file and then stalls, the data
                              connection open
  silent-quit                 never answer QUIT
  delay-replies=<ms>          send every reply line that much later
  drop-during-retr:<path>     after half of that file, close the control and
                              the data connection
  short:<path>=<n>            RETR sends only the first <n> bytes, then 226
  listing:<dir>=<file>        LIST <dir> answers with the bytes of <file>
  file:<path>=<file>          RETR <path> serves local <file> (for names of a
                              canned listing that cannot exist on disk)
  throttle=<bytes/s>          slow down transfers
  split-retr:<path>=<n>       RETR sends the first <n> bytes, pauses, then
                              the rest (so the rest comes in a later portion)
  fail-after-retr:<path>      RETR sends the whole file, then answers 451
  listing-tree:<dir>=<file>   LIST <dir> and every directory below it answer
                              with the bytes of <file>
  endless-listing:<dir>=<file>
                              LIST <dir> answers with the lines of <file>
                              again and again, without end; "{n}" in them
                              becomes the number of the round
  endless-retr:<path>         RETR sends the file, then zero bytes without end
  stall-retr:<path>=<n>       RETR sends the first <n> bytes, then nothing,
                              the transfer held open
Remote paths compare after normalisation, relative to the current directory.
"""

import argparse
import collections
import logging
import os
import posixpath
import re
import sys
import threading
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FileProducer, FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def remote_key(path):
    """Normalises a remote path given on the command line (from the root)."""
    return posixpath.normpath("/" + path.lstrip("/"))


def split_pair(value, option):
    key, sep, target = value.rpartition("=")
    if not sep or not key:
        sys.exit("ftpserver: %s needs <remote>=<value>" % option)
    return remote_key(key), target


class Modes:
    def __init__(self, args):
        self.multiline_greeting = False
        self.refuse_greeting = False
        self.multiline_226 = False
        self.pasv_no_dot = False
        self.pasv_address = None
        self.answers = {}
        self.reply_delay = 0
        self.drop = set()
        self.short = {}
        self.listings = {}
        self.files = {}
        self.throttle = 0
        self.split = {}
        self.fail_after = set()
        self.listing_trees = {}
        self.repeat_120 = 0
        self.ignore_abor = False
        self.silent_quit = False
        self.endless_listings = {}
        self.endless_retr = set()
        self.stall = {}
        for mode in args:
            name, _, value = mode.partition(":")
            if mode == "multiline-greeting":
                self.multiline_greeting = True
            elif mode == "refuse-greeting":
                self.refuse_greeting = True
            elif mode == "multiline-226":
                self.multiline_226 = True
            elif mode == "pasv-no-dot":
                self.pasv_no_dot = True
            elif name == "pasv-address" and value:
                self.pasv_address = value
            elif name == "answer" and re.fullmatch(
                    r"none|150|long|endless|\d{3}|(repeat-150|trickle):\d+", value.partition("=")[2]):
                verb, _, how = value.partition("=")
                self.answers[verb.upper()] = how
            elif mode.startswith("repeat-120="):
                self.repeat_120 = int(mode[len("repeat-120="):]) / 1000
            elif mode == "ignore-abor":
                self.ignore_abor = True
            elif mode == "silent-quit":
                self.silent_quit = True
            elif mode.startswith("delay-replies="):
                self.reply_delay = int(mode[len("delay-replies="):]) / 1000
            elif name == "drop-during-retr" and value:
                self.drop.add(remote_key(value))
            elif name == "short":
                path, size = split_pair(value, name)
                self.short[path] = int(size)
            elif name == "listing":
                path, local = split_pair(value, name)
                with open(local, "rb") as f:
                    self.listings[path] = f.read()
            elif name == "file":
                path, local = split_pair(value, name)
                self.files[path] = local
            elif name == "split-retr":
                path, size = split_pair(value, name)
                self.split[path] = int(size)
            elif name == "fail-after-retr" and value:
                self.fail_after.add(remote_key(value))
            elif name == "listing-tree":
                path, local = split_pair(value, name)
                with open(local, "rb") as f:
                    self.listing_trees[path] = f.read()
            elif name == "endless-listing":
                path, local = split_pair(value, name)
                with open(local, "rb") as f:
                    self.endless_listings[path] = f.read()
            elif name == "endless-retr" and value:
                self.endless_retr.add(remote_key(value))
            elif name == "stall-retr":
                path, size = split_pair(value, name)
                self.stall[path] = int(size)
            elif mode.startswith("throttle="):
                self.throttle = int(mode[len("throttle="):])
            else:
                sys.exit("ftpserver: unknown mode %r" % mode)


class LimitedFile:
    """A file that ends early: served as if it were only `limit` bytes long.

    With `on_limit` set, reaching the limit calls it instead of ending the
    transfer normally. It has no fileno(), so pyftpdlib cannot sendfile()
    past the limit. With `split` set, it pauses once after that many bytes."""

    def __init__(self, path, limit, on_limit=None, split=None):
        self._file = open(path, "rb")
        self._left = limit
        self._on_limit = on_limit
        self._split = split
        self.name = path

    @property
    def closed(self):
        return self._file.closed

    def read(self, size):
        if self._left <= 0:
            if self._on_limit is not None:
                self._on_limit()
            return b""
        if self._split is not None:
            if self._file.tell() < self._split:
                size = min(size, self._split - self._file.tell())
            else:
                self._split = None
                time.sleep(0.3)
        data = self._file.read(min(size, self._left))
        self._left -= len(data)
        return data

    def close(self):
        self._file.close()


class EndlessFile(LimitedFile):
    """A file that never ends: after its bytes, zero bytes."""

    def __init__(self, path):
        super().__init__(path, os.path.getsize(path))

    def read(self, size):
        return super().read(size) or b"\0" * size


class StallingFile(LimitedFile):
    """Its first `limit` bytes, then `stall` is called and nothing more
    comes, while the transfer stays open."""

    def __init__(self, path, limit, stall):
        super().__init__(path, limit)
        self._stall = stall

    def read(self, size):
        data = super().read(size)
        if self._left <= 0 and self._stall is not None:
            self._stall()
            self._stall = None
        return data


class EndlessListing:
    """A producer of the same listing lines, round after round."""

    def __init__(self, lines):
        self._lines = lines
        self._round = 0

    def more(self):
        rounds = range(self._round, self._round + 1000)
        self._round += 1000
        return b"".join(self._lines.replace(b"{n}", b"%d" % n) for n in rounds)


class EndlessReply:
    """Lines of a multi-line reply, without the last one."""

    def more(self):
        return b" feature\r\n" * 1000


def stalling(base):
    """A data channel that stays open once a RETR has sent its data."""
    class Stalling(base):
        def close_when_done(self):
            if self.cmd != "RETR":
                super().close_when_done()
    return Stalling


def emit(line):
    print(line, flush=True)


class TestHandler(FTPHandler):
    modes = None

    def handle(self):
        if self.modes.repeat_120:
            self.on_connect()
            self._repeat("120 Service ready in a while.\r\n", self.modes.repeat_120)
            return
        if self.modes.refuse_greeting:
            self.respond("421 Too many connections, try again later.")
            self.close_when_done()
            return
        if not self.modes.multiline_greeting:
            return super().handle()
        self.on_connect()
        for i in range(1, 7):
            self.push("220-Welcome, line %d of the greeting.\r\n" % i)
        self.respond("220 Ready.")

    def push(self, s):
        if not self.modes.reply_delay:
            return super().push(s)
        # Sent in order from a queue: timers due at the same moment may fire
        # in any order.
        self._delayed = getattr(self, "_delayed", collections.deque())
        self._delayed.append(s)

        def send():
            line = self._delayed.popleft()
            if not self._closed:
                FTPHandler.push(self, line)
        self.ioloop.call_later(self.modes.reply_delay, send)

    def _repeat(self, text, seconds):
        """Pushes text now and then every `seconds`, while connected."""
        def again():
            if not self._closed:
                self.push(text)
                self.ioloop.call_later(seconds, again)
        again()

    def _answer_oddly(self, cmd):
        how = self.modes.answers.get(cmd)
        if cmd == "ABOR" and how is None and self.modes.ignore_abor:
            how = "none"
        if cmd == "QUIT" and how is None and self.modes.silent_quit:
            how = "none"
        kind, _, ms = (how or "").partition(":")
        if how == "150":
            self.respond("150 Opening data connection.")
        elif how == "long":
            self.respond("500 " + "x" * 70 * 1024)
        elif how == "endless":
            self.respond("211-Features:")
            self.push_with_producer(EndlessReply())
        elif how is not None and how.isdigit():
            self.respond(how + " Answered so by the test server.")
        elif kind == "repeat-150":
            self._repeat("150 Opening data connection.\r\n", int(ms) / 1000)
        elif kind == "trickle":
            self.push("211-Status follows:\r\n")
            self.ioloop.call_later(int(ms) / 1000, self._repeat, " more status\r\n", int(ms) / 1000)
        return how is not None

    def respond(self, resp, logfun=logging.debug):
        if resp.startswith("227 "):
            if self.modes.pasv_address:
                resp = re.sub(r"\(\d+,\d+,\d+,\d+,",
                              "(%s," % self.modes.pasv_address.replace(".", ","),
                              resp)
            if self.modes.pasv_no_dot:
                resp = resp.rstrip(".")
        elif resp.startswith("226 ") and getattr(self, "_fail_transfer", False):
            self._fail_transfer = False
            time.sleep(0.3)  # the client has read the data by then
            resp = "451 Local error after the data."
        elif resp.startswith("226 ") and self.modes.multiline_226:
            self.push("226-Statistics follow.\r\n")
        super().respond(resp, logfun)

    def collect_incoming_data(self, data):
        # Command lines up to 8 KiB (pyftpdlib's own limit is 2 KiB), so that
        # remote paths of 4 KiB arrive.
        self._in_buffer.append(data)
        self._in_buffer_len += len(data)
        if self._in_buffer_len > 8192:
            self.respond_w_warning("500 Command too long.")
            self._in_buffer = []
            self._in_buffer_len = 0

    def pre_process_command(self, line, cmd, arg):
        emit("CMD PASS ****" if cmd == "PASS" else "CMD " + line)
        if self._answer_oddly(cmd):
            return
        if self.authenticated and cmd == "LIST" and self._canned_list(arg):
            return
        if self.authenticated and cmd == "RETR" and arg and self._special_retr(arg):
            return
        super().pre_process_command(line, cmd, arg)

    def _canned_list(self, arg):
        if arg.lower() in ("-a", "-l", "-al", "-la"):
            arg = ""
        path = self.fs.ftpnorm(arg or self.fs.cwd)
        if path in self.modes.endless_listings:
            self.push_dtp_data(EndlessListing(self.modes.endless_listings[path]), isproducer=True, cmd="LIST")
            return True
        data = self.modes.listings.get(path)
        for top, tree in self.modes.listing_trees.items():
            if data is None and (path == top or path.startswith(top + "/")):
                data = tree
        if data is None:
            return False
        self.push_dtp_data(data, cmd="LIST")
        return True

    def _special_retr(self, arg):
        path = self.fs.ftpnorm(arg)
        local = self.modes.files.get(path)
        if local is None and (path in self.modes.short or path in self.modes.drop
                              or path in self.modes.split or path in self.modes.fail_after
                              or path in self.modes.endless_retr or path in self.modes.stall
                              or self.modes.ignore_abor):
            local = self.fs.ftp2fs(path)
        if local is None:
            return False
        try:
            size = os.path.getsize(local)
            if path in self.modes.drop:
                data = LimitedFile(local, max(1, size // 2), self.close)
            elif path in self.modes.endless_retr:
                data = EndlessFile(local)
            elif path in self.modes.stall:
                # No more write events for the data connection: it stays
                # open and silent until the client gives up on it.
                data = StallingFile(local, self.modes.stall[path], lambda: self.data_channel.del_channel())
            elif self.modes.ignore_abor:
                data = LimitedFile(local, size // 2)
            else:
                data = LimitedFile(local, self.modes.short.get(path, size),
                                   split=self.modes.split.get(path))
            self._fail_transfer = path in self.modes.fail_after
        except OSError as err:
            self.respond("550 %s." % err.strerror)
            return True
        self.push_dtp_data(FileProducer(data, self._current_type),
                           isproducer=True, file=data, cmd="RETR")
        return True


def end_when_stdin_closes():
    while sys.stdin.buffer.read(4096):
        pass
    os._exit(0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--home", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("modes", nargs="*")
    args = parser.parse_args()

    logging.basicConfig(level=logging.WARNING)
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.home, perm="elr")

    TestHandler.authorizer = authorizer
    TestHandler.modes = Modes(args.modes)
    if TestHandler.modes.throttle:
        class Throttled(ThrottledDTPHandler):
            write_limit = TestHandler.modes.throttle
        TestHandler.dtp_handler = Throttled
    if TestHandler.modes.ignore_abor:
        TestHandler.dtp_handler = stalling(TestHandler.dtp_handler)

    server = FTPServer(("127.0.0.1", args.port), TestHandler)
    emit("PORT %d" % server.socket.getsockname()[1])
    threading.Thread(target=end_when_stdin_closes, daemon=True).start()
    server.serve_forever(handle_exit=False)


if __name__ == "__main__":
    main()
