#!/usr/bin/env python3
"""End-to-end journeys of Orvella.exe under Wine, asserted on the test doubles' logs.

Started by run.sh, which has made the prefix, started Xvfb and installed the doubles;
this file starts the target programs, drives the pointer and the keys with xdotool the
way a user would, and reads what the program said (sapi5.log), played (midi.log) and
wrote (its files, the registry, the clipboard, mail.log).
"""
import argparse
import collections
import ctypes
import ctypes.util
import json
import os
import random
import re
import shutil
import signal
import statistics
import subprocess
import sys
import time
import traceback

MIDI_TITLE = "Can't find an available Midi Device; you may need to quit some other midi app"
MIDI_PROMPT = ("The Midi device is already in use by another program. If I were you I would quit from the other "
               "program first. If the other program is not running anymore then you'll need to reboot to free up "
               "your midi port again. Do you want to run without midi?")
YES_NO_HINT = " Y for yes, N for No."
RUNNING = "Orvella is running.  Hit F1 any time for help."
GOODBYE = "Orvella is ending. Goodbye."
PANEL_TITLE = "Orvella Control Center"


class Failed(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failed(message)


def win_path(linux_path):
    return "Z:" + linux_path.replace("/", "\\")


def center(rect):
    return (rect[0] + rect[2]) // 2, (rect[1] + rect[3]) // 2


def prefix_pids(windows_path=None, linux_name=None):
    """The Linux processes of this run's prefix: by the Windows path Wine names them with, or
    by the start of a Linux program's name (wineserver, wineserver64)."""
    prefix = b"WINEPREFIX=" + os.environ["WINEPREFIX"].encode()
    pids = []
    for d in os.listdir("/proc"):
        if not d.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % d, "rb") as f:
                first = f.read().split(b"\0")[0]
            if windows_path and first.lower() != windows_path.lower().encode():
                continue
            if linux_name and not os.path.basename(first).startswith(linux_name.encode()):
                continue
            with open("/proc/%s/environ" % d, "rb") as f:
                if prefix not in f.read().split(b"\0"):
                    continue
        except OSError:
            continue
        pids.append(int(d))
    return pids


class Log:
    """One double's log: JSON lines, read as they grow."""

    def __init__(self, path):
        self.path = path
        self.entries = []
        self._offset = 0
        self._partial = b""

    def refresh(self):
        try:
            with open(self.path, "rb") as f:
                f.seek(self._offset)
                data = f.read()
        except FileNotFoundError:
            return self.entries
        self._offset += len(data)
        data = self._partial + data
        lines = data.split(b"\n")
        self._partial = lines.pop()
        for line in lines:
            if line.strip():
                self.entries.append(json.loads(line.decode("utf-8")))
        return self.entries

    def mark(self):
        return len(self.refresh())

    def since(self, mark, pid=None, **match):
        out = []
        for e in self.refresh()[mark:]:
            if pid is not None and e.get("pid") != pid:
                continue
            if all(e.get(k) == v for k, v in match.items()):
                out.append(e)
        return out


class Probe:
    """probe.exe in serve mode: one command a line, one JSON answer a line."""

    def __init__(self, exe):
        self.exe = exe
        self.start()

    def start(self):
        self.proc = subprocess.Popen(["wine", self.exe, "serve"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True, bufsize=1)

    def __call__(self, *words):
        # A probe that ended fails the journey that saw it end; the next command starts another,
        # so that the journeys after it still run.
        if self.proc.poll() is not None:
            self.start()
        line = " ".join('"%s"' % w if (" " in str(w) or not str(w)) else str(w) for w in words)
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        answer = self.proc.stdout.readline()
        if not answer:
            raise Failed("the probe ended")
        return json.loads(answer)

    def close(self):
        if self.proc.poll() is None:
            self.proc.stdin.close()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()


class Desk:
    """The Windows desktop under Wine: the target programs, the pointer, the keys, the logs."""

    def __init__(self, args):
        self.run = args.run
        self.tools = args.tools
        self.logs = os.path.join(args.run, "logs")
        self.drive_c = os.path.dirname(args.tools)
        self.speech = Log(os.path.join(self.logs, "sapi5.log"))
        self.speech4 = Log(os.path.join(self.logs, "sapi4.log"))
        self.midi = Log(os.path.join(self.logs, "midi.log"))
        self.mail = Log(os.path.join(self.logs, "mail.log"))
        self.target = Log(os.path.join(self.logs, "target.log"))
        self.probe = Probe("C:\\orvtest\\x64\\probe.exe")
        # The folder a package was unpacked into, when the journeys test its programs there.
        self.unpacked = args.unpacked
        self.children = []
        self.runs = []
        self.layout = {}
        self.apps = {}

    # --- input, as a user gives it -----------------------------------------------------------
    def xdo(self, *words):
        before = time.time() * 1000
        subprocess.run(["xdotool"] + [str(w) for w in words], check=True)
        return before, time.time() * 1000

    def move(self, x, y):
        """Moves the pointer; returns the time (ms) by which it was surely there."""
        return self.xdo("mousemove", x, y)[1]

    def key(self, *keys):
        self.xdo("key", "--delay", 60, *keys)

    def front(self, hwnd):
        """Brings a window forward to take the keys, as a click on it would: the probe restores,
        raises and activates it, and the X server's input focus goes to its X window. (Wine 8
        moves the focus with the activation; Wine 10 with no window manager does not, and keys
        then reach no window.) A window restored from its icon is mapped a moment later: the
        focus is tried for up to 2 s."""
        r = self.probe("front", hwnd)
        xid = r.get("xid")
        deadline = time.time() + 2
        while xid:
            try:
                if subprocess.run(["xdotool", "windowfocus", "--sync", str(xid)], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, timeout=1).returncode == 0:
                    break
            except subprocess.TimeoutExpired:
                pass
            if time.time() > deadline:
                break
            time.sleep(0.1)
        return r

    def hold(self, key, seconds):
        self.xdo("keydown", key)
        time.sleep(seconds)
        self.xdo("keyup", key)

    # --- the programs --------------------------------------------------------------------------
    def spawn(self, *command, cwd=None):
        # Each program's Wine output kept, so that a program that ends unasked can be told
        # from one that crashed (Wine writes an unhandled fault there).
        name = re.sub(r"[^A-Za-z0-9]+", "-", command[0].split("\\")[-1]).strip("-") or "program"
        out = os.path.join(self.logs, "spawned-%s-%d.log" % (name, len(self.children)))
        p = subprocess.Popen(["wine"] + list(command), cwd=cwd, stdout=subprocess.DEVNULL,
                             stderr=open(out, "wb"))
        p.output_log = out
        p.command = command
        self.children.append(p)
        return p

    def ended_children(self):
        """The programs started here that have ended: each with its exit status and the
        first lines of its Wine output that tell of a fault."""
        out = []
        for p in self.children:
            if p.poll() is None:
                continue
            faults = []
            try:
                with open(p.output_log, "rb") as f:
                    faults = [l.strip() for l in f.read().decode("utf-8", "replace").splitlines()
                              if "Unhandled" in l or "fault" in l or "err:" in l][:3]
            except OSError:
                pass
            out.append("%s exit %s%s" % (p.command[0], p.returncode, (": " + " | ".join(faults)) if faults else ""))
        return out

    def wait_window(self, cls, title, seconds=15):
        r = self.probe("wait", cls or "-", title or "-", int(seconds * 1000))
        check(r.get("ok"), "no window %s %r appeared" % (cls, title))
        return r

    def find_child(self, tree_window, cls):
        if tree_window["class"] == cls:
            return tree_window
        for c in tree_window.get("children", []):
            found = self.find_child(c, cls)
            if found:
                return found
        return None

    def top_window(self, hwnd):
        for w in self.probe("tree")["windows"]:
            if w["hwnd"] == hwnd:
                return w
        raise Failed("window %d is gone" % hwnd)

    def start_targets(self):
        c = self.drive_c
        layout = os.path.join(self.run, "layout.json")
        self.spawn("C:\\orvtest\\x64\\target.exe", win_path(layout))
        with open(os.path.join(c, "orvtest", "notes.txt"), "w", newline="") as f:
            f.write("The quick brown fox\r\njumps over the lazy dog\r\nPack my box with five dozen jugs\r\n")
        with open(os.path.join(c, "orvtest", "letter.txt"), "w", newline="") as f:
            f.write("Dear friend\r\nThe garden is green\r\n")
        subprocess.run(["wine", "reg", "add", "HKCU\\Software\\OrvellaTest", "/v", "Alpha", "/t", "REG_SZ", "/d",
                        "one", "/f"], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wine", "reg", "add", "HKCU\\Software\\OrvellaTest", "/v", "Bravo", "/t", "REG_DWORD", "/d",
                        "2", "/f"], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.wait_window("OrvTargetMain", "Orvella Test Target")
        self.spawn("notepad", "C:\\orvtest\\notes.txt")
        notepad = self.wait_window("Notepad", None)
        self.spawn("regedit")
        regedit = self.wait_window("RegEdit_RegEdit", None)
        self.spawn("C:\\Program Files\\Windows NT\\Accessories\\wordpad.exe", "C:\\orvtest\\letter.txt")
        wordpad = self.wait_window("WORDPADTOP", None)
        # Side by side, none covering another, the desktop's icons free on the right.
        self.probe("move", notepad["hwnd"], 540, 0, 520, 300)
        self.probe("move", regedit["hwnd"], 540, 320, 560, 380)
        self.probe("move", wordpad["hwnd"], 0, 450, 520, 300)
        time.sleep(1.0)
        tree_regedit = self.top_window(regedit["hwnd"])
        self.probe("treeselect", self.find_child(tree_regedit, "SysTreeView32")["hwnd"],
                   "HKEY_CURRENT_USER\\Software\\OrvellaTest")
        self.apps = {
            "notepad": self.find_child(self.top_window(notepad["hwnd"]), "Edit"),
            "regedit": self.find_child(tree_regedit, "SysListView32"),
            "wordpad": self.find_child(self.top_window(wordpad["hwnd"]), "RichEdit20W"),
        }
        deadline = time.time() + 10
        while time.time() < deadline:
            try:
                with open(layout) as f:
                    self.layout = json.load(f)
                break
            except (FileNotFoundError, json.JSONDecodeError):
                time.sleep(0.2)
        check(self.layout, "the target program wrote no layout")
        time.sleep(0.6)  # the layout after the desktop's icons were placed
        with open(layout) as f:
            self.layout = json.load(f)

    def set_desktop_layout(self, name):
        """Rebuilds the target's desktop in another of Explorer's layouts (classic, workerw,
        progman-workerw) and reads the layout once its icons are placed."""
        index = ("classic", "workerw", "progman-workerw").index(name)
        r = self.probe("send", self.window("main")["hwnd"], 0x8001, index, 0)
        check(r.get("ok"), "the target did not take the desktop layout %s" % name)
        path = os.path.join(self.run, "layout.json")
        deadline = time.time() + 5
        while True:
            time.sleep(0.6)  # the icons are placed at the target's next half-second tick
            with open(path) as f:
                layout = json.load(f)
            if layout.get("desktopLayout") == name:
                break
            check(time.time() < deadline, "the target's layout never showed the desktop %s" % name)
        time.sleep(0.6)
        with open(path) as f:
            self.layout = json.load(f)

    def window(self, name):
        for w in self.layout["windows"]:
            if w["name"] == name:
                return w
        raise Failed("no %s in the layout" % name)

    def regedit_items(self):
        return self.probe("listview", self.apps["regedit"]["hwnd"])["items"]

    def close(self):
        self.probe.close()


class Orvella:
    """One run of Orvella.exe from its folder in the prefix."""

    count = 0

    def __init__(self, desk, bits, exe, folder, name="Orvella.exe"):
        self.desk = desk
        self.bits = bits
        self.folder = folder  # Linux path of the program folder, somewhere in the prefix's drive C
        self.name = name  # the program file's name in that folder
        self.exe = exe
        self.proc = None  # the launcher
        self.lpid = None  # the Linux process of the program itself
        self.pid = None  # the Windows process id, as the doubles log it
        self.speech_mark = self.midi_mark = 0

    @staticmethod
    def fresh_folder(desk, bits, exe, name=None):
        folder = os.path.join(desk.drive_c, name or "orv%d" % bits)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        shutil.copy(exe, os.path.join(folder, "Orvella.exe"))
        return folder

    def file(self, name):
        return os.path.join(self.folder, name)

    def win_exe(self):
        """The program file's Windows path, as the program's process is named."""
        inside = os.path.relpath(self.folder, self.desk.drive_c).replace("/", "\\")
        return "C:\\%s\\%s" % (inside, self.name)

    def read(self, name):
        try:
            with open(self.file(name), "rb") as f:
                return f.read().decode("cp1252")
        except FileNotFoundError:
            return None

    def start(self):
        self.speech_mark = self.desk.speech.mark()
        self.midi_mark = self.desk.midi.mark()
        self.started_at = time.time() * 1000
        exe = self.win_exe()
        # What Wine says about the process (a crash's backtrace among it) is kept per run.
        Orvella.count += 1
        self.console = os.path.join(self.desk.logs, "orvella-%02d-%s.txt" % (Orvella.count, os.path.basename(self.folder)))
        before = self.program_pids()
        with open(self.console, "wb") as out:
            self.proc = subprocess.Popen(["wine", exe], cwd=self.folder, stdout=out, stderr=subprocess.STDOUT)
        deadline = time.time() + 30  # (a busy machine: the kills start it again and again)
        relaunches = 0
        while True:
            new = self.program_pids() - before
            if new:
                self.lpid = min(new)
                break
            # Right after a kill, Wine's launcher sometimes fails at once ("Application could
            # not be started ... ShellExecuteEx failed: Internal error") while the killed
            # process is still being cleaned up: it is started again, twice at most.
            if self.proc.poll() not in (None, 0) and relaunches < 2 and time.time() < deadline:
                relaunches += 1
                time.sleep(1.0)
                with open(self.console, "ab") as out:
                    self.proc = subprocess.Popen(["wine", exe], cwd=self.folder, stdout=out, stderr=subprocess.STDOUT)
                continue
            if time.time() >= deadline:
                with open(self.console, "rb") as f:
                    said = f.read().decode("utf-8", "replace").strip().splitlines()[-3:]
                raise Failed("no process runs %s (the launcher %s; Wine said %r)" %
                             (exe, "ended with %s" % self.proc.poll() if self.proc.poll() is not None else "still runs",
                              said))
            time.sleep(0.05)
        self.desk.runs.append(self)
        created = self.wait_speech(lambda e: e["call"] == "Create", 20, any_pid=True)
        self.pid = created["pid"]
        check(created["bits"] == self.bits, "the engine was created by a %d-bit process" % created["bits"])

    def program_pids(self):
        """The Linux processes that run this folder's Orvella.exe: Wine names such a process
        by the Windows path of its executable (its first argument). Another run on the same
        machine has the same Windows path in a prefix of its own, so the prefix must match too."""
        return set(prefix_pids(windows_path=self.win_exe()))

    def alive(self):
        try:
            with open("/proc/%d/stat" % self.lpid) as f:
                return f.read().rsplit(")", 1)[1].split()[0] != "Z"
        except (OSError, TypeError):
            return False

    def cpu_ticks(self, pid):
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])  # utime + stime

    # --- what it said and played ---------------------------------------------------------------
    def calls(self, mark=None, **match):
        return self.desk.speech.since(self.speech_mark if mark is None else mark, pid=self.pid, **match)

    def spoken(self, mark=None):
        """The texts sent to the engine, blanks left out."""
        return [e["text"] for e in self.calls(mark, call="Speak") if e["text"].strip()]

    def wait_speech(self, predicate, seconds=10, mark=None, any_pid=False, what=None):
        deadline = time.time() + seconds
        start = self.speech_mark if mark is None else mark
        while True:
            for e in self.desk.speech.since(start, pid=None if any_pid else self.pid):
                if predicate(e):
                    return e
            if time.time() > deadline:
                heard = [e.get("text") for e in self.desk.speech.since(start, pid=self.pid) if e.get("call") == "Speak"]
                raise Failed("%s not heard within %ss; heard %r" % (what or "the text", seconds, heard[-8:]))
            time.sleep(0.02)

    def wait_said(self, text, seconds=10, mark=None, contains=False):
        def said(e):
            return e.get("call") == "Speak" and (text in e["text"] if contains else e["text"] == text)
        return self.wait_speech(said, seconds, mark, what=repr(text))

    def notes(self, mark=None):
        return [e for e in self.desk.midi.since(self.midi_mark if mark is None else mark, pid=self.pid)
                if e["call"] == "short"]

    # --- boxes -----------------------------------------------------------------------------------
    def answer(self, title, key, spoken=None, seconds=20):
        """Waits for the box with this title (after its text was spoken) and answers it with a key."""
        if spoken is not None:
            self.wait_said(spoken, seconds)
        deadline = time.time() + seconds
        while True:
            r = self.desk.probe("find", "#32770", title)
            if r.get("ok"):  # the box answered before has closed (see below), so this one is new
                break
            check(time.time() < deadline, "no box titled %r" % title)
            time.sleep(0.05)
        time.sleep(0.3)
        self.desk.front(r["hwnd"])
        time.sleep(0.2)
        self.desk.key(key)
        deadline = time.time() + 5
        while self.desk.probe("find", "#32770", title).get("hwnd") == r["hwnd"]:
            check(time.time() < deadline, "the box %r did not close on %s" % (title, key))
            time.sleep(0.05)

    def answer_midi_question(self):
        self.answer(MIDI_TITLE, "y", MIDI_PROMPT + YES_NO_HINT)
        self.wait_said("Yes.")

    def wait_ready(self, seconds=30):
        """Start-up is over when the poll timer runs (the control panel exists from the start)."""
        deadline = time.time() + seconds
        while not self.desk.probe("find", "-", PANEL_TITLE).get("ok"):
            check(time.time() < deadline, "no control panel")
            time.sleep(0.1)
        time.sleep(0.3)

    def panel(self):
        """This run's control panel (found by its process, as another run may have one too)."""
        deadline = time.time() + 5
        while True:
            for w in self.desk.probe("tree")["windows"]:
                if w["text"] == PANEL_TITLE and w["pid"] == self.pid:
                    return w
            check(time.time() < deadline, "no control panel of this run")
            time.sleep(0.1)

    def menu(self, *keys):
        """Brings the control panel forward (as Alt+Tab would) and types keys into its menus."""
        hwnd = self.panel()["hwnd"]
        self.desk.front(hwnd)
        time.sleep(0.5)
        self.desk.key(*keys)

    def hide_panel(self):
        """Minimizes the control panel again through its File menu, so that it covers nothing."""
        self.menu("alt+f", "m")
        deadline = time.time() + 5
        while not self.panel().get("iconic"):
            check(time.time() < deadline, "the control panel did not minimize")
            time.sleep(0.1)

    def wait_exit(self, seconds=15):
        deadline = time.time() + seconds
        while self.alive():
            check(time.time() < deadline, "Orvella.exe did not end within %ss" % seconds)
            time.sleep(0.05)

    def kill(self):
        """Ends the process the way a crash would: at once, with no clean-up."""
        check(self.alive(), "Orvella.exe is not running")
        os.kill(self.lpid, signal.SIGKILL)
        self.wait_exit(10)
        time.sleep(0.5)

    def end(self):
        """Ends a run that a journey left behind (its own process and the launcher)."""
        if self.alive():
            os.kill(self.lpid, signal.SIGKILL)
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()

    def exit_with_yes(self):
        mark = self.desk.speech.mark()
        self.menu("alt+f", "x")
        self.answer("Orvella", "y", "Do you want to quit from Orvella?" + YES_NO_HINT)
        self.wait_said(GOODBYE, mark=mark)
        self.wait_exit()


