#!/usr/bin/env python3
"""Starts the tests' local servers for test programs that cannot start Linux programs
themselves (the Windows tests, under Wine), on 127.0.0.1 only.

    test_servers.py

Prints the port it listens on (a free one) on its first line, then serves until killed. A test
program connects and sends one line:
  web ROOT              tests/tools/web_server.py serving the folder ROOT (a Linux path)
  web ROOT tls          the same over HTTPS, with a self-signed certificate for 127.0.0.1 made
                        in ROOT by openssl (server.crt, server.key)
  proxy FOLDER          Debian's tinyproxy, its configuration and log (tinyproxy.log) in FOLDER
  proxy FOLDER USER PASSWORD   the same, letting through only Basic proxy authentication
                        with USER and PASSWORD
  fixture TOOL FILE [KIND]   writes the test fixture FILE (a Linux path) with the writer
                        tests/tools/TOOL.py, one of make_workbook and make_ods (independent
                        spreadsheet writers), KIND as that tool takes it; the reply is the size
                        of the file written, once it is
Words are separated by tabs, so that paths may hold blanks. The reply is one line: the port of
the server started, or "error TEXT". The server lives while the test keeps the connection
open: when the test closes it (or ends, however it ends) the server is stopped. Killing this
program stops every server it started.
"""
import os
import signal
import socket
import socketserver
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
children = set()
children_lock = threading.Lock()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def accepts(port):
    with socket.socket() as s:
        s.settimeout(1)
        return s.connect_ex(("127.0.0.1", port)) == 0


def start_web(root, tls):
    command = [sys.executable, os.path.join(HERE, "web_server.py"), root]
    if tls:
        cert, key = os.path.join(root, "server.crt"), os.path.join(root, "server.key")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                        "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                        "-keyout", key, "-out", cert], check=True, capture_output=True)
        command += ["--cert", cert, "--key", key]
    # What the server says on its error output (a client that hung up mid-reply, as the tests'
    # stopped transfers do) goes to ROOT/web_server.err, not into the test run's output.
    with open(os.path.join(root, "web_server.err"), "ab") as err:
        child = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=err, stdin=subprocess.DEVNULL)
    line = child.stdout.readline().decode().strip()
    if not line.isdigit():
        child.kill()
        child.wait()
        raise RuntimeError("the web server did not start")
    return child, int(line)


def start_proxy(folder, user, password):
    # Another program may take the free port between the look and the start: a few tries.
    for _ in range(5):
        port = free_port()
        text = (f"Port {port}\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\n"
                f"ViaProxyName \"ampliar-teste\"\nLogFile \"{folder}/tinyproxy.log\"\nLogLevel Info\n")
        if user:
            text += f"BasicAuth {user} {password}\n"
        conf = os.path.join(folder, "tinyproxy.conf")
        with open(conf, "w") as f:
            f.write(text)
        with open(os.path.join(folder, "tinyproxy.out"), "w") as out:
            child = subprocess.Popen(["tinyproxy", "-d", "-c", conf], stdout=out, stderr=out,
                                     stdin=subprocess.DEVNULL)
        for _ in range(200):
            if accepts(port):
                return child, port
            if child.poll() is not None:
                break
            time.sleep(0.025)
        if child.poll() is None:
            child.kill()
        child.wait()
    raise RuntimeError("tinyproxy did not start (is it installed? scripts/setup installs it)")


# The fixture writers a test may ask for, by name: nothing else is run.
FIXTURE_WRITERS = ("make_workbook", "make_ods")


def write_fixture(tool, path, kind):
    if tool not in FIXTURE_WRITERS:
        raise RuntimeError("unknown fixture writer " + repr(tool))
    done = subprocess.run([sys.executable, os.path.join(HERE, tool + ".py"), path] + ([kind] if kind else []),
                          capture_output=True, text=True, stdin=subprocess.DEVNULL)
    if done.returncode != 0:
        raise RuntimeError(f"{tool}.py failed: {(done.stderr or done.stdout).strip()}")
    return os.path.getsize(path)


class Handler(socketserver.StreamRequestHandler):
    def handle(self):
        words = self.rfile.readline().decode().rstrip("\r\n").split("\t")
        if words[0] == "fixture" and len(words) in (3, 4):
            try:
                size = write_fixture(words[1], words[2], words[3] if len(words) == 4 else "")
                self.wfile.write(f"{size}\n".encode())
            except Exception as e:
                self.wfile.write(f"error {e}\n".encode())
            return
        try:
            if words[0] == "web" and len(words) in (2, 3):
                child, port = start_web(words[1], len(words) == 3 and words[2] == "tls")
            elif words[0] == "proxy" and len(words) in (2, 4):
                child, port = start_proxy(words[1], *(words[2:] if len(words) == 4 else ["", ""]))
            else:
                raise RuntimeError("unknown request " + repr(words[0]))
        except Exception as e:  # the reason goes back to the test, which fails with it
            self.wfile.write(f"error {e}\n".encode())
            return
        with children_lock:
            children.add(child)
        try:
            self.wfile.write(f"{port}\n".encode())
            self.wfile.flush()
            while self.request.recv(4096):  # until the test closes its end
                pass
        except OSError:
            pass
        finally:
            with children_lock:
                children.discard(child)
            child.terminate()
            child.wait()


def stop_all(*_):
    with children_lock:
        for child in children:
            child.terminate()
        for child in children:
            child.wait()
    os._exit(0)


def main():
    signal.signal(signal.SIGTERM, stop_all)
    signal.signal(signal.SIGINT, stop_all)
    server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
