#!/usr/bin/env python3
"""The program in a real terminal: a tmux pane running an interactive shell, read
from the screen as a person sees it, colours included.

    terminal.py path/to/tarvo                     the Linux program, under a sped-up clock
    terminal.py --wine WINE path/to/tarvo.exe     the Windows program in Wine's console

Checked: the coloured menu between its green bars, at the top of the screen after
each screen returns; a Chinese name typed at 0001/100 stored exactly in my.db3; a
port typed in full-width digits at 0004; the age bar of 0007 ending as one line;
9999 ending with status 0; Ctrl-C at the menu ending the program; a code asked for
into the terminal itself refused; the terminal's
settings as they were after every run; on Linux, Ctrl-D at the menu ending it
quietly on a line of its own.
"""
import argparse
import atexit
import datetime
import glob
import os
import re
import shlex
import signal
import socket
import sqlite3
import struct
import subprocess
import sys
import tempfile
import time
import zlib

BAR = "■" * 24
MENU = [
    ("green", BAR),
    ("plain", "0001.打开快捷网址"),
    ("plain", "0002.快速打开应用"),
    ("plain", "0003.查看ip及计算机信息"),
    ("plain", "0004.端口是否被占用"),
    ("plain", "0005.查看还有多久下班"),
    ("plain", "0006.查看下个节假日还有多久"),
    ("yellow", "0007.查看存于世间多久[1.7功能]"),
    ("plain", "0008.锁屏"),
    ("plain", "0009.注销"),
    ("plain", "0010.关机"),
    ("yellow", "0011.生成彩色二维码[1.5功能]"),
    ("yellow", "9999.退出程序[1.6功能]"),
    ("green", BAR),
]
PROMPT = "请输入要使用的功能:"
# Names of the foreground colours the program uses, by SGR code (tmux may report
# the 16 colours as they were asked for or as indexed 256-colour values).
COLOURS = {"92": "green", "93": "yellow", "38;5;10": "green", "38;5;11": "yellow"}

failures = []


def fail(message, screen=None):
    failures.append(message)
    print("FAIL: " + message, flush=True)
    if screen is not None:
        print("--- screen\n" + screen + "\n---", flush=True)


class Pane:
    """One tmux server on a private socket, with one pane of a fixed size."""

    def __init__(self, work, command, env):
        self.socket = os.path.join(work, "tmux.sock")
        self.env = env
        self.tmux("-f", "/dev/null", "new-session", "-d", "-x", "120", "-y", "45", "-s", "t", command)
        atexit.register(self.close)

    def tmux(self, *args):
        return subprocess.run(["tmux", "-u", "-S", self.socket, *args], env=self.env, check=True,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30).stdout.decode("utf-8", "replace")

    def close(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], stderr=subprocess.DEVNULL, timeout=30)

    def type(self, text):
        """Types the text as keys (not pasted), then Enter."""
        if text:
            self.tmux("send-keys", "-t", "t", "-l", text)
        self.tmux("send-keys", "-t", "t", "Enter")

    def key(self, name):
        self.tmux("send-keys", "-t", "t", name)

    def text(self):
        lines = self.tmux("capture-pane", "-t", "t", "-p").split("\n")
        return "\n".join(line.rstrip(" ") for line in lines).rstrip("\n")

    def coloured(self):
        """The screen as lines of (text, set of colour names of its visible characters)."""
        raw = self.tmux("capture-pane", "-t", "t", "-p", "-e")
        colour = "plain"
        lines = []
        for row in raw.split("\n"):
            text, used = "", set()
            for part in re.split(r"(\x1b\[[0-9;]*m)", row):
                m = re.fullmatch(r"\x1b\[([0-9;]*)m", part)
                if m:
                    colour = sgr_colour(m.group(1), colour)
                    continue
                text += part
                if part.strip():
                    used.add(colour)
            lines.append((text.rstrip(" "), used))
        return lines

    def wait(self, what, check, timeout):
        """Polls the screen until check(screen text) is true."""
        deadline = time.monotonic() + timeout
        while True:
            screen = self.text()
            if check(screen):
                return screen
            if time.monotonic() > deadline:
                raise TimeoutError(f"waited {timeout} s for {what}\n--- screen\n{screen}\n---")
            time.sleep(0.05)


def sgr_colour(params, current):
    """The foreground colour after one SGR sequence."""
    codes = params.split(";") if params else ["0"]
    i = 0
    while i < len(codes):
        c = codes[i]
        if c in ("0", "39", ""):
            current = "plain"
        elif c == "38" and i + 2 < len(codes) and codes[i + 1] == "5":
            current = COLOURS.get("38;5;" + codes[i + 2], "other")
            i += 2
        elif c == "38" and i + 4 < len(codes) and codes[i + 1] == "2":
            current = "other"
            i += 4
        elif re.fullmatch(r"3[0-7]|9[0-7]", c):
            current = COLOURS.get(c, "other")
        i += 1
    return current