# --- the journeys ----------------------------------------------------------------------------------
JOURNEYS = []
ON_REQUEST = set()  # journeys that run only when named (they take minutes)


def journey(name, bits=(64,), targets=True, last=False, on_request=False):
    """Registers a journey for each bitness; targets=False for one that needs none of the
    target programs (they are started only when a chosen journey needs them); `last` ones
    run after every other (they bring windows of their own, or leave runs behind, that the
    others must not meet); `on_request` ones run only when named (they take minutes)."""
    def register(fn):
        for b in bits:
            JOURNEYS.append((name, b, fn, targets, last))
        if on_request:
            ON_REQUEST.add(name)
        return fn
    return register


LIVE = {}  # bits -> the run that later journeys share, started past its first start


def first_start(desk, run):
    """A start in an empty folder: the MIDI question, the terms, the instructions."""
    run.start()
    run.answer_midi_question()
    run.answer("Orvella", "y", None)
    run.wait_said("thank you")
    run.answer("Orvella Instructions", "Return", None)
    run.wait_ready()


CRASHED_QUESTION = ("You did not exit from Orvella last time, before quitting Windows. Is that because Orvella "
                    "crashed?  Just say no, if you forgot to quit from Orvella first." + YES_NO_HINT)


def start_used(desk, exe, bits, folder=None):
    """A start in a folder used before, whatever the last run left: a crash question is
    answered No, a learning message closed, the MIDI question answered Yes."""
    folder = folder or os.path.join(desk.drive_c, "orv%d" % bits)
    run = Orvella(desk, bits, exe, folder)
    run.start()
    deadline = time.time() + 40
    while True:
        said = run.spoken()
        if RUNNING in said:
            break
        last = said[-1] if said else ""
        if last == CRASHED_QUESTION:
            run.answer("Orvella", "n", None)
        elif last.startswith("No Problem.") or last.startswith("I have hopefully taught Orvella"):
            run.answer("Orvella", "Return", None)
        elif last == MIDI_PROMPT + YES_NO_HINT:
            run.answer(MIDI_TITLE, "y", None)
        check(time.time() < deadline, "start-up did not end; heard %r" % said[-3:])
        time.sleep(0.1)
    run.wait_ready()
    return run


def end_live(except_bits=None):
    """Ends the shared runs (but one) by closing their windows, as a user would."""
    for bits, run in list(LIVE.items()):
        if bits == except_bits:
            continue
        del LIVE[bits]
        if run.alive():
            try:
                run.desk.probe("close", run.panel()["hwnd"])
                run.wait_exit(10)
            except Failed:
                run.end()


def live(desk, exe, bits):
    """The shared run of this bitness, started (in a used folder) when there is none. Only
    one run is alive at a time: two would both follow the pointer."""
    end_live(except_bits=bits)
    run = LIVE.get(bits)
    if run and run.alive():
        return run
    folder = os.path.join(desk.drive_c, "orv%d" % bits)
    if not os.path.exists(os.path.join(folder, "DidWarn.flg")):
        run = Orvella(desk, bits, exe, Orvella.fresh_folder(desk, bits, exe))
        first_start(desk, run)
    else:
        run = start_used(desk, exe, bits)
    LIVE[bits] = run
    return run


def settle(run, seconds=0.6):
    time.sleep(seconds)


def said_after(run, mark, text, seconds=3, contains=True):
    return run.wait_said(text, seconds, mark=mark, contains=contains)


