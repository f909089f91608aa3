#!/usr/bin/env python3
"""A small web server for the tests of the web routines, on 127.0.0.1 only.

    web_server.py ROOT [--cert CERT --key KEY]

Prints the port it listens on (a free one) on its first line, then serves until killed:
  /files/NAME                       the file ROOT/NAME
  /arquivos/NAME                    the file ROOT/NAME (the maker's download folder)
  /Informacoes/Taxas/consulta.asp   the file ROOT/consulta.html
  /Informacoes/ObterTaxasDoDia      the file ROOT/taxas.json (application/json)
  /status/N                         status N with a short text body
  /loop                             a redirect to itself, for ever
  /tofile                           a redirect to a local file
  /redirect/NAME                    a redirect to /files/NAME
  /slow                             headers, then nothing for 30 seconds
  /trickle                          "0123456789", one byte every quarter of a second
  /truncated                        announces 1000 bytes, sends 10 and closes
  /cut/NAME                         announces the size of ROOT/NAME, sends its first half and closes
Every request line's path is appended to ROOT/requests.log; a request that came through a proxy
(it carries a Via header) is also appended to ROOT/via.log as "path<TAB>Via value".
Files are sent in pieces as they are read, so a large file never sits whole in memory.
"""
import http.server
import os
import shutil
import ssl
import sys
import time

ROOT = sys.argv[1]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body, ctype="text/html", extra=()):
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        for k, v in extra:
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(body)

    def serve_file(self, name, ctype):
        path = os.path.join(ROOT, name)
        if os.path.sep in name or not os.path.isfile(path):
            self.reply(404, b"missing")
            return
        self.send_response(200)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(os.path.getsize(path)))
        self.end_headers()
        with open(path, "rb") as f:
            shutil.copyfileobj(f, self.wfile, 1 << 16)

    def serve_half(self, name):
        path = os.path.join(ROOT, name)
        if os.path.sep in name or not os.path.isfile(path):
            self.reply(404, b"missing")
            return
        size = os.path.getsize(path)
        self.send_response(200)
        self.send_header("Content-Length", str(size))
        self.end_headers()
        with open(path, "rb") as f:
            left = size // 2
            while left > 0:
                piece = f.read(min(left, 1 << 16))
                self.wfile.write(piece)
                left -= len(piece)
        self.wfile.flush()
        self.close_connection = True

    def do_GET(self):
        with open(os.path.join(ROOT, "requests.log"), "a") as log:
            log.write(self.path + "\n")
        if self.headers.get("Via"):
            with open(os.path.join(ROOT, "via.log"), "a") as log:
                log.write(self.path + "\t" + self.headers.get("Via") + "\n")
        path = self.path.split("?", 1)[0]
        if path.startswith("/files/"):
            self.serve_file(path[len("/files/"):], "application/octet-stream")
        elif path.startswith("/arquivos/"):
            self.serve_file(path[len("/arquivos/"):], "application/octet-stream")
        elif path == "/Informacoes/Taxas/consulta.asp":
            self.serve_file("consulta.html", "text/html")
        elif path == "/Informacoes/ObterTaxasDoDia":
            self.serve_file("taxas.json", "application/json")
        elif path.startswith("/status/"):
            self.reply(int(path[len("/status/"):]), b"status page")
        elif path == "/loop":
            self.reply(302, b"", extra=[("Location", "/loop")])
        elif path == "/tofile":
            self.reply(302, b"", extra=[("Location", "file:///etc/hostname")])
        elif path.startswith("/redirect/"):
            self.reply(302, b"", extra=[("Location", "/files/" + path[len("/redirect/"):])])
        elif path == "/slow":
            self.send_response(200)
            self.send_header("Content-Length", "10")
            self.end_headers()
            self.wfile.flush()
            time.sleep(30)
        elif path == "/trickle":
            self.send_response(200)
            self.send_header("Content-Length", "10")
            self.end_headers()
            for digit in b"0123456789":
                self.wfile.write(bytes([digit]))
                self.wfile.flush()
                time.sleep(0.25)
        elif path.startswith("/cut/"):
            self.serve_half(path[len("/cut/"):])
        elif path == "/truncated":
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(b"0123456789")
            self.wfile.flush()
            self.close_connection = True
        else:
            self.reply(404, b"missing")


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if "--cert" in sys.argv:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[sys.argv.index("--cert") + 1], sys.argv[sys.argv.index("--key") + 1])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