def menu_on_top(screen, typed=""):
    """The menu from the first line of the screen on, and its prompt with what was typed."""
    lines = screen.split("\n")
    return lines[: len(MENU) + 1] == [t for _, t in MENU] + [PROMPT + typed]


def write_png(path):
    """A small PNG picture of colour ramps."""
    w, h = 60, 44
    rows = b"".join(b"\0" + bytes(c for x in range(w) for c in (x * 4, y * 5, 255 - x * 2)) for y in range(h))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--wine")
    ap.add_argument("program")
    args = ap.parse_args()
    program = os.path.realpath(args.program)
    wine = args.wine
    started = time.monotonic()

    work = tempfile.mkdtemp(prefix="tarvo-terminal-")
    atexit.register(subprocess.run, ["rm", "-rf", work])
    os.chdir(work)

    # A listener on 127.0.0.1 for the port probe (Wine's Winsock uses the host's sockets).
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    port = listener.getsockname()[1]

    env = {k: v for k, v in os.environ.items() if k not in ("TMUX", "TMUX_PANE")}
    # UTF-8 for the terminal and for Wine's reading of the keys typed; no personal key bindings.
    env.update(LANG="C.UTF-8", LC_ALL="C.UTF-8", INPUTRC="/dev/null")
    if wine:
        # Wine's own messages would land on the screen between the program's lines.
        env.setdefault("WINEDEBUG", "-all")
        # Real seconds: a sped-up clock does not reach Wine's waits.
        run = shlex.join([wine, program])
    else:
        # Stubs first on PATH, so nothing outside is ever started for real.
        stubs = os.path.realpath(os.path.join(os.path.dirname(__file__), "..", "stubs", "record"))
        os.mkdir("bin")
        for name in ("loginctl", "systemctl", "xdg-open"):
            os.symlink(stubs, os.path.join("bin", name))
        env["PATH"] = os.path.join(work, "bin") + ":" + env["PATH"]
        env["TARVO_STUB_LOG"] = os.path.join(work, "stub.log")
        # libfaketime preloaded rather than the faketime wrapper: Ctrl-C ends the
        # program, and the wrapper leaves a semaphore behind when its child is killed.
        # Twice as fast: a 5-second pause still leaves the screen long enough to read
        # on a busy machine.
        found = glob.glob("/usr/lib/*/faketime/libfaketime.so.1") + glob.glob("/usr/lib/faketime/libfaketime.so.1")
        if not found:
            print("libfaketime is not installed")
            return 1
        run = f"LD_PRELOAD={shlex.quote(found[0])} FAKETIME='+0 x2' {shlex.quote(program)}"

    # The shell notes every command's status and the terminal's settings before each prompt.
    with open("rc", "w") as rc:
        rc.write("PS1='$ '\nunset HISTFILE\n")
        rc.write(f"PROMPT_COMMAND='echo $? >>{work}/status; stty -g >>{work}/stty'\n")
    pane = Pane(work, f"bash --noprofile --rcfile {work}/rc -i", env)

    def records(name):
        try:
            with open(os.path.join(work, name)) as f:
                return f.read().split()
        except FileNotFoundError:
            return []

    def wait_for_prompt(count, timeout):
        deadline = time.monotonic() + timeout
        while len(records("stty")) < count:
            if time.monotonic() > deadline:
                raise TimeoutError(f"the shell prompt did not come back\n--- screen\n{pane.text()}\n---")
            time.sleep(0.05)

    def wait_menu(what):
        return pane.wait(what, menu_on_top, 30)

    def program_ended(prompts):
        """The screen and the program's exit status, once the shell has shown its prompt again."""
        wait_for_prompt(prompts, 30)
        return pane.text(), records("status")[-1]

    def start():
        pane.type(run)
        # Wine may still be starting its server for the prefix.
        screen = pane.wait("the menu after start", menu_on_top, 60)
        coloured = pane.coloured()
        for i, (want_colour, want_text) in enumerate(MENU):
            text, used = coloured[i]
            if used != {want_colour}:
                fail(f"menu line {text!r} is drawn in {sorted(used)}, expected {want_colour}", screen)
        return screen

    wait_for_prompt(1, 30)

    # First run: shortcuts, port, age, 9999.
    start()

    pane.type("0001")
    pane.wait("the action prompt of 0001", lambda s: s.endswith("请输入你要做的操作:"), 30)
    pane.type("100")
    pane.wait("the name prompt", lambda s: s.endswith("请输入网址名称:"), 30)
    # CJK, full-width punctuation, a blank and a character outside the BMP.
    name = "中文 名字「测试」\U00020000"
    address = "https://例子.cn/搜索?q=工具 箱"
    pane.type(name)
    pane.wait("the address prompt", lambda s: s.endswith("请输入网页地址:"), 30)
    pane.type(address)
    wait_menu("the menu after 0001")
    with sqlite3.connect("my.db3") as db:
        rows = db.execute("select urlname, urlpath from urllist").fetchall()
    if rows != [(name, address)]:
        fail(f"my.db3 holds {rows!r}, expected {[(name, address)]!r}")

    pane.type("0004")
    pane.wait("the port prompt", lambda s: s.endswith("请输入端口号:(1-65535)"), 30)
    fullwidth = "\u3000" + "".join(chr(0xFF10 + int(d)) for d in str(port)) + "\u3000"
    pane.type(fullwidth)
    screen = pane.wait("the port's answer", lambda s: "等待五秒" in s or "未被占用" in s, 30)
    if f"请输入端口号:(1-65535){fullwidth}\n{port}已被占用\n等待五秒" not in screen:
        fail(f"port {port} typed in full-width digits was not reported in use", screen)
    wait_menu("the menu after 0004")

    pane.type("0007")
    for prompt, answer in (("请输入出生哪一年：", "2000"), ("请输入出生哪一月：", "1"), ("请输入出生哪一日：", "1")):
        pane.wait(prompt, lambda s, p=prompt: s.endswith(p), 30)
        pane.type(answer)
    screen = pane.wait("the end of the age screen", lambda s: "等待5秒" in s, 30)
    years = datetime.date.today().year - 2000
    filled = years * 40 // 120
    bar = "|" + "█" * filled + " " * (40 - filled) + f"| {years}/120"
    lines = screen.split("\n")
    bar_lines = [l for l in lines if "/120" in l]
    if bar_lines != [bar] or f"您的生命进程：\n{bar}\n等待5秒" not in screen:
        fail(f"the age bar did not end as the one line {bar!r}", screen)
    wait_menu("the menu after 0007")

    pane.type("9999")
    screen, status = program_ended(2)
    if status != "0":
        fail(f"9999 ended with status {status}, expected 0", screen)
    if not menu_on_top(screen, "9999"):
        fail("9999 did not leave the menu and the typed line on the screen", screen)

    # Second run: Ctrl-C at the menu.
    start()
    pane.key("C-c")
    screen, status = program_ended(3)
    # Killed by SIGINT on Linux; Wine ends a program on Ctrl-C with its own status.
    if not wine and status != "130":
        fail(f"Ctrl-C ended the program with status {status}, expected 130", screen)

    if not wine:
        # Third run: Ctrl-D at the menu ends the input; the program ends quietly with
        # success, and the shell's prompt starts a line of its own.
        pane.type("clear")
        wait_for_prompt(4, 30)
        start()
        pane.key("C-d")
        screen, status = program_ended(5)
        if status != "0":
            fail(f"Ctrl-D ended the program with status {status}, expected 0", screen)
        if not menu_on_top(screen) or not screen.split("\n")[len(MENU) + 1].startswith("$"):
            fail("after Ctrl-D the shell's prompt does not start a line of its own", screen)

    # A code asked for into the terminal itself (CON in Wine's console, /dev/stdout here) is
    # refused as standard output at a terminal is: status 1 and a reason, no PNG bytes on screen.
    write_png("pic.png")
    prompts = len(records("stty")) + 1
    pane.type("clear")
    wait_for_prompt(prompts, 30)
    pane.type(f"{run} qr -o {'CON' if wine else '/dev/stdout'} text pic.png")
    screen, status = program_ended(prompts + 1)
    if status != "1" or "输出文件是终端" not in screen or "IHDR" in screen:
        fail(f"a code into the terminal: status {status}", screen)

    # The settings the shell found before each prompt: the same after every run as before the
    # first. bash keeps what a program that exits leaves behind (and puts its own back only after
    # a kill by a signal), so this watches Wine's console, which changes the terminal's modes.
    stty = records("stty")
    if any(settings != stty[0] for settings in stty):
        fail(f"the terminal's settings changed: {stty}")

    elapsed = time.monotonic() - started
    listener.close()
    if failures:
        print(f"{len(failures)} check(s) failed")
        return 1
    print(f"terminal: menu, 0001 name {name}, port {port} in full-width digits, age bar {years}/120, "
          f"9999, Ctrl-C{'' if wine else ', Ctrl-D'}: all as expected in {elapsed:.1f} s", flush=True)
    return 0


def give_up(signum, frame):
    raise TimeoutError("the whole run took too long" if signum == signal.SIGALRM else "stopped")


if __name__ == "__main__":
    # Well inside CTest's own time-out, so the tmux server is always ended here.
    signal.signal(signal.SIGALRM, give_up)
    signal.signal(signal.SIGTERM, give_up)
    signal.alarm(100)
    try:
        sys.exit(main())
    except TimeoutError as e:
        print(f"FAIL: {e}", flush=True)
        sys.exit(1)