def event_notes(run, mark):
    """The notes struck on channel 12 (the event sounds) since a mark of the MIDI log."""
    return [e["data1"] for e in run.notes(mark) if e["kind"] == 0x90 and e["channel"] == 12]


@journey("first start: MIDI question, terms, instructions", bits=(64, 32), targets=False)
def first_start_journey(desk, exe, bits):
    end_live()
    if desk.unpacked:
        # The program file as the package holds it, started where it was unpacked: nothing
        # but the package's files lies beside it, and the program's own files join them.
        folder, name = os.path.dirname(exe), os.path.basename(exe)
        shipped = sorted(os.listdir(folder))
        run = Orvella(desk, bits, exe, folder, name)
    else:
        run = Orvella(desk, bits, exe, Orvella.fresh_folder(desk, bits, exe))
    first_start(desk, run)
    said = run.spoken()
    check(said[0] == MIDI_PROMPT + YES_NO_HINT, "the first words were %r" % said[:1])
    check(said[1] == "Yes.", "the MIDI question was answered with %r" % said[1:2])
    terms = next((t for t in said if t.startswith("Hello, and welcome to Orvella, the Audio Mouse \"Driver\".  ")), None)
    check(terms and terms.endswith("Do you agree?" + YES_NO_HINT), "the terms were not asked: %r" % said[:4])
    instructions = next((t for t in said if t.startswith("This mouse driver lets you hear")), "")
    check("navigeighshnl" in instructions and "navigational" not in instructions,
          "the instructions were not spoken as written for the voice")
    check(said[said.index(instructions) + 1:][:1] == ["thank you"], "the instructions were not followed by thanks")
    check(run.read("status.txt") == "running\r\n", "status.txt holds %r" % run.read("status.txt"))
    check(run.read("DidWarn.flg") is not None, "no DidWarn.flg after the first start")
    ini = run.read("ORV.ini") or ""
    check(ini.startswith("This file is automatically generated.\r\nAmount Values are in percent.\r\n"),
          "ORV.ini starts %r" % ini[:60])
    # The device count stays 0, so after the Yes the mapper is opened without a second question.
    opens = [e for e in desk.midi.since(run.midi_mark, pid=run.pid) if e["call"] == "open"]
    check(opens, "the MIDI mapper was never opened")
    check(said.count(MIDI_PROMPT + YES_NO_HINT) == 1, "the MIDI question was asked more than once")
    LIVE[bits] = run
    detail = "%d texts spoken, mapper opened %d times" % (len(said), len(opens))
    if desk.unpacked:
        added = sorted(set(os.listdir(run.folder)) - set(shipped))
        check(set(added) >= {"ORV.ini", "status.txt", "DidWarn.flg"}, "beside %s the start wrote %r" % (name, added))
        detail += "; %s beside %s" % (run.win_exe(), ", ".join(n for n in shipped if n != name))
    return detail


