#!/usr/bin/env python3
"""End-to-end journeys of Orvella.exe under Wine, asserted on the test doubles' logs.

Started by run.sh, which has made the prefix, started Xvfb and installed the doubles;
this file starts the target programs, drives the pointer and the keys with xdotool the
way a user would, and reads what the program said (sapi5.log), played (midi.log) and
wrote (its files, the registry, the clipboard, mail.log).
"""
import argparse
import json
import os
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
        self.proc = subprocess.Popen(["wine", exe, "serve"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True, bufsize=1)

    def __call__(self, *words):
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
        self.probe = Probe("C:\\orvtest\\x64\\probe.exe")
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

    def hold(self, key, seconds):
        self.xdo("keydown", key)
        time.sleep(seconds)
        self.xdo("keyup", key)

    # --- the programs --------------------------------------------------------------------------
    def spawn(self, *command, cwd=None):
        p = subprocess.Popen(["wine"] + list(command), cwd=cwd, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        self.children.append(p)
        return p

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

    def __init__(self, desk, bits, exe, folder):
        self.desk = desk
        self.bits = bits
        self.folder = folder  # Linux path of the program folder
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
        exe = "C:\\%s\\Orvella.exe" % os.path.basename(self.folder)
        # What Wine says about the process (a crash's backtrace among it) is kept per run.
        Orvella.count += 1
        self.console = os.path.join(self.desk.logs, "orvella-%02d-%s.txt" % (Orvella.count, os.path.basename(self.folder)))
        before = self.program_pids()
        with open(self.console, "wb") as out:
            self.proc = subprocess.Popen(["wine", exe], cwd=self.folder, stdout=out, stderr=subprocess.STDOUT)
        deadline = time.time() + 20
        while True:
            new = self.program_pids() - before
            if new:
                self.lpid = min(new)
                break
            check(time.time() < deadline, "no process runs %s" % exe)
            time.sleep(0.05)
        self.desk.runs.append(self)
        created = self.wait_speech(lambda e: e["call"] == "Create", 20, any_pid=True)
        self.pid = created["pid"]
        check(created["bits"] == self.bits, "the engine was created by a %d-bit process" % created["bits"])

    def program_pids(self):
        """The Linux processes that run this folder's Orvella.exe: Wine names such a process
        by the Windows path of its executable (its first argument)."""
        path = ("C:\\%s\\Orvella.exe" % os.path.basename(self.folder)).lower().encode()
        pids = set()
        for d in os.listdir("/proc"):
            if not d.isdigit():
                continue
            try:
                with open("/proc/%s/cmdline" % d, "rb") as f:
                    first = f.read().split(b"\0")[0]
            except OSError:
                continue
            if first.lower() == path:
                pids.add(int(d))
        return pids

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
        self.desk.probe("front", r["hwnd"])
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
        self.desk.probe("front", hwnd)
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


def journey(name, bits=(64,)):
    def register(fn):
        for b in bits:
            JOURNEYS.append((name, b, fn))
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


def start_used(desk, exe, bits):
    """A start in a folder used before, whatever the last run left: a crash question is
    answered No, a learning message closed, the MIDI question answered Yes."""
    folder = os.path.join(desk.drive_c, "orv%d" % bits)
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


@journey("first start: MIDI question, terms, instructions", bits=(64, 32))
def first_start_journey(desk, exe, bits):
    end_live()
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
    return "%d texts spoken, mapper opened %d times" % (len(said), len(opens))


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
    run = live(desk, exe, bits)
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
    desk.probe("front", box["hwnd"])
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


def run_value(bits):
    r = subprocess.run(["wine", "reg", "query", RUN_KEY, "/v", "Orvella", "/reg:%d" % bits], capture_output=True,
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


@journey("a crash report: the clipboard and the mail link")
def crash_report(desk, exe, bits):
    run = live(desk, exe, bits)
    mail_mark = desk.mail.mark()
    run.menu("alt+t", "Return")
    run.answer("Crash Report Dialog", "y", None)
    run.wait_said("Please use this mode to find and Right Click on the object", 30, contains=True)
    time.sleep(0.3)
    desk.move(*center(desk.window("play")["rect"]))
    time.sleep(0.3)
    desk.xdo("click", 3)
    desk.key("Escape")
    run.wait_said("I have asked your browser to create an email message", 10, contains=True)
    clip = desk.probe("clipboard")
    text = clip.get("unicode") or ""
    lines = text.split("\r\n")
    check(len(lines) == 7 and lines[0] == "mOfficialClassName = Button" and lines[6] == "maccParent = ",
          "the clipboard holds %r" % text)
    deadline = time.time() + 10
    while not desk.mail.since(mail_mark) and time.time() < deadline:
        time.sleep(0.1)
    opened = desk.mail.since(mail_mark)
    check(opened, "the mail program was not started")
    link = " ".join(opened[-1]["args"])
    check(link.startswith("mailto:") and link.endswith("?subject=CrashReport"), "the mail link was %r" % link)
    run.hide_panel()
    return "clipboard %d lines, link %r" % (len(lines), link)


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
        desk.probe("front", box["hwnd"])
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


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--run", required=True)
    ap.add_argument("--tools", required=True)
    ap.add_argument("--exe32", required=True)
    ap.add_argument("--exe64", required=True)
    ap.add_argument("only", nargs="*")
    args = ap.parse_args()
    desk = Desk(args)
    passed = failed = 0
    JOURNEYS.sort(key=lambda j: -j[1])  # the 64-bit program first, then the 32-bit one
    try:
        desk.start_targets()
        for name, bits, fn in JOURNEYS:
            if args.only and not any(o in name for o in args.only):
                continue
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
