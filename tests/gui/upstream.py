"""A loopback server behind the agent for the bridge's transport tests: plain HTTP routes
(exact bytes, headers, large and cut bodies) and a WebSocket echo, on the standard library
only. Started on a free port in a thread. The Ovra server's own interface is served by the
stand-in in ui/tools/ovra-server (tests/gui/ovra_server.py)."""
import base64
import hashlib
import http.server
import json
import os
import socketserver
import struct
import threading
import time
import urllib.parse

WS_GUID = b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11"


def pattern(size, seed=0):
    """Deterministic bytes of every value, so a shifted or dropped byte shows."""
    block = bytes((index * 31 + seed) % 256 for index in range(256 * 251))
    repeats = size // len(block) + 1
    return (block * repeats)[:size]


def read_frame(stream):
    head = stream.read(2)
    if len(head) < 2:
        return None
    final, opcode = head[0] & 0x80, head[0] & 0x0F
    masked, length = head[1] & 0x80, head[1] & 0x7F
    if length == 126:
        length = struct.unpack(">H", stream.read(2))[0]
    elif length == 127:
        length = struct.unpack(">Q", stream.read(8))[0]
    key = stream.read(4) if masked else b"\0\0\0\0"
    payload = bytearray(stream.read(length))
    if masked:
        for index in range(len(payload)):
            payload[index] ^= key[index % 4]
    return bool(final), opcode, bytes(payload)


def frame(opcode, payload):
    length = len(payload)
    if length < 126:
        head = struct.pack(">BB", 0x80 | opcode, length)
    elif length < 65536:
        head = struct.pack(">BBH", 0x80 | opcode, 126, length)
    else:
        head = struct.pack(">BBQ", 0x80 | opcode, 127, length)
    return head + payload


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # Head and body go out as separate writes; with Nagle on, a kept-alive client's
    # delayed acknowledgement would add 40 ms to every small answer.
    disable_nagle_algorithm = True

    def log_message(self, *args):
        pass

    def _body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def _send(self, status, body=b"", content_type="application/octet-stream", headers=()):
        self.send_response(status)
        if status not in (204, 304):
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        if status not in (204, 304) and self.command != "HEAD":
            self.wfile.write(body)

    def _route(self):
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
        body = self._body()
        self.server.seen.append({"method": self.command, "path": url.path, "query": url.query,
                                 "headers": {k.lower(): v for k, v in self.headers.items()},
                                 "body_sha256": hashlib.sha256(body).hexdigest(), "body_length": len(body)})
        if url.path == "/api/ws/echo" and self.headers.get("Upgrade", "").lower() == "websocket":
            return self._websocket()
        if url.path in ("/api/health", "/api/small"):
            return self._send(200, b'{"ok":true}', "application/json")
        if url.path == "/api/text":
            text = "Grüße, ovra ✓\n" * 3
            return self._send(201, text.encode(), "text/plain; charset=utf-8",
                              [("X-Custom", "one"), ("X-Custom", "two"), ("X-Query", url.query)])
        if url.path == "/api/bytes":
            size, seed = int(query.get("n", "0")), int(query.get("seed", "0"))
            if query.get("framing") == "close":
                # No length and no chunks: the body ends when the connection does.
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                self.send_header("Connection", "close")
                self.end_headers()
                self.wfile.write(self.server.pattern(size, seed))
                self.close_connection = True
                return None
            return self._send(200, self.server.pattern(size, seed))
        if url.path == "/api/echo":
            return self._send(200, body, self.headers.get("Content-Type") or "application/octet-stream",
                              [("X-Body-Sha256", hashlib.sha256(body).hexdigest()), ("X-Method", self.command)])
        if url.path == "/api/chunked":
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for piece in (b"chunked ", b"body ", b"arrives"):
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            self.wfile.write(b"0\r\n\r\n")
            return None
        if url.path == "/api/stall":
            # Starts a long body and stops: the reader sees the first part, never the end.
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", "10000000")
            self.end_headers()
            self.wfile.write(b"s" * 1000)
            self.wfile.flush()
            self.server.stalled.wait(30)
            self.close_connection = True
            return None
        if url.path == "/api/nothing":
            return self._send(204)
        if url.path.startswith("/api/teams"):
            return self._send(200, json.dumps({"changed": url.path, "method": self.command}).encode(), "application/json")
        return self._send(404, b'{"detail":"Not found"}', "application/json")

    def _websocket(self):
        key = self.headers["Sec-WebSocket-Key"].encode()
        accept = base64.b64encode(hashlib.sha1(key + WS_GUID).digest()).decode()
        self.send_response(101, "Switching Protocols")
        self.send_header("Upgrade", "websocket")
        self.send_header("Connection", "Upgrade")
        self.send_header("Sec-WebSocket-Accept", accept)
        self.end_headers()
        self.wfile.flush()
        self.close_connection = True
        message, kind = b"", 1
        while True:
            received = read_frame(self.rfile)
            if received is None:
                return
            final, opcode, payload = received
            if opcode == 8:
                self.wfile.write(frame(8, payload[:2]))
                return
            if opcode == 9:
                self.wfile.write(frame(10, payload))
                continue
            if opcode in (1, 2):
                message, kind = b"", opcode
            message += payload
            if not final:
                continue
            if kind == 1 and message == b"close me":
                self.wfile.write(frame(8, struct.pack(">H", 4000) + b"asked to"))
                return
            self.wfile.write(frame(kind, message))
            self.wfile.flush()

    do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = do_HEAD = _route


class Upstream(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, handler=Handler):
        super().__init__(("127.0.0.1", 0), handler)
        self.seen = []
        self.stalled = threading.Event()
        self._patterns = {}
        self._lock = threading.Lock()
        self.thread = threading.Thread(target=self.serve_forever, daemon=True)
        self.thread.start()

    def pattern(self, size, seed):
        with self._lock:
            if (size, seed) not in self._patterns:
                self._patterns[(size, seed)] = pattern(size, seed)
            return self._patterns[(size, seed)]

    @property
    def url(self):
        return f"http://127.0.0.1:{self.server_address[1]}"

    def stop(self):
        self.stalled.set()
        self.shutdown()
        self.server_close()


if __name__ == "__main__":
    server = Upstream()
    print(server.url, flush=True)
    try:
        while True:
            time.sleep(3600)
    except KeyboardInterrupt:
        server.stop()
        os._exit(0)
