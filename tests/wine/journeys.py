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
TICK_MS = 30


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

    def glide(self, points, pause=0.05):
        for x, y in points:
            self.move(x, y)
            time.sleep(pause)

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

    def edit_lines(self):
        return self.probe("edit", self.apps["notepad"]["hwnd"])["lines"]

    def regedit_items(self):
        return self.probe("listview", self.apps["regedit"]["hwnd"])["items"]

    def close(self):
        self.probe.close()


class Orvella:
    """One run of Orvella.exe from its folder in the prefix."""

    def __init__(self, desk, bits, exe, folder):
        self.desk = desk
        self.bits = bits
        self.folder = folder  # Linux path of the program folder
        self.exe = exe
        self.proc = None
        self.pid = None  # the Windows process id, as the doubles log it
        self.speech_mark = self.midi_mark = 0
        self.boxes_seen = set()

    @staticmethod
    def fresh_folder(desk, bits, exe):
        folder = os.path.join(desk.drive_c, "orv%d" % bits)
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
        exe = "C:\\orv%d\\Orvella.exe" % self.bits
        self.proc = subprocess.Popen(["wine", exe], cwd=self.folder, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        self.desk.children.append(self.proc)
        created = self.wait_speech(lambda e: e["call"] == "Create", 20, any_pid=True)
        self.pid = created["pid"]
        check(created["bits"] == self.bits, "the engine was created by a %d-bit process" % created["bits"])

    def linux_pid(self):
        for d in os.listdir("/proc"):
            if not d.isdigit():
                continue
            try:
                with open("/proc/%s/cmdline" % d, "rb") as f:
                    cmd = f.read()
            except OSError:
                continue
            if b"orv%d\\Orvella.exe" % self.bits in cmd or b"orv%d/Orvella.exe" % self.bits in cmd:
                return int(d)
        return None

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
            if r.get("ok") and r["hwnd"] not in self.boxes_seen:
                break
            check(time.time() < deadline, "no box titled %r" % title)
            time.sleep(0.05)
        self.boxes_seen.add(r["hwnd"])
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
        """Start-up is over when the poll timer runs: the first tick reads the keys and the pointer."""
        self.desk.wait_window(None, PANEL_TITLE, seconds)

    def panel(self):
        return self.desk.wait_window(None, PANEL_TITLE, 5)

    def menu(self, *keys):
        """Brings the control panel forward (as Alt+Tab would) and types keys into its menus."""
        hwnd = self.panel()["hwnd"]
        self.desk.probe("front", hwnd)
        time.sleep(0.5)
        self.desk.key(*keys)

    def wait_exit(self, seconds=15):
        try:
            return self.proc.wait(seconds)
        except subprocess.TimeoutExpired:
            raise Failed("Orvella.exe did not end within %ss" % seconds)

    def kill(self):
        """Ends the process the way a crash would: at once, with no clean-up."""
        pid = self.linux_pid()
        check(pid is not None, "no Linux process runs Orvella.exe")
        os.kill(pid, signal.SIGKILL)
        self.wait_exit(10)
        time.sleep(0.5)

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


def first_start(desk, run):
    """A start in an empty folder: the MIDI question and whatever the first start asks."""
    run.start()
    run.answer_midi_question()
    run.wait_ready()


@journey("core: first start, MIDI question, tones, exit", bits=(64, 32))
def core(desk, exe, bits):
    run = Orvella(desk, bits, exe, Orvella.fresh_folder(desk, bits, exe))
    first_start(desk, run)
    said = run.spoken()
    check(said[0] == MIDI_PROMPT + YES_NO_HINT, "the first words were %r" % said[:1])
    check(run.read("status.txt") == "running\r\n", "status.txt holds %r" % run.read("status.txt"))
    check(os.path.exists(run.file("DidWarn.flg")) or os.path.exists(os.path.join(run.folder, "DidWarn.flg")),
          "no DidWarn.flg after the first start")
    # The device count stays 0, so after the Yes the program opens the mapper without asking again.
    opens = [e for e in desk.midi.since(run.midi_mark, pid=run.pid) if e["call"] == "open"]
    check(opens, "the MIDI mapper was never opened")
    check(run.calls(call="Rate", kind="put"), "the speech rate was never set")
    run.exit_with_yes()
    check(run.read("status.txt") == "stopped\r\n", "status.txt holds %r after Exit" % run.read("status.txt"))
    closes = [e for e in desk.midi.since(run.midi_mark, pid=run.pid) if e["call"] == "close"]
    check(closes, "the MIDI device was not closed on Exit")
    return "%d texts spoken" % len(said)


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
    try:
        desk.start_targets()
        for name, bits, fn in JOURNEYS:
            if args.only and not any(o in name for o in args.only):
                continue
            exe = args.exe64 if bits == 64 else args.exe32
            started = time.time()
            try:
                detail = fn(desk, exe, bits) or ""
                passed += 1
                print("PASS  %-58s %2d-bit %5.1fs  %s" % (name, bits, time.time() - started, detail), flush=True)
            except Exception as e:  # a journey's failure is reported, the next one still runs
                failed += 1
                reason = str(e) if isinstance(e, Failed) else traceback.format_exc(limit=3)
                print("FAIL  %-58s %2d-bit %5.1fs  %s" % (name, bits, time.time() - started, reason), flush=True)
            finally:
                for p in list(desk.children):
                    if p.args[1:2] and "Orvella.exe" in p.args[1] and p.poll() is None:
                        p.kill()
    except Exception:
        traceback.print_exc()
        failed += 1
    finally:
        desk.close()
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
