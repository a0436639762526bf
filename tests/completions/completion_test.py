#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Completion of velloquin-cli as a user meets it: an interactive shell runs in
# a tmux pane with the completion file loaded, the test types a command line
# and presses Tab, and reads back the line from the screen.
#
# Usage: completion_test.py bash|zsh|fish COMPLETIONS_FOLDER
# Exits 77 (skipped) when tmux or the shell is not installed.
import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

PROMPT = "PROMPT> "

# What is typed before Tab, and the line Tab leaves. The folder holds the file
# "my notes.txt" and the folder "some folder".
CASES = [
    ("velloquin-cli dec", "velloquin-cli decrypt-"),
    ("velloquin-cli encrypt-file my", r"velloquin-cli encrypt-file my\ notes.txt"),
    ("velloquin-cli decrypt-file so", r"velloquin-cli decrypt-file some\ folder/"),
    ("velloquin-cli encrypt-file my\\ notes.txt so", r"velloquin-cli encrypt-file my\ notes.txt some\ folder/"),
    ("velloquin-cli hide a b my", r"velloquin-cli hide a b my\ notes.txt"),
    ("velloquin-cli encrypt-file --password-file my", r"velloquin-cli encrypt-file --password-file my\ notes.txt"),
    ("velloquin-cli encrypt-file --prot", "velloquin-cli encrypt-file --protected"),
    ("velloquin-cli extract --decrypt-p", "velloquin-cli extract --decrypt-password-file"),
    ("velloquin-cli settings g", "velloquin-cli settings get"),
    ("velloquin-cli settings get Enc", "velloquin-cli settings get EncryptionFormat"),
    ("velloquin-cli settings set Enc", "velloquin-cli settings set EncryptionFormat"),
]


def setup_lines(shell, completions, folder):
    quoted_folder = shlex.quote(folder)
    if shell == "bash":
        return [
            f"PS1={shlex.quote(PROMPT)}",
            "source /usr/share/bash-completion/bash_completion",
            f"source {shlex.quote(os.path.join(completions, 'velloquin-cli.bash'))}",
            f"cd {quoted_folder}",
        ]
    if shell == "zsh":
        return [
            f"PS1={shlex.quote(PROMPT)}",
            f"fpath=({shlex.quote(completions)} $fpath)",
            "autoload -Uz compinit && compinit -u -D",
            f"cd {quoted_folder}",
        ]
    return [
        f"function fish_prompt; printf '%s' {shlex.quote(PROMPT)}; end",
        "set -g fish_autosuggestion_enabled 0",
        f"source {shlex.quote(os.path.join(completions, 'velloquin-cli.fish'))}",
        f"cd {quoted_folder}",
    ]


class Pane:
    def __init__(self, socket):
        self.socket = socket
        self.server_pid = None

    def tmux(self, *arguments):
        return subprocess.run(["tmux", "-S", self.socket, "-f", "/dev/null", *arguments],
                              check=True, capture_output=True, text=True).stdout

    def start(self, command):
        self.tmux("new-session", "-d", "-x", "160", "-y", "40", command)
        self.server_pid = int(self.tmux("display-message", "-p", "#{pid}"))

    def stop(self):
        if self.server_pid is not None:
            os.kill(self.server_pid, signal.SIGTERM)

    def type(self, text):
        self.tmux("send-keys", "-l", text)

    def press(self, key):
        self.tmux("send-keys", key)

    def command_line(self):
        """The text after the last prompt on the screen, or None without a prompt."""
        # The screen keeps no trailing spaces, so a bare prompt ends without one.
        lines = [line.rstrip() + " " for line in self.tmux("capture-pane", "-p").splitlines()]
        lines = [line for line in lines if line.startswith(PROMPT)]
        return lines[-1][len(PROMPT):].rstrip() if lines else None

    def wait_for_line(self, wanted, seconds=5.0):
        end = time.monotonic() + seconds
        line = self.command_line()
        while line != wanted and time.monotonic() < end:
            time.sleep(0.05)
            line = self.command_line()
        return line

    def settled_line(self, seconds=3.0):
        """The command line once it has stopped changing for a moment."""
        end = time.monotonic() + seconds
        previous = self.command_line()
        while time.monotonic() < end:
            time.sleep(0.3)
            line = self.command_line()
            if line == previous:
                return line
            previous = line
        return previous


def main():
    shell, completions = sys.argv[1], os.path.abspath(sys.argv[2])
    if shutil.which("tmux") is None or shutil.which(shell) is None:
        print(f"tmux or {shell} is not installed")
        return 77
    if shell == "bash" and not os.path.exists("/usr/share/bash-completion/bash_completion"):
        print("bash-completion is not installed")
        return 77
    start = {"bash": "bash --norc --noprofile -i", "zsh": "zsh -f -i", "fish": "fish --no-config -i"}[shell]
    with tempfile.TemporaryDirectory() as folder:
        fixture = os.path.join(folder, "fixture")
        os.makedirs(os.path.join(fixture, "some folder"))
        open(os.path.join(fixture, "my notes.txt"), "w").close()
        environment_start = f"env -i HOME={shlex.quote(folder)} TERM=screen PATH=/usr/bin:/bin {start}"
        pane = Pane(os.path.join(folder, "tmux"))
        failures = []
        try:
            pane.start(environment_start)
            for line in setup_lines(shell, completions, fixture):
                pane.type(line)
                pane.press("Enter")
            pane.press("C-l")
            if pane.wait_for_line("", 10) != "":
                print("the shell shows no prompt")
                return 1
            for typed, wanted in CASES:
                pane.type(typed)
                if pane.wait_for_line(typed) != typed:
                    failures.append(f"{typed!r}: the typed text did not appear")
                    continue
                pane.press("Tab")
                got = pane.wait_for_line(wanted, 3)
                if got != wanted:
                    got = pane.settled_line()
                if got != wanted:
                    failures.append(f"{typed!r} + Tab: wanted {wanted!r}, got {got!r}")
                pane.press("C-c")
                pane.press("C-l")
                pane.wait_for_line("")
        finally:
            pane.stop()
    for failure in failures:
        print(f"{shell}: {failure}")
    print(f"{shell}: {len(CASES) - len(failures)} of {len(CASES)} completions as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
