#!/usr/bin/env python3
"""Runs a program on a pseudo-terminal with the hang-up signal blocked, waits until it has
drawn its screen, then closes the terminal. Prints "ended <status>" when the program ends
by itself within the limit, "still running" (and kills it) otherwise.

usage: lost_terminal.py <program> [arguments...]"""
import os
import pty
import select
import signal
import sys
import time

pid, master = pty.fork()
if pid == 0:
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGHUP})
    os.environ["TERM"] = "xterm"  # a real terminal screen, whatever the caller runs under
    os.execv(sys.argv[1], sys.argv[1:])

# Wait for the first output (the screen being drawn), then a little quiet.
deadline = time.time() + 20
seen = False
while time.time() < deadline:
    ready, _, _ = select.select([master], [], [], 0.5)
    if ready:
        try:
            if os.read(master, 65536):
                seen = True
                continue
        except OSError:
            break
    elif seen:
        break
os.close(master)

deadline = time.time() + 20
while time.time() < deadline:
    done, status = os.waitpid(pid, os.WNOHANG)
    if done:
        print("ended", os.waitstatus_to_exitcode(status))
        sys.exit(0)
    time.sleep(0.1)
os.kill(pid, signal.SIGKILL)
os.waitpid(pid, 0)
print("still running")