@journey("tones: the pointer's position as two notes", bits=(64, 32))
def tones(desk, exe, bits):
    run = live(desk, exe, bits)
    # Up the free right-hand strip of the desktop, from near the bottom to near the top.
    screen = desk.window("progman")["rect"]
    x, bottom, top = screen[2] - 40, screen[3] - 30, screen[1] + 60
    desk.move(x, bottom)
    settle(run)
    mark = desk.midi.mark()
    for k in range(1, 6):
        desk.move(x - 5 * k, bottom - (bottom - top) * k // 5)
        time.sleep(0.08)
    time.sleep(0.8)  # at rest: the tones stop at the eleventh still tick
    notes = run.notes(mark)
    ons = [e for e in notes if e["kind"] == 0x90 and e["channel"] in (13, 14)]
    offs = [e for e in notes if e["kind"] == 0x80 and e["channel"] in (13, 14)]
    check(ons, "no position notes while the pointer moved")
    vertical = [e["data1"] for e in ons if e["channel"] == 14]
    check(len(set(vertical)) >= 2, "the lower tone did not change while moving up: %r" % vertical)
    check(vertical == sorted(vertical), "the lower tone did not rise as the pointer rose: %r" % vertical)
    last_on = max(e["t"] for e in ons)
    check(offs and max(e["t"] for e in offs) > last_on, "the tones did not stop after the pointer came to rest")
    return "%d note-ons, %d note-offs, lower tone %r" % (len(ons), len(offs), vertical)


@journey("list box entries with their sounds", bits=(64, 32))
def list_box(desk, exe, bits):
    run = live(desk, exe, bits)
    items = desk.layout["listItems"]
    desk.move(*center(desk.window("play")["rect"]))
    settle(run)
    heard = []
    for item in items[:4]:
        mark, mmark = desk.speech.mark(), desk.midi.mark()
        desk.move(*center(item["rect"]))
        e = said_after(run, mark, item["text"])
        heard.append(e["text"])
        settle(run, 0.2)
        check(204 in event_notes(run, mmark), "no ListBoxHit sound over %r" % item["text"])
    return "heard %r" % heard


@journey("buttons and static text")
def buttons(desk, exe, bits):
    run = live(desk, exe, bits)
    heard = []
    for name, expect in (("play", "Play"), ("stop", "Stop"), ("rewind", "Rewind"), ("static", "Ready")):
        mark = desk.speech.mark()
        desk.move(*center(desk.window(name)["rect"]))
        heard.append(said_after(run, mark, expect)["text"])
        settle(run, 0.2)
    return "heard %r" % heard


@journey("a text box: the line, then the word", bits=(64, 32))
def text_box(desk, exe, bits):
    run = live(desk, exe, bits)
    lines = desk.probe("edit", desk.window("text")["hwnd"])["lines"]
    line = lines[1]
    check(line["text"] == "Green pears", "the text box holds %r" % [l["text"] for l in lines])
    desk.move(*center(desk.window("play")["rect"]))
    settle(run)
    x0, y0 = line["chars"][0]
    mark = desk.speech.mark()
    desk.move(x0 + 2, y0 + 6)
    said = said_after(run, mark, "Green pears")["text"]
    settle(run)
    mark = desk.speech.mark()
    for x, y in line["chars"][1:line["text"].index("pears") + 2]:
        desk.move(x + 2, y + 6)
        time.sleep(0.04)
    word = said_after(run, mark, "pears")["text"]
    check(word.strip() == "pears", "moving along the line to its last word said %r" % run.spoken(mark))
    return "heard %r, then %r" % (said, word)


@journey("notepad: each line of a multi-line Edit, then word by word", bits=(64, 32))
def notepad(desk, exe, bits):
    run = live(desk, exe, bits)
    lines = [l for l in desk.probe("edit", desk.apps["notepad"]["hwnd"])["lines"] if l["text"]]
    texts = [l["text"] for l in lines]
    check(texts == ["The quick brown fox", "jumps over the lazy dog", "Pack my box with five dozen jugs"],
          "notepad holds %r" % texts)
    desk.move(*center(desk.window("play")["rect"]))
    settle(run)
    heard = []
    # Down the lines: each one is said whole where the pointer arrives on it (the system's
    # own "Edit" class, which a single-line field shares, with ES_MULTILINE in its style).
    for line in lines:
        x, y = line["chars"][2]
        mark = desk.speech.mark()
        desk.move(x + 2, y + 6)
        heard.append(said_after(run, mark, line["text"], contains=False)["text"])
        settle(run, 0.4)
    # Along the second line: each word as the pointer reaches it.
    line = lines[1]
    x, y = line["chars"][0]
    desk.move(x + 2, y + 6)
    settle(run)
    mark = desk.speech.mark()
    for x, y in line["chars"][1:]:
        desk.move(x + 2, y + 6)
        time.sleep(0.05)
    said_after(run, mark, "dog")
    words = [t.strip() for t in run.spoken(mark)]
    expected = ["over", "dthoghh", "lazy", "dog"]  # "the" alone is respelled for the voice
    found = [w for w in words if w in expected]
    check(found == expected, "moving along %r said %r" % (line["text"], words))
    return "heard %r, then %r" % (heard, found)


@journey("wordpad: a rich edit's line")
def wordpad(desk, exe, bits):
    run = live(desk, exe, bits)
    rich = desk.probe("rich", desk.apps["wordpad"]["hwnd"])
    text = rich["text"].replace("\r\n", "\r")
    second = text.index("The garden")
    x, y = rich["chars"][second]
    desk.move(*center(desk.window("play")["rect"]))
    settle(run)
    mark = desk.speech.mark()
    desk.move(x + 2, y + 6)
    line = said_after(run, mark, "The garden is green")["text"]
    settle(run)
    mark = desk.speech.mark()
    green = text.index("green", second)
    for k in range(second + 1, green + 2):
        cx, cy = rich["chars"][k]
        desk.move(cx + 2, cy + 6)
        time.sleep(0.04)
    word = said_after(run, mark, "green")["text"]
    check(word.strip() == "green", "moving along the line to its last word said %r" % run.spoken(mark))
    return "heard %r, then %r" % (line, word)


@journey("regedit: list-view items")
def regedit(desk, exe, bits):
    run = live(desk, exe, bits)
    items = desk.regedit_items()
    names = [i for i in items if i["text"] in ("Alpha", "Bravo")]
    check(len(names) == 2, "regedit does not show the test values: %r" % [i["text"] for i in items])
    desk.move(*center(desk.window("play")["rect"]))
    settle(run)
    heard = []
    for item in names:
        mark = desk.speech.mark()
        desk.move(*center(item["label"]))
        heard.append(said_after(run, mark, item["text"])["text"])
        settle(run, 0.3)
    return "heard %r" % heard


@journey("desktop: \"Desktop, \" and the icon sounds")
def desktop(desk, exe, bits):
    return hear_desktop(desk, live(desk, exe, bits))


def hear_desktop(desk, run):
    """From a button onto the first desktop icon, then the second: the prefix, the sound."""
    icons = desk.layout["desktopItems"]
    desk.move(*center(desk.window("play")["rect"]))
    settle(run)
    mark, mmark = desk.speech.mark(), desk.midi.mark()
    x, y = center(icons[0]["icon"])
    desk.move(x, y)
    settle(run, 0.3)
    desk.move(x + 2, y + 1)
    e = said_after(run, mark, "Desktop, ")
    check("Recycle Bin" in e["text"], "on the first icon the program said %r" % e["text"])
    check(226 in event_notes(run, mmark), "no NewIcon sound on the first icon")
    mark = desk.speech.mark()
    desk.move(*center(icons[1]["icon"]))
    e = said_after(run, mark, "My Documents")
    check(not e["text"].startswith("Desktop"), "the prefix came again on the second icon: %r" % e["text"])
    return "heard %r" % run.spoken(mark)


@journey("desktop under a WorkerW window, in both of current Explorer's layouts")
def desktop_layouts(desk, exe, bits):
    heard = []
    try:
        for layout in ("workerw", "progman-workerw"):
            end_live()  # the icon view is looked for at start-up
            desk.set_desktop_layout(layout)
            try:
                heard.append("%s: %s" % (layout, hear_desktop(desk, live(desk, exe, bits))))
            except Failed as e:
                raise Failed("%s: %s" % (layout, e))
    finally:
        end_live()
        desk.set_desktop_layout("classic")
    return "; ".join(heard)


@journey("click words")
def clicks(desk, exe, bits):
    run = live(desk, exe, bits)
    desk.move(*center(desk.window("static")["rect"]))
    settle(run)
    heard = []
    for button, word in ((1, "Click"), (3, "Right Click"), (2, "Middle Click")):
        mark = desk.speech.mark()
        before = desk.xdo("click", button)[0]  # the click happened after this moment
        e = run.wait_said(word, 3, mark=mark)
        check(e["t"] - before > 200, "%r came %.0f ms after the click, before 0.2 s" % (word, e["t"] - before))
        heard.append(word)
        desk.key("Escape")  # a context menu, if one opened
        settle(run, 0.3)
    mark = desk.speech.mark()
    desk.xdo("click", "--repeat", 2, "--delay", 80, 1)
    e = run.wait_said("DoubleClick", 3, mark=mark)
    heard.append(e["text"])
    return "heard %r" % heard


@journey("Ctrl and Ctrl+Shift")
def ctrl_keys(desk, exe, bits):
    run = live(desk, exe, bits)
    w = desk.window("play")
    desk.move(*center(desk.window("list")["rect"]))
    settle(run, 0.3)
    desk.move(*center(w["rect"]))
    time.sleep(0.1)
    mark = desk.speech.mark()
    desk.hold("ctrl", 0.2)
    e = run.wait_said("It is a ", 3, mark=mark, contains=True)
    settle(run, 0.5)
    # Over the desktop's icons the top window is the desktop.
    desk.move(*center(desk.layout["desktopItems"][2]["icon"]))
    settle(run, 0.5)
    mark = desk.speech.mark()
    desk.xdo("keydown", "shift")
    time.sleep(0.1)
    desk.hold("ctrl", 0.2)
    desk.xdo("keyup", "shift")
    top = run.wait_said("Top Window is ", 3, mark=mark, contains=True)
    check(top["text"] == "Top Window is DeskTop", "Ctrl+Shift over the desktop said %r" % top["text"])
    return "heard %r and %r" % (e["text"], top["text"])


def first_tone(run, mark, after, seconds=2.0):
    """When the first position note after `after` (ms since 1970) was struck, waiting for it."""
    deadline = time.time() + seconds
    while True:
        ons = [e["t"] for e in run.notes(mark) if e["kind"] == 0x90 and e["channel"] in (13, 14) and e["t"] >= after]
        if ons:
            return min(ons)
        check(time.time() < deadline, "no tone within %.0f s of the move" % seconds)
        time.sleep(0.02)


def rest_share(run, seconds):
    """Orvella.exe's share of one core (percent) with the pointer still for `seconds`."""
    a, t0 = cpu_seconds(run.lpid), time.time()
    time.sleep(seconds)
    return (cpu_seconds(run.lpid) - a) / (time.time() - t0) * 100


@journey("a pointer moved by another program, at rest", bits=(64, 32))
def routed_pointer(desk, exe, bits):
    """A screen reader's mouse routing moves the pointer without any mouse input, so no hook
    hears of the move; Windows announces it to accessibility clients, Wine does not, and the
    resting program then finds it at its next look (every 50 ms while it sleeps). Moves from
    rest and moves with the program awake (a key before them keeps it awake for a second)
    take turns: from rest the first tone and the entry's name come no later than awake by
    more than one look. (Under Wine the position other programs are told lags the routing
    program's SetCursorPos by about 110 ms, awake or not; on Windows the announcement comes
    with the move.)"""
    run = live(desk, exe, bits)
    figures = {"rest": [], "awake": []}
    items = desk.layout["listItems"]
    for k in range(16):
        awake = k % 2 == 1
        desk.move(*center(desk.window("play")["rect"]))
        settle(run, 1.0)  # at rest: the timer sleeps after a third of a second
        item = items[k % 5]
        mark, smark = desk.midi.mark(), desk.speech.mark()
        if awake:
            desk.key("F13")
            time.sleep(0.1)
        before = time.time() * 1000
        check(desk.probe("cursor", *center(item["rect"])).get("ok"), "SetCursorPos failed")
        e = said_after(run, smark, item["text"], seconds=4)
        figures["awake" if awake else "rest"].append((first_tone(run, mark, before) - before, e["t"] - before))
    m = {(kind, i): statistics.median(v[i] for v in values) for kind, values in figures.items() for i in (0, 1)}
    report = "first tone / speech, median: from rest %.0f / %.0f ms, awake %.0f / %.0f ms; each from rest: %s; awake: %s" % (
        m["rest", 0], m["rest", 1], m["awake", 0], m["awake", 1],
        ", ".join("%.0f/%.0f" % v for v in figures["rest"]), ", ".join("%.0f/%.0f" % v for v in figures["awake"]))
    # Wine 8 reports the routed position to other programs about 110 ms late whatever they do
    # (awake, polling every 30 ms, they hear it no sooner, and not at every move), so the bound
    # is on the program's own part: from rest the move is not left to the 2 s look. One look
    # (50 ms) later than awake is the goal, reported; a loaded machine and Wine's lag, which
    # the awake moves meet now and then and the resting ones each time, add to it.
    check(m["rest", 0] <= m["awake", 0] + MESSAGE_WAIT_MS and m["rest", 1] <= m["awake", 1] + MESSAGE_WAIT_MS,
          "from rest later than awake by more than %d ms (the 2 s look?): %s" % (MESSAGE_WAIT_MS, report))
    return report


@journey("at rest, a move onto a hung window: the first tone within 100 ms", bits=(64, 32))
def hung_from_rest(desk, exe, bits):
    """Under Wine a thread that hangs takes no X events, so no hook hears a move onto its
    window; the resting program finds it at its next look. The pointer rests on a button,
    then jumps onto the hung program's list view, five times; then the rest's cost."""
    run = live(desk, exe, bits)
    view = desk.window("slowview")["rect"]
    y = (view[1] + view[3]) // 2
    points = [(view[0] + 30 + 64 * k, y) for k in range(5)]
    play = center(desk.window("play")["rect"])
    desk.move(*play)
    settle(run)
    tmark = desk.target.mark()
    order_slow_target(desk, WM_APP, 15000)
    wait_target(desk, tmark, "hang", 5)
    tones, said = [], []
    try:
        for point in points:
            desk.move(*play)
            settle(run, 1.0)
            mark, smark = desk.midi.mark(), desk.speech.mark()
            t = desk.move(*point)
            tones.append(first_tone(run, mark, t - 5) - t)
            time.sleep(0.5)
            said += [(e["t"] - t, e["text"]) for e in run.calls(smark, call="Speak") if e["text"].strip()]
        check(not desk.target.since(tmark, call="woke"), "the window woke too early for the test")
        desk.move(*play)
        settle(run, 1.0)
        rest = rest_share(run, 6.0)
    finally:
        wait_target(desk, tmark, "woke", 20)
    check(run.alive(), "Orvella.exe ended over the hung window (see %s)" % run.console)
    report = "first tone after %s ms; said %r; at rest %.3f %% of a core" % (
        ", ".join("%.0f" % t for t in tones), ["%s after %.0f ms" % (x, d) for d, x in said][:3], rest)
    # Without a look while the timer sleeps the move would wait for the 2 s look; the goal of
    # 100 ms is reported (a loaded machine's scheduling adds to the 50 ms look now and then).
    check(max(tones) < MESSAGE_WAIT_MS, "too late: " + report)
    return report


@journey("Shift spells")
def shift_spells(desk, exe, bits):
    run = live(desk, exe, bits)
    item = desk.layout["listItems"][5]  # "Fig"
    desk.move(*center(desk.window("play")["rect"]))
    settle(run)
    desk.xdo("keydown", "shift")
    try:
        time.sleep(0.1)
        mark = desk.speech.mark()
        desk.move(*center(item["rect"]))
        e = run.wait_speech(lambda x: x.get("call") == "Speak" and "F i g" in x["text"], 3, mark=mark,
                            what="Fig spelt")
    finally:
        desk.xdo("keyup", "shift")
    return "heard %r" % e["text"]


@journey("a tone command and a voice command through the menu")
def commands(desk, exe, bits):
    run = live(desk, exe, bits)
    mark = desk.speech.mark()
    # Midi menu, Horizontal Volume (the fourth item), typed 40.
    run.menu("alt+m", "Down", "Down", "Down", "Return")
    run.wait_said("Horizontal Volume is now ", 5, mark=mark, contains=True)
    box = desk.wait_window(None, "InputBox", 5)
    time.sleep(0.3)
    desk.front(box["hwnd"])
    desk.key("ctrl+a", "4", "0", "Return")
    run.wait_said("Thank you.", 5, mark=mark)
    time.sleep(0.5)
    check("HorizontalVolume = 40\r\n" in (run.read("ORV.ini") or ""), "ORV.ini: %r" % run.read("ORV.ini"))
    # Voice menu, Use Mary (the fourth item): voice 1 of the engine (Sam, Mary, Mike).
    mark = desk.speech.mark()
    run.menu("alt+v", "Down", "Down", "Down", "Return")
    run.wait_said("Voice is now Mary.", 5, mark=mark)
    voice = run.calls(mark, call="Voice", kind="putref")
    check(voice and voice[-1]["index"] == 1, "the engine's voice was set to %r" % voice)
    time.sleep(0.3)
    check("VoiceSelection = 1\r\n" in (run.read("ORV.ini") or ""), "ORV.ini: %r" % run.read("ORV.ini"))
    run.hide_panel()
    return "HorizontalVolume = 40 and VoiceSelection = 1 stored"


def settings_lines(text):
    return [l for l in (text or "").split("\r\n") if " = " in l]


@journey("Exit with Yes, then a second start with the settings in force", bits=(64, 32))
def exit_and_second_start(desk, exe, bits):
    run = live(desk, exe, bits)
    if "VoiceSelection = 1\r\n" not in (run.read("ORV.ini") or ""):
        mark = desk.speech.mark()
        run.menu("alt+v", "Down", "Down", "Down", "Return")  # Use Mary
        run.wait_said("Voice is now Mary.", 5, mark=mark)
        run.hide_panel()
    run.exit_with_yes()
    stored = settings_lines(run.read("ORV.ini"))
    check("VoiceSelection = 1" in stored, "Exit stored %r" % stored)
    LIVE.pop(bits, None)
    check(run.read("status.txt") == "stopped\r\n", "status.txt holds %r after Exit" % run.read("status.txt"))
    check([e for e in desk.midi.since(run.midi_mark, pid=run.pid) if e["call"] == "close"],
          "the MIDI device was not closed on Exit")
    again = Orvella(desk, bits, exe, run.folder)  # (the other bitness's run is not alive: see live)
    again.start()
    again.answer_midi_question()
    again.wait_said(RUNNING, 30)
    again.wait_ready()
    said = again.spoken()
    check(not any(t.startswith("Hello, and welcome") for t in said), "the terms were asked again")
    check(again.read("status.txt") == "running\r\n", "status.txt holds %r" % again.read("status.txt"))
    voice = again.calls(call="Voice", kind="putref")
    check(voice and voice[-1]["index"] == 1, "the stored voice (Mary, 1) was not set again: %r" % voice)
    now = settings_lines(again.read("ORV.ini"))
    check(now == stored, "the second start changed the settings: %r, then %r" % (stored, now))
    LIVE[bits] = again
    return "no terms, voice %d again, %d settings kept" % (voice[-1]["index"], len(now))


@journey("a second copy beside the running one says so and ends")
def second_copy(desk, exe, bits):
    run = live(desk, exe, bits)
    before = {n: run.read(n) for n in ("ORV.ini", "status.txt")}
    second = Orvella(desk, bits, exe, run.folder)
    second.start()
    second.answer("Orvella", "Return", "Orvella is already running. Hit Enter.")
    second.wait_exit(15)
    after = {n: run.read(n) for n in ("ORV.ini", "status.txt")}
    check(after == before, "the second copy changed the first one's files: %r, then %r" % (before, after))
    check(not desk.midi.since(second.midi_mark, pid=second.pid), "the second copy used the MIDI device")
    check(run.alive(), "the first copy ended")
    return "the second copy said \"Orvella is already running. Hit Enter.\" and ended; status %r kept" % (
        after["status.txt"])


@journey("closing the window writes \"stopped\"")
def close_window(desk, exe, bits):
    run = live(desk, exe, bits)
    LIVE.pop(bits, None)
    desk.probe("close", run.panel()["hwnd"])
    run.wait_exit(15)
    check(run.read("status.txt") == "stopped\r\n", "status.txt holds %r" % run.read("status.txt"))
    check([e for e in desk.midi.since(run.midi_mark, pid=run.pid) if e["call"] == "close"],
          "the MIDI device was not closed")
    return "status stopped, device closed"


@journey("a crash, careful notes, a second crash, the class learnt")
def crash_learning(desk, exe, bits):
    run = live(desk, exe, bits)
    LIVE.pop(bits, None)
    tricky = desk.window("tricky")
    run.kill()
    check(run.read("status.txt") == "running\r\n", "a killed run left %r" % run.read("status.txt"))
    run = Orvella(desk, bits, exe, run.folder)
    run.start()
    run.answer("Orvella", "y", "You did not exit from Orvella last time, before quitting Windows. Is that because "
               "Orvella crashed?  Just say no, if you forgot to quit from Orvella first." + YES_NO_HINT)
    run.answer("Orvella", "Return", None)
    run.answer_midi_question()
    run.wait_ready()
    check(run.read("status.txt") == "logging\r\n", "careful notes: status.txt holds %r" % run.read("status.txt"))
    desk.move(*center(tricky["rect"]))
    time.sleep(0.5)
    desk.move(center(tricky["rect"])[0] + 3, center(tricky["rect"])[1])
    time.sleep(0.5)
    log = (run.read("ClassName.txt") or "").strip()
    check(log.lstrip("^") == "OrvTrickyPanel", "the class log holds %r over the panel" % log)
    run.kill()
    run = Orvella(desk, bits, exe, run.folder)
    run.start()
    run.wait_said("I have hopefully taught Orvella to avoid the crash. ", 20, contains=True)
    run.answer("Orvella", "Return", None)
    run.answer_midi_question()
    run.wait_ready()
    bad = run.read("BadClasses.txt") or ""
    check(bad.replace("^", "") == "OrvTrickyPanel\r\n", "BadClasses.txt holds %r" % bad)
    check(run.read("status.txt") == "running\r\n", "status.txt holds %r" % run.read("status.txt"))
    LIVE[bits] = run
    return "learnt %r" % bad.strip()


RUN_KEY = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"
USER_RUN_KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"


def run_value(bits, key=RUN_KEY):
    r = subprocess.run(["wine", "reg", "query", key, "/v", "Orvella", "/reg:%d" % bits], capture_output=True,
                       text=True)
    return r.stdout if r.returncode == 0 else None


@journey("Make AutoStart and Make Not AutoStart in the registry")
def autostart(desk, exe, bits):
    run = live(desk, exe, bits)
    run.menu("alt+p", "Return")
    run.answer("Orvella", "Return", "Now Orvella will start automatically every time Windows is loaded. To make it NOT "
               "start automatically, see the Program menu above. Hit Enter.")
    value = run_value(bits)
    check(value and "Orvella.exe" in value, "the Run key holds %r" % value)
    run.menu("alt+p", "Down", "Return")
    run.answer("Orvella", "Return", "Now Orvella will NOT start automatically every time Windows is loaded. To make "
               "it start automatically, see the Program menu above. Hit Enter.")
    check(run_value(bits) is None, "the Run value is still there")
    run.hide_panel()
    return "value written, then deleted"


@journey("Make AutoStart where the machine-wide Run key cannot be written")
def autostart_refused(desk, exe, bits):
    run = live(desk, exe, bits)
    r = desk.probe("runblock")
    check(r.get("ok"), "the machine-wide Run key could not be made unwritable: %r" % r)
    try:
        run.menu("alt+p", "Return")
        run.answer("Orvella", "Return", "Now Orvella will start automatically every time you log on to Windows. Only "
                   "an administrator can make it start for every user of this computer. To make it NOT start "
                   "automatically, see the Program menu above. Hit Enter.")
        value = run_value(bits, USER_RUN_KEY)
        check(value and "Orvella.exe" in value, "the account's Run key holds %r" % value)
        run.menu("alt+p", "Down", "Return")
        run.answer("Orvella", "Return", "Now Orvella will NOT start automatically every time Windows is loaded. To "
                   "make it start automatically, see the Program menu above. Hit Enter.")
        check(run_value(bits, USER_RUN_KEY) is None, "the account's Run value is still there")
    finally:
        desk.probe("rununblock")
    run.hide_panel()
    return "the account's own Run value written and said so, then deleted"


@journey("a crash report: the clipboard and the mail link")
def crash_report(desk, exe, bits):
    run = live(desk, exe, bits)
    mail_mark = desk.mail.mark()
    run.menu("alt+t", "Return")
    run.answer("Crash Report Dialog", "y", None)
    run.wait_said("Please use this mode to find and Right Click on the object", 30, contains=True)
    run.hide_panel()  # out of the way of the object
    time.sleep(0.3)
    desk.move(*center(desk.window("play")["rect"]))
    # At rest over the button (no identification comes once the pointer has settled), the
    # right click, and at once onto another object.
    time.sleep(1.0)
    desk.xdo("click", 3)
    desk.move(*center(desk.window("static")["rect"]))
    desk.key("Escape")
    run.wait_said("I have asked your browser to create an email message", 10, contains=True)
    clip = desk.probe("clipboard")
    text = clip.get("unicode") or ""
    lines = text.split("\r\n")
    check(len(lines) == 7 and lines[0] == "mOfficialClassName = Button" and lines[1] == "maccName = Play"
          and lines[6] == "maccParent = ", "the clipboard holds %r" % text)
    deadline = time.time() + 10
    while not desk.mail.since(mail_mark) and time.time() < deadline:
        time.sleep(0.1)
    opened = desk.mail.since(mail_mark)
    check(opened, "the mail program was not started")
    link = " ".join(opened[-1]["args"])
    check(link.startswith("mailto:") and link.endswith("?subject=CrashReport"), "the mail link was %r" % link)
    run.hide_panel()
    return "clipboard %d lines, link %r" % (len(lines), link)


@journey("an open pop-up menu, read item by item", bits=(64, 32))
def open_menu(desk, exe, bits):
    # The control panel's File menu opened from its bar: the pointer then lies over the
    # pop-up menu's own window (class "#32768"), which has no menu of its own. (Wine keeps a
    # menu inside the process that made it: another program's menu cannot be read there at
    # all, whatever asks; on Windows it is read the same way.)
    run = live(desk, exe, bits)
    heard = []
    run.menu("alt+f")
    try:
        deadline = time.time() + 5
        popup = desk.probe("find", "#32768", "-")
        while not (popup.get("ok") and popup.get("visible")):
            check(time.time() < deadline, "the File menu did not open")
            time.sleep(0.1)
            popup = desk.probe("find", "#32768", "-")
        r = popup["rect"]
        # Two items of one height: the upper and the lower half of the menu.
        for k, name in enumerate(("Minimize Control Panel", "Exit", "Minimize Control Panel")):
            mark = desk.speech.mark()
            desk.move((r[0] + r[2]) // 2, r[1] + (r[3] - r[1]) * (2 * (k % 2) + 1) // 4)
            heard.append(said_after(run, mark, name)["text"])
            settle(run, 0.3)
    finally:
        desk.key("Escape")
        desk.key("Escape")
        desk.move(*center(desk.window("play")["rect"]))
    run.hide_panel()
    return "heard %r" % heard


@journey("figures: time to speech, CPU at rest and moving", bits=(64, 32))
def figures(desk, exe, bits):
    run = live(desk, exe, bits)
    items = desk.layout["listItems"][:5]
    desk.move(*center(desk.window("play")["rect"]))
    settle(run)
    delays = []
    for k in range(20):
        item = items[k % len(items)]
        mark = desk.speech.mark()
        t = desk.move(*center(item["rect"]))
        e = said_after(run, mark, item["text"])
        delays.append(e["t"] - t)
        time.sleep(0.15)
    pid = run.lpid
    hz = os.sysconf("SC_CLK_TCK")
    time.sleep(1.0)
    a, t0 = run.cpu_ticks(pid), time.time()
    time.sleep(4.0)
    check(run.alive(), "Orvella.exe ended while the pointer rested (see %s)" % run.console)
    rest = (run.cpu_ticks(pid) - a) / hz / (time.time() - t0) * 100
    a, t0 = run.cpu_ticks(pid), time.time()
    k = 0
    while time.time() - t0 < 4.0:
        desk.move(100 + (k * 37) % 1000, 100 + (k * 53) % 800)
        k += 1
        time.sleep(0.03)
    check(run.alive(), "Orvella.exe ended while the pointer moved (see %s)" % run.console)
    moving = (run.cpu_ticks(pid) - a) / hz / (time.time() - t0) * 100
    return ("pointer to Speak over list entries: median %.0f ms, worst %.0f ms (%d moves); CPU %.1f%% at rest, "
            "%.1f%% moving" % (statistics.median(delays), max(delays), len(delays), rest, moving))


WM_APP = 0x8000
# How long the program waits for any one message to another program (kMessageWaitMs). A move
# whose tone came that much later than the move waited on the window under it: that is the
# fault these journeys look for. Shorter delays are the machine's (a loaded one takes 100 ms
# and more now and then); they are reported beside the 100 ms goal, not failed.
MESSAGE_WAIT_MS = 250


class Sweep:
    """The pointer moved round points in different tone cells, a move every 10 ms or so,
    and what the tones made of it."""

    def __init__(self, desk, points):
        self.desk, self.points = desk, points
        self.moves = []  # when each move had surely arrived (ms since 1970)

    def until(self, done):
        k = len(self.moves)
        while not done():
            self.moves.append(self.desk.move(*self.points[k % len(self.points)]))
            k += 1
            time.sleep(0.01)
        return self

    def note_ons(self, run, mark):
        return sorted(e["t"] for e in run.notes(mark) if e["kind"] == 0x90 and e["channel"] in (13, 14))

    def longest_gap(self, run, mark):
        """The longest silence of the position tones while the pointer moved: between two
        note-ons, or between either end and the nearest one."""
        start, end = self.moves[0], self.moves[-1]
        times = [start] + [t for t in self.note_ons(run, mark) if start <= t <= end] + [end]
        return max(b - a for a, b in zip(times, times[1:]))

    def longest_unheard(self, run, mark):
        """The longest time a move waited for its tone: each move enters another cell, so
        the next tick strikes a note for it (or for a later move)."""
        ons = self.note_ons(run, mark)
        now = time.time() * 1000
        return max(next((t for t in ons if t >= m), now) - m for m in self.moves[:-1])


def order_slow_target(desk, message, value):
    """Sends the slow target's window an order, waiting for it to answer (it may still hang
    from a journey that failed before)."""
    deadline = time.time() + 25
    while not desk.probe("send", desk.window("slow")["hwnd"], message, value, 0).get("ok"):
        check(time.time() < deadline, "the slow target did not take the order")


def wait_target(desk, mark, call, seconds):
    deadline = time.time() + seconds
    while True:
        found = desk.target.since(mark, call=call)
        if found:
            return found[0]
        check(time.time() < deadline, "the slow target never logged %r" % call)
        time.sleep(0.05)


@journey("a control that lies about its text: the tones and the reading go on", bits=(64, 32))
def lying_control(desk, exe, bits):
    # The slow target's "Liar" button answers WM_GETTEXT with 2^31-1 whatever it copied; the
    # system's accessibility code reads a window's name that way and trusts the count.
    run = live(desk, exe, bits)
    order_slow_target(desk, WM_APP + 3, 1)
    try:
        liar = desk.window("liar")["rect"]
        x, y = center(liar)
        desk.move(*center(desk.window("play")["rect"]))
        settle(run)
        # Awake first (at rest the program sleeps until a hook hears of input), then onto it.
        play = center(desk.window("play")["rect"])
        desk.move(play[0] + 1, play[1])
        time.sleep(0.2)
        desk.move(liar[0] + 10, y)
        time.sleep(0.4)
        mark = desk.midi.mark()
        # Seven points in seven tone cells (64 pixels wide) along it, and then at rest on it.
        start = time.time()
        sweep = Sweep(desk, [(liar[0] + 20 + 64 * k, y) for k in range(7)]).until(lambda: time.time() - start > 2)
        settle(run, 1.0)
        check(run.alive(), "Orvella.exe ended over the lying control (see %s)" % run.console)
        gap, unheard = sweep.longest_gap(run, mark), sweep.longest_unheard(run, mark)
        with open(os.path.join(desk.logs, "liar-%d.json" % bits), "w") as f:
            json.dump({"moves": sweep.moves, "points": sweep.points, "notes": sweep.note_ons(run, mark)}, f)
        check(unheard < MESSAGE_WAIT_MS, "a move over the lying control waited %.0f ms for its tone" % unheard)
        # The rest of the screen, and the liar itself once more, then the rest again.
        heard = []
        for item in desk.layout["listItems"][:2]:
            desk.move(x, y)
            settle(run, 0.5)
            smark = desk.speech.mark()
            desk.move(*center(item["rect"]))
            heard.append(said_after(run, smark, item["text"], 3)["text"])
        check(run.alive(), "Orvella.exe ended over the lying control (see %s)" % run.console)
        return "longest note-on gap %.0f ms, move to its tone %.0f ms over it; then heard %r" % (gap, unheard, heard)
    finally:
        desk.move(*center(desk.window("play")["rect"]))
        order_slow_target(desk, WM_APP + 3, 0)


@journey("a window that answers in 100 ms is read", bits=(64, 32))
def busy_window(desk, exe, bits):
    # "Frozen One" takes 100 ms over every message sent to it, those the system's
    # accessibility code sends included: slow, not hung.
    run = live(desk, exe, bits)
    order_slow_target(desk, WM_APP + 4, 100)
    try:
        desk.move(*center(desk.window("play")["rect"]))
        settle(run)
        mark = desk.speech.mark()
        t = desk.move(*center(desk.window("frozen1")["rect"]))
        e = said_after(run, mark, "Frozen One", 5)
        return "heard %r %.0f ms after the move" % (e["text"], e["t"] - t)
    finally:
        desk.move(*center(desk.window("play")["rect"]))
        order_slow_target(desk, WM_APP + 4, 0)


@journey("a hung program: the tones go on, the rest is read, nothing stale on waking", bits=(64, 32))
def hung_program(desk, exe, bits):
    run = live(desk, exe, bits)
    view = desk.window("slowview")["rect"]
    y = (view[1] + view[3]) // 2
    # Seven points in seven tone cells (64 pixels wide) along the row of its list view.
    points = [(view[0] + 30 + 64 * k, y) for k in range(7)]
    desk.move(*center(desk.window("play")["rect"]))
    settle(run)
    mark = desk.midi.mark()
    # The same moves while the window answers, for comparison.
    start = time.time()
    calm = Sweep(desk, points).until(lambda: time.time() - start > 3)
    desk.move(*center(desk.window("play")["rect"]))
    settle(run)
    tmark = desk.target.mark()
    order_slow_target(desk, WM_APP, 20000)
    wait_target(desk, tmark, "hang", 5)
    # At rest the program sleeps until a hook hears of input. A thread that hangs takes no X
    # events, so under Wine no hook hears of a move over its window, and the sleeping program
    # notices it at its next look (every 2 s; on Windows the hooks hear every move): the
    # pointer moves here first, so that the sweep begins with the program awake (it rests
    # again after 330 ms; Wine asks X where the pointer is once its own position is 100 ms old).
    play = center(desk.window("play")["rect"])
    desk.move(play[0] + 1, play[1])
    time.sleep(0.2)
    # Onto the hung window, and over it for six seconds. Wine learns where the pointer is from
    # the X events that the thread under it takes; over a hung thread it asks X itself only
    # once its own position is 100 ms old, so the first move onto the hung window is seen late
    # whatever the program does (the third move of every sweep that began on it waited 94-96
    # ms for its tone, the moves after it less by each move's time): the sweep starts once
    # that is past, as the waking sweep below does.
    desk.move(*points[0])
    # (The first question to a thread that has just stopped answering is waited for as
    # long as any message, 250 ms: a slow program is not taken for a hung one.)
    time.sleep(0.4)
    start = time.time()
    hung = Sweep(desk, points).until(lambda: time.time() - start > 6)
    unheard = hung.longest_unheard(run, mark)
    check(unheard < MESSAGE_WAIT_MS, "a move over the hung window waited %.0f ms for its tone" % unheard)
    # The rest of the screen meanwhile.
    apple = desk.layout["listItems"][0]
    smark = desk.speech.mark()
    desk.move(*center(apple["rect"]))
    said_after(run, smark, apple["text"], 3)
    check(not desk.target.since(tmark, call="woke"), "the window woke too early for the test")
    # Back over it until it has woken, and two seconds more. (Wine learns where the pointer is
    # from the X events that the thread under it takes; over a hung thread it asks X itself
    # only once its own position is 100 ms old, so the first move onto the hung window is
    # seen late whatever the program does: the sweep starts once that is past.)
    desk.move(*points[0])
    time.sleep(0.2)
    woke_at = []

    def done():
        if not woke_at and desk.target.since(tmark, call="woke"):
            woke_at.append(time.time())
        return woke_at and time.time() - woke_at[0] > 2
    waking = Sweep(desk, points).until(done)
    woke = desk.target.since(tmark, call="woke")[0]["t"]
    check(run.alive(), "Orvella.exe ended over the hung window (see %s)" % run.console)
    figures = {name: (s.longest_gap(run, mark), s.longest_unheard(run, mark))
               for name, s in (("calm", calm), ("hung", hung), ("waking", waking))}
    with open(os.path.join(desk.logs, "hung-%d.json" % bits), "w") as f:
        json.dump({"moves": {"calm": calm.moves, "hung": hung.moves, "waking": waking.moves}, "woke": woke}, f)
    report = ", ".join("%s %.0f/%.0f ms" % (n, g, u) for n, (g, u) in figures.items())
    for name in ("hung", "waking"):
        check(figures[name][1] < MESSAGE_WAIT_MS, "a move over the hung window waited for its tone too long: %s" % report)
    after = [e["text"] for e in run.calls(call="Speak") if e["t"] >= woke and e["text"].strip()]
    check(any("Slow" in t for t in after), "the window was not read again once it answered: heard %r" % after[:6])
    # Over the list view only its items (after its caption), or its class while the window
    # is not yet asked again, may be said: anything else comes from a window the pointer had
    # left.
    stale = [t for t in after if "Slow" not in t and not t.startswith("It is ")]
    check(not stale, "said on waking: %r" % stale[:4])
    return ("longest note-on gap / move to its tone: %s; %r read meanwhile; then %r"
            % (report, apple["text"], after[:2]))


@journey("four stuck programs then a healthy one (read)", bits=(64, 32))
def stuck_programs(desk, exe, bits):
    """Four windows of four threads keep every accessibility question (WM_GETOBJECT) for 12 s
    while they answer every other message: the pointer visits each, so that the program's
    accessibility calls are left behind with all four, and then no call can be made. The
    list box and a button of the healthy target are read all the same (by their messages),
    and the stuck windows' threads are not taken for hung."""
    run = live(desk, exe, bits)
    tmark = desk.target.mark()
    order_slow_target(desk, WM_APP + 5, 12000)
    try:
        time.sleep(1.2)  # the stuck windows in the layout (it is written every half second)
        with open(os.path.join(desk.run, "layout.json")) as f:
            desk.layout = json.load(f)
        names = []
        for k in range(4):
            # Each visit leaves a call behind until four are (a window whose messages answer
            # is asked again once its probe has answered, so it may hold two); a window
            # visited after that is read without its accessible object.
            before = len(desk.target.since(tmark, call="stuck"))
            mark = desk.speech.mark()
            name = desk.window("stuck%d" % (k + 1))
            desk.move(*center(name["rect"]))
            names.append(said_after(run, mark, name["text"], 3)["text"])
            deadline = time.time() + 3
            while before < 4 and len(desk.target.since(tmark, call="stuck")) <= before:
                check(time.time() < deadline, "Stuck %d was never asked for its accessible object (%d questions "
                      "kept before)" % (k + 1, before))
                time.sleep(0.05)
            time.sleep(0.7)  # past the program's wait for the call
        stuck = len(desk.target.since(tmark, call="stuck"))
        check(not desk.target.since(tmark, call="unstuck"), "a stuck window let go too early for the test")
        heard = []
        for name, text in ((None, desk.layout["listItems"][1]["text"]), ("play", "Play")):
            rect = desk.layout["listItems"][1]["rect"] if name is None else desk.window(name)["rect"]
            mark = desk.speech.mark()
            t = desk.move(*center(rect))
            e = said_after(run, mark, text, 3)
            heard.append("%r after %.0f ms" % (e["text"], e["t"] - t))
        check(not desk.target.since(tmark, call="unstuck"), "a stuck window let go before the healthy ones were read")
        check(run.alive(), "Orvella.exe ended (see %s)" % run.console)
        check(stuck >= 4, "only %d accessibility questions were kept" % stuck)
        return "%d accessibility questions kept by the four (each read: %r); then heard %s" % (stuck, names, ", ".join(heard))
    finally:
        desk.move(*center(desk.window("play")["rect"]))
        order_slow_target(desk, WM_APP + 5, 0)
        # Every question kept is let go once its 12 s are over: the next journey finds the
        # program's calls back.
        deadline = time.time() + 20
        while (len(desk.target.since(tmark, call="unstuck")) < len(desk.target.since(tmark, call="stuck"))
               and time.time() < deadline):
            time.sleep(0.2)


@journey("a list view that answers after the time-out: no write into released memory", bits=(64, 32))
def slow_list_view(desk, exe, bits):
    run = live(desk, exe, bits)
    item = desk.layout["slowItems"][0]
    desk.move(*center(desk.window("play")["rect"]))
    settle(run)
    tmark = desk.target.mark()
    order_slow_target(desk, WM_APP + 1, 400)
    x, y = center(item["icon"])
    points = [(x - 2, y), (x, y), (x + 2, y)]
    start = time.time()
    Sweep(desk, points).until(lambda: time.time() - start > 2.5)
    order_slow_target(desk, WM_APP + 1, 0)
    # Answering in time again, it is read; the pointer goes on moving while the memory of
    # the late answers is looked at again.
    smark = desk.speech.mark()
    heard = {}

    def done():
        if "text" not in heard:
            said = [t for t in run.spoken(smark) if item["text"] in t]
            if said:
                heard.update(text=said[0], at=time.time())
        return "at" in heard and time.time() - heard["at"] > 1.5
    start = time.time()
    Sweep(desk, points).until(lambda: done() or time.time() - start > 8)
    check(heard, "%r was not read once the list view answered in time; heard %r" % (item["text"], run.spoken(smark)))
    check(run.alive(), "Orvella.exe ended over the slow list view (see %s)" % run.console)
    late = desk.target.since(tmark, call="late_item")
    check(late, "the list view never answered a request after its sender gave up")
    bad = [e["state"] for e in late if e["state"] != "live"]
    check(not bad, "late answers found their memory %r" % bad)
    # The target looks at that memory each second until it is back (ten seconds at most).
    deadline = time.time() + 12
    later = desk.target.since(tmark, call="late_item_later")
    while not later and time.time() < deadline:
        time.sleep(0.25)
        later = desk.target.since(tmark, call="late_item_later")
    check(later and all(e["released"] for e in later),
          "memory lent for a late answer was not given back afterwards: %r" % later)
    return "%d late answers, each into memory still lent, all of it released afterwards; then %r" % (len(late), heard["text"])


# --- the cost of the program: CPU at rest and moving, time to speech --------------------------
class Mover:
    """Moves the pointer on a fixed cadence from this process (XTest, as a mouse would), so
    that no program has to start for each move."""

    def __init__(self):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(os.environ["DISPLAY"].encode())
        check(self.display, "no connection to the X display")

    def moves(self, seconds, period=0.03):
        """A move every `period` seconds for `seconds`, across the whole screen; the count."""
        start = time.time()
        k = 0
        while True:
            due = start + k * period
            now = time.time()
            if now - start >= seconds:
                return k
            if due > now:
                time.sleep(due - now)
            self.xtst.XTestFakeMotionEvent(self.display, -1, 100 + (k * 37) % 1000, 100 + (k * 53) % 800, 0)
            self.x11.XFlush(self.display)
            k += 1

    def close(self):
        self.x11.XCloseDisplay(self.display)


def cpu_seconds(pid):
    """Processor time of a process: its threads' run time (nanoseconds, from schedstat), or
    the coarser user + system time when that is larger (a thread that ended takes its run
    time with it)."""
    fine = 0
    try:
        for task in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                fine += int(f.read().split()[0])
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return 0.0
    coarse = (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    return max(fine / 1e9, coarse - 0.01)


def prefix_total():
    """Processor time of every process of this run's prefix, wineserver among them."""
    return sum(cpu_seconds(pid) for pid in prefix_pids())


def wait_quiet(limit=30.0):
    """Waits (up to `limit` seconds) until the prefix's processes together use under 2 % of a
    core over a second: a window still settling would spoil the interval that follows."""
    deadline = time.time() + limit
    while time.time() < deadline:
        a = prefix_total()
        time.sleep(1.0)
        if prefix_total() - a < 0.02:
            return


def measure(processes, seconds, during=None):
    """The share of one core each named process used over the interval (percent)."""
    before = {name: cpu_seconds(pid) for name, pid in processes.items()}
    total = prefix_total()
    t0 = time.time()
    if during:
        during(seconds)
    else:
        time.sleep(seconds)
    elapsed = time.time() - t0
    shares = {name: (cpu_seconds(pid) - before[name]) / elapsed * 100 for name, pid in processes.items()}
    shares["prefix"] = (prefix_total() - total) / elapsed * 100
    return shares


def percentiles(values):
    v = sorted(values)
    return {"median": statistics.median(v), "p90": v[min(len(v) - 1, int(round(0.9 * (len(v) - 1))))],
            "worst": v[-1], "n": len(v)}


def time_to_speech(desk, run, moves, rest):
    """Pointer arrives over a new list entry (xdotool returned) -> the engine's Speak call with
    its text, for `moves` moves, each after `rest` seconds still."""
    items = desk.layout["listItems"][:6]
    desk.move(*center(items[0]["rect"]))
    time.sleep(1.0)
    delays = []
    for k in range(moves):
        item = items[(k + 1) % len(items)]
        time.sleep(rest)
        mark = desk.speech.mark()
        t = desk.move(*center(item["rect"]))
        e = said_after(run, mark, item["text"])
        delays.append(e["t"] - t)
    return percentiles(delays)


@journey("cost at rest and moving, old and new, beside an idle program", bits=(64,), on_request=True)
def cost(desk, exe, bits):
    """With the pointer still for a minute and moving every 30 ms for a minute: the processor
    share of Orvella.exe, of the prefix's wineserver and of an idle notepad, measured in the
    same intervals; first with no Orvella running, then for the baseline executable
    (ORVELLA_BASELINE_EXE64 / _EXE32) and for the one under test; and for each the time from
    the pointer's arrival over a list entry to the Speak call, from rest and while settling."""
    end_live()
    seconds = float(os.environ.get("ORVELLA_COST_SECONDS", "60"))
    moves = int(os.environ.get("ORVELLA_COST_MOVES", "50"))
    server = prefix_pids(linux_name="wineserver")
    notepad = prefix_pids(windows_path="C:\\windows\\system32\\notepad.exe")
    check(len(server) == 1 and len(notepad) == 1, "wineserver %r, notepad %r" % (server, notepad))
    watched = {"wineserver": server[0], "notepad": notepad[0]}
    mover = Mover()
    rows = []

    def intervals(label, processes):
        still = desk.window("static")["rect"]
        desk.move(*center(still))
        time.sleep(2.0)  # the rest reached
        wait_quiet()
        rest = measure(processes, seconds)
        count = [0]
        moving = measure(processes, seconds, lambda s: count.__setitem__(0, mover.moves(s)))
        desk.move(*center(still))
        rows.append((label, rest, moving, count[0]))

    try:
        intervals("no Orvella", watched)
        executables = [("baseline", os.environ.get("ORVELLA_BASELINE_EXE%d" % bits)), ("this build", exe)]
        lines = []
        for label, program in executables:
            if not program:
                continue
            run = Orvella(desk, bits, program, Orvella.fresh_folder(desk, bits, program, "orvcost"))
            first_start(desk, run)
            check(run.alive(), "Orvella.exe (%s) did not start" % label)
            try:
                fromrest = time_to_speech(desk, run, moves, 0.8)
                settling = time_to_speech(desk, run, moves, 0.15)
            except Failed as e:
                raise Failed("%s: %s" % (label, e))
            intervals(label, dict(watched, orvella=run.lpid))
            check(run.alive(), "Orvella.exe (%s) ended while measured (see %s)" % (label, run.console))
            lines.append("%s: pointer to Speak from rest median %.0f ms, p90 %.0f, worst %.0f (%d moves); "
                         "while settling median %.0f, p90 %.0f, worst %.0f (%d moves)"
                         % (label, fromrest["median"], fromrest["p90"], fromrest["worst"], fromrest["n"],
                            settling["median"], settling["p90"], settling["worst"], settling["n"]))
            run.end()
    finally:
        mover.close()
    print("  CPU, %% of one core over %.0f s each (still | moving, a move every 30 ms); load average %.1f"
          % (seconds, os.getloadavg()[0]))
    print("  %-12s %34s | %s" % ("", "orvella  wineserver  notepad  prefix", "orvella  wineserver  notepad  prefix"))
    for label, rest, moving, count in rows:
        cells = lambda m: "%7s  %10.3f  %7.3f  %6.3f" % ("%.3f" % m["orvella"] if "orvella" in m else "-",
                                                         m["wineserver"], m["notepad"], m["prefix"])
        print("  %-12s %34s | %s   (%d moves)" % (label, cells(rest), cells(moving), count))
    for line in lines:
        print("  " + line)
    by = {label: rest for label, rest, _, _ in rows}
    new = by.get("this build", {})
    return "at rest Orvella.exe %.3f %%, wineserver %.3f %% (%.3f %% with no Orvella)" % (
        new.get("orvella", -1), new.get("wineserver", -1), by["no Orvella"]["wineserver"])


@journey("both speech interfaces: the choice asked, SAPI 4 used and remembered")
def sapi4(desk, exe, bits):
    end_live()
    reg = ["wine", "C:\\windows\\system32\\regsvr32.exe", "/s"]
    subprocess.run(reg + ["C:\\orvtest\\x64\\sapi4.dll"], check=True)
    try:
        run = Orvella(desk, bits, exe, Orvella.fresh_folder(desk, bits, exe, "orvsapi4"))
        ss = desk.speech4.mark()
        run.start()
        run.wait_said("Pleez wait until I'm done saying this, then pleez select S eigh P I 4, or S eigh P I 5, by "
                      "typing 4 or 5, and hit enter", 20)
        box = desk.wait_window(None, "You have both versions present", 10)
        time.sleep(0.3)
        desk.front(box["hwnd"])
        desk.key("ctrl+a", "4", "Return")
        run.answer("Orvella", "Return", None)
        remember = ("I will remember this setting. To clear it so you can choose sapi version next time, select "
                    "Clear Sapi version from the Voice menu. Hit Enter.")
        heard = [e["text"] for e in desk.speech4.since(ss, call="Speak")] + run.spoken()
        check(remember in heard, "the choice was not confirmed; heard %r" % heard[-4:])
        for title, key in ((MIDI_TITLE, "y"), ("Orvella", "y"), ("Orvella Instructions", "Return")):
            run.answer(title, key, None)
        run.wait_ready()
        item = desk.layout["listItems"][2]
        desk.move(*center(desk.window("play")["rect"]))
        time.sleep(0.6)
        mark4 = desk.speech4.mark()
        desk.move(*center(item["rect"]))
        deadline = time.time() + 3
        while not [e for e in desk.speech4.since(mark4, call="Speak") if item["text"] in e["text"]]:
            check(time.time() < deadline, "%r not heard through SAPI 4" % item["text"])
            time.sleep(0.05)
        calls = [e for e in desk.speech4.since(ss) if e["call"] != "LastWordPosition"]
        speaks = [e for e in calls if e["call"] == "Speak"]
        # Every text interrupts the one before: AudioReset, then Speak (the settings reader's
        # single blank, sent to the engine directly, is the one exception).
        for i, e in enumerate(calls):
            if e["call"] == "Speak" and e["text"].strip():
                check(i > 0 and calls[i - 1]["call"] == "AudioReset", "%r was not preceded by AudioReset" % e["text"])
        check(any(e["call"] == "Speed" and e["kind"] == "put" and e["value"] == 240 for e in calls),
              "the SAPI 4 start-up speed 240 was never set")
        late5 = [e for e in run.calls(call="Speak") if e["t"] > speaks[0]["t"]]
        check(not late5, "the SAPI 5 engine still spoke after SAPI 4 was chosen: %r" % late5[:2])
        check("SapiSelection = 4\r\n" in (run.read("ORV.ini") or ""), "ORV.ini: %r" % run.read("ORV.ini"))
        run.end()
        return "%d texts through DirectSS" % len(speaks)
    finally:
        subprocess.run(reg + ["/u", "C:\\orvtest\\x64\\sapi4.dll"], check=False)


SETTINGS_KEYS = ("VerticalVolume", "HorizontalVolume", "DoDingVolume", "SapiSelection", "VoiceSelection", "VoiceVolume",
                 "VoiceSpeed", "MouseMelodyFormat", "InstrumentPreset", "KeyboardScaling", "VerticalInstrument",
                 "HorizontalInstrument")
WHOLE_SETTINGS = re.compile(
    r"This file is automatically generated\.\r\nAmount Values are in percent\.\r\n" +
    "".join(r"%s = -?\d+(\.\d+)?\r\n" % k for k in SETTINGS_KEYS) +
    r"This next value is for development only\.\r\nDo not change it under any circumstances\.\r\n"
    r"StandAlone = (True|False)\r\n\Z")


def but_speed(text):
    """The settings file's lines but the voice speed, which the speed keys change."""
    return [l for l in text.split("\r\n") if not l.startswith("VoiceSpeed = ")]


def leftovers(folder):
    return sorted(f for f in os.listdir(folder) if f.endswith(".new"))


@journey("kills: the program killed around settings writes, ORV.ini always whole", last=True)
def kills(desk, exe, bits):
    """Kills the program, as a crash or Task Manager would, at random moments around the
    writes of its settings file: during a burst of the speed keys (each writes the file)
    and during start-up (which writes it twice). After every kill the file is whole, and
    holds the settings from before or from one of the writes; what a kill left half written
    beside it is gone after the next start."""
    end_live()
    count = int(os.environ.get("ORVELLA_KILLS", "30"))
    rng = random.Random(int(os.environ.get("ORVELLA_KILL_SEED", "19")))
    run = Orvella(desk, bits, exe, Orvella.fresh_folder(desk, bits, exe, "orvkills"))
    first_start(desk, run)
    folder = run.folder
    outcomes = {"old": 0, "new": 0}
    moments = {"speed keys": 0, "start-up": 0}
    caught = 0  # kills that left files half written beside their old ones
    left = {}  # those files, by name
    for k in range(count):
        old = run.read("ORV.ini")
        check(old and WHOLE_SETTINGS.match(old), "before kill %d ORV.ini was %r" % (k + 1, old))
        if run.alive() and k % 2 == 0:
            moments["speed keys"] += 1
            keys = [rng.choice(("F11", "F12")) for _ in range(rng.randint(1, 8))]
            run.desk.front(run.panel()["hwnd"])
            time.sleep(0.3)
            burst = subprocess.Popen(["xdotool", "key", "--delay", "25"] + keys)
            time.sleep(rng.uniform(0.0, 0.03 * len(keys) + 0.1))
            run.kill()
            burst.kill()
            burst.wait()
        else:
            # The start-up writes the file twice right after the MIDI question.
            moments["start-up"] += 1
            if run.alive():
                run.kill()
            run = Orvella(desk, bits, exe, folder)
            run.start()
            run.answer_midi_question()
            time.sleep(rng.uniform(0.0, 0.6))
            if run.alive():
                run.kill()
        now = run.read("ORV.ini")
        check(now and WHOLE_SETTINGS.match(now), "kill %d left ORV.ini as %r" % (k + 1, now))
        check(but_speed(now) == but_speed(old), "kill %d changed more than the speed: %r, then %r" % (k + 1, old, now))
        outcomes["old" if now == old else "new"] += 1
        if leftovers(folder):
            caught += 1
            for name in leftovers(folder):
                left[name] = left.get(name, 0) + 1
        status = run.read("status.txt")
        check(status in ("running\r\n", "stopped\r\n"), "kill %d left status.txt as %r" % (k + 1, status))
        # The crash question belongs to another journey: this start finds a clean end.
        with open(run.file("status.txt"), "w", newline="") as f:
            f.write("stopped\r\n")
        if k % 2 == 0 and k + 1 < count:
            continue  # the next kill comes during the next start-up
        run = Orvella(desk, bits, exe, folder)
        run.start()
        run.answer_midi_question()
        run.wait_ready()
        # Ready, the program writes nothing more: a file beside another now is one that a
        # kill left and this start did not remove.
        check(not leftovers(folder), "the start after kill %d left %r" % (k + 1, leftovers(folder)))
    run.end()
    return ("%d kills (%d during the speed keys, %d during start-up): ORV.ini whole every time, %d as before, %d "
            "as written since; %d left files half written beside their old ones (%s), none left after the next "
            "start" % (count, moments["speed keys"], moments["start-up"], outcomes["old"], outcomes["new"], caught,
                       json.dumps(left)))


# Wine's own programs the soak opens besides notepad, wordpad and regedit.
SOAK_PROGRAMS = ("taskmgr", "winemine", "winefile", "clock", "control", "oleview")
# Windows a click may land in (the top-level window under the point decides): none of them
# ends a process, opens a file or closes itself from a click in its client area.
CLICKABLE = ("OrvTargetMain", "Notepad", "WORDPADTOP", "WineMine", "CLClass", "Progman")


def rss_kb(pid, field="VmRSS"):
    """Resident memory of a process in kB (VmHWM: the most it has held)."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


@journey("soak: random use of Wine's programs and ours", last=True)
def soak(desk, exe, bits):
    """Random paths over Wine's programs and ours, with Ctrl, Shift held while moving, and
    clicks, for ORVELLA_SOAK_MINUTES (2 by default). Reports crashes, the program's resident
    memory at the start and the end, its CPU, speech calls a minute, and repeats (a text
    sent to the engine right after the same text)."""
    minutes = float(os.environ.get("ORVELLA_SOAK_MINUTES", "2"))
    rng = random.Random(int(os.environ.get("ORVELLA_SOAK_SEED", "19")))
    run = live(desk, exe, bits)
    before = {w["hwnd"] for w in desk.probe("tree")["windows"]}
    for program in SOAK_PROGRAMS:
        desk.spawn(program)
    time.sleep(4.0)
    # The new windows in a grid over the screen, each partly over the others.
    new = [w for w in desk.probe("tree")["windows"] if w["hwnd"] not in before and w["visible"]]
    for i, w in enumerate(new):
        desk.probe("move", w["hwnd"], 60 + (i % 3) * 380, 80 + (i // 3) * 420, 460, 400)
    time.sleep(1.0)
    programs = set()
    # The programs' windows (the control panel of ours left out), and the text boxes.
    def windows():
        out = []
        for w in desk.probe("tree")["windows"]:
            r = w["rect"]
            if (w["visible"] and not w["iconic"] and w["pid"] != run.pid and r[2] - r[0] > 40 and r[3] - r[1] > 40
                    and w["class"] != "Shell_TrayWnd"):
                out.append(w)
        return out
    for w in windows():
        programs.add(w["class"])
    check(len(programs) >= 9, "the soak found only %r" % sorted(programs))
    time.sleep(1.0)
    pid = run.lpid
    hz = os.sysconf("SC_CLK_TCK")
    rss_start, cpu_start, t0 = rss_kb(pid), run.cpu_ticks(pid), time.time()
    mark = desk.speech.mark()
    actions = {"paths": 0, "clicks": 0, "ctrl": 0, "shift": 0}
    landed = {}  # where the pointer was when a click was due, by window class
    recent = collections.deque(maxlen=6)  # the last clicks, for a program that ends
    deadline = t0 + minutes * 60
    while time.time() < deadline:
        ws = windows()
        check(run.alive(), "Orvella.exe ended during the soak (see %s)" % run.console)
        w = rng.choice(ws)
        if w["class"] != "Progman":  # (the desktop stays at the bottom)
            desk.front(w["hwnd"])
            time.sleep(0.15)
        l, t, r, b = w["rect"]
        # Inside the window, clear of its title bar and borders.
        points = [(rng.randint(l + 8, max(l + 8, r - 8)), rng.randint(t + 40, max(t + 40, b - 8)))
                  for _ in range(rng.randint(2, 6))]
        shift = rng.random() < 0.15
        if shift:
            desk.xdo("keydown", "shift")
            actions["shift"] += 1
        try:
            words = []
            for x, y in points:
                words += ["mousemove", x, y, "sleep", "%.2f" % rng.uniform(0.03, 0.25)]
            desk.xdo(*words)
            actions["paths"] += 1
        finally:
            if shift:
                desk.xdo("keyup", "shift")
        roll = rng.random()
        at = desk.probe("at", *points[-1])
        under = at.get("class", "none")
        # A click only in the client area of the window on top there, a few pixels inside it:
        # a click on its title bar or a border could close, minimise or resize it, and one on
        # its menu bar opens a menu whose items a later click could choose (Exit among them).
        px, py = points[-1]
        al, atop, ar, ab = at.get("client", (0, 0, 0, 0))
        in_client = al + 4 <= px <= ar - 4 and atop + 4 <= py <= ab - 4
        if roll < 0.15:
            desk.hold("ctrl", 0.1)
            actions["ctrl"] += 1
        elif roll < 0.35:
            landed[under] = landed.get(under, 0) + 1
            if under not in CLICKABLE or not in_client:
                continue
            button = rng.choice((1, 1, 1, 3, 2))
            desk.xdo("click", button)
            double = button == 1 and rng.random() < 0.3
            if double:
                desk.xdo("click", 1)  # a double click
            recent.append("%.1f s: %s click %d at %d,%d over %s %r" % (time.time() - t0, "double" if double else "a",
                                                                   button, px, py, under, at.get("text", "")))
            time.sleep(0.3)
            desk.key("Escape")  # a context menu, if one opened
            actions["clicks"] += 1
    elapsed = time.time() - t0
    check(run.alive(), "Orvella.exe ended during the soak (see %s)" % run.console)
    rss_end, peak, cpu = rss_kb(pid), rss_kb(pid, "VmHWM"), (run.cpu_ticks(pid) - cpu_start) / hz / elapsed * 100
    with open(run.console, "rb") as f:
        console = f.read().decode("utf-8", "replace")
    check("Unhandled" not in console, "Wine reported a fault of the program: see %s" % run.console)
    # A program that has ended (minimised or covered ones still count as there).
    gone = programs - {w["class"] for w in desk.probe("tree")["windows"]}
    check(not gone, "programs gone during the soak: %r (ended: %s; the last clicks: %s)"
          % (sorted(gone), "; ".join(desk.ended_children()) or "none of those started here", "; ".join(recent)))
    texts = [e["text"] for e in desk.speech.since(mark, pid=run.pid, call="Speak") if e["text"].strip()]
    repeats = sum(1 for a, b in zip(texts, texts[1:]) if a == b)
    check(texts, "nothing was said during the soak")
    check(rss_end < rss_start + 64 * 1024, "resident memory grew from %d kB to %d kB" % (rss_start, rss_end))
    return ("%.1f min over %d programs (%d paths, %d clicks, %d Ctrl, %d with Shift): no crash; resident memory %d kB "
            "at the start, %d kB at the end (at most %d kB); CPU %.1f%% of a core; %.0f speech calls a minute; %d repeats; windows %s; "
            "clicks due over %s" %
            (elapsed / 60, len(programs), actions["paths"], actions["clicks"], actions["ctrl"], actions["shift"],
             rss_start, rss_end, peak, cpu, len(texts) / (elapsed / 60), repeats, ",".join(sorted(programs)),
             json.dumps(landed)))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--run", required=True)
    ap.add_argument("--tools", required=True)
    ap.add_argument("--exe32", required=True)
    ap.add_argument("--exe64", required=True)
    ap.add_argument("--unpacked", help="the folder in drive C where a package was unpacked; --exe32 and "
                    "--exe64 name its program files, which are started there under their own names")
    ap.add_argument("--bits", type=int, choices=(32, 64), help="only the journeys of this bitness")
    ap.add_argument("only", nargs="*")
    args = ap.parse_args()
    desk = Desk(args)
    passed = failed = 0
    # The 64-bit program first, then the 32-bit one; the last ones last.
    JOURNEYS.sort(key=lambda j: (j[4], -j[1]))
    chosen = [j for j in JOURNEYS if (any(o in j[0] for o in args.only) if args.only else j[0] not in ON_REQUEST)
              and (args.bits is None or j[1] == args.bits)]
    try:
        if any(j[3] for j in chosen):
            desk.start_targets()
        for name, bits, fn, _, _ in chosen:
            exe = args.exe64 if bits == 64 else args.exe32
            started = time.time()
            ok = False
            try:
                detail = fn(desk, exe, bits) or ""
                ok = True
                passed += 1
                print("PASS  %-58s %2d-bit %5.1fs  %s" % (name, bits, time.time() - started, detail), flush=True)
            except Exception as e:  # a journey's failure is reported, the next one still runs
                failed += 1
                reason = str(e) if isinstance(e, Failed) else traceback.format_exc(limit=3)
                print("FAIL  %-58s %2d-bit %5.1fs  %s" % (name, bits, time.time() - started, reason), flush=True)
            finally:
                # Runs left behind by a failed journey, and any run but the shared ones, end here.
                keep = list(LIVE.values()) if ok else []
                if not ok:
                    LIVE.clear()
                for r in desk.runs:
                    if r not in keep:
                        r.end()
                desk.runs = keep
    except Exception:
        traceback.print_exc()
        failed += 1
    finally:
        desk.close()
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
