"""Journeys of the Linux program, orvella, on the headless session (run by checks.py).

Each journey uses the real program as a user would: it starts orvella with settings
folders of its own, moves the pointer and presses keys with xdotool, answers the boxes with
the keyboard, and reads what came out: the program's own log (--log, what it sent: speech
texts and flags, MIDI bytes, boxes, files), the SSIP tap's log (what reached
speech-dispatcher), the null sink's recording, the files. The journeys share one profile
and run in order: the first start makes it, the later ones use the program it left running.
"""
import ctypes
import json
import math
import os
import re
import signal
import statistics
import subprocess
import time

H = None  # the checks module: expect, Failed, xdotool, move_pointer, layout, widget, ...
RUN = os.environ.get("ORVELLA_LINUX_RUN", "")
BIN = os.environ.get("ORVELLA_LINUX_BIN_DIR", "")
ORVELLA = os.path.join(BIN, "orvella")
PROFILE = os.path.join(RUN, "profile")


class Pointer:
    """Moves the pointer as a mouse does: through the XTEST device, so that the X server
    reports raw motion (xdotool's mousemove warps the pointer, which makes none)."""

    def __init__(self):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(None)

    def jump(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.display, -1, int(x), int(y), 0)
        self.x11.XFlush(self.display)

    def move(self, x, y):
        """Moves and waits until the pointer is there."""
        self.jump(x, y)
        end = time.monotonic() + 2
        while time.monotonic() < end:
            out = subprocess.run(["xdotool", "getmouselocation", "--shell"], capture_output=True, text=True).stdout
            at = dict(l.split("=", 1) for l in out.split() if "=" in l)
            if at.get("X") == str(int(x)) and at.get("Y") == str(int(y)):
                return
            time.sleep(0.01)
        raise H.Failed("the pointer did not reach %d, %d" % (x, y))


POINTER = None


def move(x, y):
    global POINTER
    if POINTER is None:
        POINTER = Pointer()
    POINTER.move(x, y)


def jump(x, y):
    global POINTER
    if POINTER is None:
        POINTER = Pointer()
    POINTER.jump(x, y)


class Orvella:
    """One run of the program, with its log."""

    runs = 0

    def __init__(self, profile=PROFILE, args=(), extra_env=None, program=None, wrapper=()):
        Orvella.runs += 1
        self.profile = profile
        self.log = os.path.join(RUN, "orvella-%d-%d.jsonl" % (os.getpid(), Orvella.runs))
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(profile, "config"),
                   XDG_STATE_HOME=os.path.join(profile, "state"), **(extra_env or {}))
        self.started = time.monotonic()
        self.proc = subprocess.Popen([*wrapper, program or ORVELLA, "--log", self.log, *args], env=env,
                                     stdin=subprocess.DEVNULL,
                                     stdout=open(os.path.join(RUN, "logs", "orvella-%d.log" % Orvella.runs), "w"),
                                     stderr=subprocess.STDOUT)
        self.found_at = 0  # the index of the event the last wait found

    def events(self):
        out = []
        try:
            with open(self.log) as f:
                for line in f:
                    if line.endswith("\n"):
                        out.append(json.loads(line))
        except FileNotFoundError:
            pass
        return out

    def mark(self):
        return len(self.events())

    def wait(self, pred, timeout=10, since=0, what="an event"):
        end = time.monotonic() + timeout
        while True:
            events = self.events()
            for i in range(since, len(events)):
                if pred(events[i]):
                    self.found_at = i
                    return events[i]
            if self.proc.poll() is not None:
                raise H.Failed("orvella ended (exit %s) before %s" % (self.proc.returncode, what))
            if time.monotonic() > end:
                said = [e["text"] for e in events[since:] if e.get("call") == "Speak" and e["text"].strip()]
                raise H.Failed("no %s within %s s (said since: %r)" % (what, timeout, said[-6:]))
            time.sleep(0.05)

    def said(self, text, timeout=10, since=0, contains=False):
        def match(e):
            return e.get("call") == "Speak" and (text in e["text"] if contains else e["text"] == text)
        return self.wait(match, timeout, since, "speech %r" % text)

    def box(self, prompt_start, timeout=15, since=0):
        return self.wait(lambda e: e.get("ev") == "dialog" and e["prompt"].startswith(prompt_start), timeout, since,
                         "a box %r" % prompt_start)

    def speech_since(self, since):
        return [e["text"] for e in self.events()[since:] if e.get("call") == "Speak" and e["text"].strip()]

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()

    def kill(self):
        self.proc.send_signal(signal.SIGKILL)
        self.proc.wait()


def answer(box, *keys):
    """Answers a box (found by its title) with keys."""
    end = time.monotonic() + 10
    wid = None
    while wid is None:
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(box["title"])],
                             capture_output=True, text=True).stdout.split()
        if out:
            wid = out[-1]
        elif time.monotonic() > end:
            raise H.Failed("the box %r is not on the screen" % box["title"])
        else:
            time.sleep(0.1)
    activate(wid)
    H.xdotool("key", "--delay", 80, *keys)


def activate(wid):
    """Brings a window forward (also a minimised one) and waits until it has the focus."""
    end = time.monotonic() + 5
    while True:
        subprocess.run(["xdotool", "windowactivate", wid], capture_output=True, timeout=5)
        time.sleep(0.2)
        active = subprocess.run(["xdotool", "getactivewindow"], capture_output=True, text=True).stdout.strip()
        if active == wid:
            break
        if time.monotonic() > end:
            raise H.Failed("window %s does not take the focus (%s has it)" % (wid, active))
    time.sleep(0.2)


def panel_keys(*keys):
    """Brings the control panel forward (it is minimised) and types keys into it."""
    end = time.monotonic() + 5
    while True:
        # A search that meets a window closing at that moment can come back empty.
        out = subprocess.run(["xdotool", "search", "--name", "^Orvella Control Center$"], capture_output=True,
                             text=True).stdout.split()
        if out:
            break
        H.expect(time.monotonic() < end, "the control panel is not on the screen")
        time.sleep(0.2)
    activate(out[-1])
    H.xdotool("key", "--delay", 150, *keys)


def file_text(*parts):
    with open(os.path.join(PROFILE, *parts), newline="") as f:
        return f.read()


def setting(name):
    m = re.search(r"^%s = (.*)\r$" % re.escape(name), file_text("config", "orvella", "ORV.ini"), re.M)
    H.expect(m, "ORV.ini has no %s line" % name)
    return m.group(1)


def ready(run, since=0):
    """The start-up is over: the tones' device opened for good and the timer runs."""
    run.wait(lambda e: e.get("ev") == "file_write" and e["path"].endswith("DidWarn.flg"), 30, since,
             "the end of the start-up")
    run.wait(lambda e: e.get("ev") == "midi_device" and e["call"] == "open", 10, since, "the tones' device")
    time.sleep(0.3)


def rest_then(x, y):
    """Moves away, waits for the rest, then moves to (x, y): the object there is new."""
    lab = H.centre(H.widget("label", "Ready to play"))
    move(lab[0] + 150, lab[1])
    time.sleep(0.6)
    move(x, y)


STATE = {}


def running():
    run = STATE.get("run")
    H.expect(run is not None and run.proc.poll() is None, "no program runs (an earlier journey failed)")
    return run


# --- the journeys ------------------------------------------------------------------------------

def first_start():
    t0 = time.monotonic()
    run = Orvella()
    STATE["run"] = run
    terms = run.box("Hello, and welcome to Orvella")
    H.expect(terms["buttons"] == 4, "the terms question is not a Yes/No box: %r" % terms)
    run.said(terms["prompt"].split("\r")[0][:40], contains=True)
    said = run.found_at
    answer(terms, "y")
    run.said("Yes.", since=said)
    info = run.box("This mouse driver lets you hear", since=said)
    answer(info, "Return")
    ready(run)
    heard = H.spoken_since(t0)
    H.expect(any(t.startswith("Hello, and welcome to Orvella") for t in heard),
             "speech-dispatcher never got the terms: %r" % heard[:5])
    H.expect(file_text("config", "orvella", "DidWarn.flg") == "Been there done that.\r\n", "DidWarn.flg is wrong")
    H.expect(file_text("state", "orvella", "status.txt") == "running\r\n", "status.txt does not say running")
    H.expect(setting("InstrumentPreset") == "1", "ORV.ini is not the first start's")
    return "terms asked (Yes/No), spoken through speech-dispatcher, answered with Y; the flag, ORV.ini and status.txt written"


def set_volume(run, downs, key, value):
    """A tone volume through the Midi menu (its item `downs` below the first) and its input box;
    waits until ORV.ini holds it."""
    mark = run.mark()
    panel_keys("alt+m", *["Down"] * downs, "Return")
    box = run.wait(lambda e: e.get("ev") == "dialog" and e["kind"] == "inputbox", 10, mark, "a volume's input box")
    answer(box, "ctrl+a", *str(value), "Return")
    run.wait(lambda e: e.get("ev") == "file_write" and e["path"].endswith("ORV.ini")
             and "%s = %d\r\n" % (key, value) in e["content"], 10, mark, "ORV.ini with %s %d" % (key, value))
    return box["prompt"]


def tones_sweep():
    run = running()
    # At the first start both volumes are 0 (the lower tone plays at 20): louder, from the menu.
    asked = [set_volume(run, 3, "HorizontalVolume", 80), set_volume(run, 5, "VerticalVolume", 70)]
    H.expect(setting("HorizontalVolume") == "80" and setting("VerticalVolume") == "70",
             "the volumes are not in ORV.ini: %r" % asked)
    move(40, 980)
    time.sleep(0.6)
    mark = run.mark()

    def sweep():
        for i in range(31):
            jump(40 + i * 40, 980)
            time.sleep(0.05)
        for i in range(31):
            jump(1240, 980 - i * 31)
            time.sleep(0.05)
        time.sleep(0.6)

    rec = os.path.join(RUN, "orvella-sweep.wav")
    H.record_sink(rec, sweep)
    events = run.events()[mark:]
    ons = [e for e in events if e.get("kind") == "note_on"]
    horiz = [e["data1"] for e in ons if e["channel"] == 13]
    vert = [e["data1"] for e in ons if e["channel"] == 14]
    H.expect(len(horiz) > 5 and len(vert) > 5, "too few notes: %d horizontal, %d vertical" % (len(horiz), len(vert)))
    # Left to right the higher tone rises, bottom to top the lower one; each only while it moves.
    H.expect(horiz[-1] > horiz[0] and sorted(horiz) == horiz, "the higher tone did not rise left to right: %r" % horiz)
    H.expect(vert[-1] > vert[0], "the lower tone did not rise bottom to top: %r" % vert)
    H.expect(all(v <= w for v, w in zip(vert, vert[1:])), "the lower tone fell going up: %r" % vert)
    rms, peak = H.wav_levels(rec)
    H.expect(rms > 300 and peak > 2000, "the null sink's recording is silent: rms %.0f, peak %d" % (rms, peak))
    offs = [e for e in events if e.get("kind") == "note_off"]
    H.expect(offs and offs[-1]["t"] > ons[-1]["t"], "the tones did not stop at rest")
    return "higher tone %d..%d, lower %d..%d (%d note-ons), stopped at rest; recording rms %.0f, peak %d" % (
        horiz[0], horiz[-1], vert[0], vert[-1], len(ons), rms, peak)


def button_and_ctrl():
    run = running()
    play = H.centre(H.widget("button", "Play"))
    mark = run.mark()
    rest_then(*play)
    run.said("Play button", since=mark)
    # Ctrl asks while the pointer is active: during a move and the third of a second after it.
    m2 = run.mark()
    jump(play[0] + 2, play[1])
    time.sleep(0.05)
    H.xdotool("keydown", "ctrl")
    time.sleep(0.2)
    H.xdotool("keyup", "ctrl")
    role = run.said("It is a ", since=m2, contains=True)
    H.expect(role["text"] == "It is a push button. ", "Ctrl said %r" % role["text"])
    time.sleep(0.8)
    heard = H.spoken_since(run.started)
    H.expect("Play button" in heard and any(t.startswith("It is a push button") for t in heard),
             "speech-dispatcher did not get them: %r" % heard[-6:])
    return "heard %r, then %r on Ctrl" % ("Play button", role["text"])


def click_words():
    run = running()
    lab = H.centre(H.widget("label", "Ready to play"))
    rest_then(lab[0] + 100, lab[1])
    time.sleep(0.6)
    heard = []
    for button, word in ((1, "Click"), (3, "Right Click"), (2, "Middle Click")):
        mark = run.mark()
        H.xdotool("click", button)
        heard.append(run.said(word, 3, since=mark)["text"])
        time.sleep(0.8)
    mark = run.mark()
    H.xdotool("click", "--repeat", 2, "--delay", 80, 1)
    heard.append(run.said("DoubleClick", 3, since=mark)["text"])
    return "heard %r" % heard


def shift_spelling():
    run = running()
    stop = H.centre(H.widget("button", "Stop"))
    mark = run.mark()
    H.xdotool("keydown", "shift")
    try:
        rest_then(*stop)
        spelt = run.said("S t o p", since=mark, contains=True)
    finally:
        H.xdotool("keyup", "shift")
    H.expect(spelt["text"] == "Capitl S t o p   b u t t o n", "Shift spelt %r" % spelt["text"])
    return "heard %r" % spelt["text"]


def panel_commands_stored():
    run = running()
    mark = run.mark()
    # The Midi menu's second item, Mouse Instrument Preset: an input box.
    panel_keys("alt+m", "Down", "Return")
    box = run.box("Please select a Mouse Instument Preset", since=mark)
    H.expect(box["kind"] == "inputbox" and box["default"] == "1", "not the preset's input box: %r" % box)
    answer(box, "ctrl+a", "3", "Return")
    run.wait(lambda e: e.get("ev") == "dialog_answer" and e.get("text") == "3", 10, mark, "the answer 3")
    run.wait(lambda e: e.get("ev") == "file_write" and e["path"].endswith("ORV.ini")
             and "InstrumentPreset = 3\r\n" in e["content"], 10, mark, "ORV.ini with preset 3")
    # The Voice menu's fifth item, Use Mike.
    mark = run.mark()
    panel_keys("alt+v", "Down", "Down", "Down", "Down", "Return")
    run.said("Voice is now Mike.", since=mark)
    run.wait(lambda e: e.get("ev") == "file_write" and e["path"].endswith("ORV.ini")
             and "VoiceSelection = 1\r\n" in e["content"], 10, mark, "ORV.ini with Mike")
    horizontal = setting("HorizontalInstrument")
    # Quit from the File menu, answering its question.
    mark = run.mark()
    panel_keys("alt+f", "x")
    quit_box = run.box("Do you want to quit from Orvella?", since=mark)
    answer(quit_box, "y")
    run.said("Orvella is ending. Goodbye.", since=mark)
    run.proc.wait(10)
    H.expect(file_text("state", "orvella", "status.txt") == "stopped\r\n", "status.txt does not say stopped")
    # The next start: no question, Mike's voice, preset 3's instruments.
    run = Orvella()
    STATE["run"] = run
    run.said("Orvella is running.  Hit F1 any time for help.", 20)
    ready(run)
    events = run.events()
    H.expect(not [e for e in events if e.get("ev") == "dialog"], "the next start asked something")
    voices = [e for e in events if e.get("call") == "Voice"]
    H.expect(voices and voices[-1]["index"] == 1, "the next start's voice: %r" % voices[-1:])
    programs = [e["data1"] for e in events if e.get("kind") == "program" and e["channel"] == 13]
    H.expect(programs and str(programs[-1]) == horizontal,
             "the higher tone's instrument is %r, ORV.ini says %s" % (programs[-1:], horizontal))
    return "preset 3 and Mike chosen from the menus with the keyboard, in ORV.ini; after Exit, the next start " \
           "speaks with Mike (%s) and plays instrument %s" % (voices[-1]["description"], horizontal)


def make_autostart():
    run = running()
    entry = os.path.join(PROFILE, "config", "autostart", "orvella.desktop")
    H.expect(not os.path.exists(entry), "an autostart entry is there already")
    mark = run.mark()
    panel_keys("alt+p", "Return")
    box = run.box("Now Orvella will start automatically", since=mark)
    answer(box, "Return")
    with open(entry) as f:
        text = f.read()
    H.expect("Exec=" in text and ORVELLA.split("/")[-1] in text, "the entry does not start orvella: %r" % text)
    mark = run.mark()
    panel_keys("alt+p", "Down", "Return")
    box = run.box("Now Orvella will NOT start automatically", since=mark)
    answer(box, "Return")
    H.expect(not os.path.exists(entry), "Make Not AutoStart left the entry")
    return "the entry written (%s), then removed; each result said" % re.search(r"^Exec=.*$", text, re.M).group(0)


def kill_then_crash_question():
    run = running()
    run.kill()
    H.expect(file_text("state", "orvella", "status.txt") == "running\r\n", "a killed run left %r" %
             file_text("state", "orvella", "status.txt"))
    run = Orvella()
    STATE["run"] = run
    box = run.box("You did not exit from Orvella last time", 20)
    H.expect(box["buttons"] == 4, "the crash question is not Yes/No: %r" % box)
    run.said(box["prompt"].split("\r")[0], contains=True)
    mark = run.mark()
    answer(box, "n")
    answer(run.box("No Problem.", since=mark), "Return")
    ready(run)
    return "after SIGKILL the next start asked %r; answered No" % box["prompt"].split("\r")[0]


def huge_tooltip_beside_a_plain_button():
    """A button whose tooltip (its description) is 1.2 MB: the helper sends it cut, so the
    plain button beside it is read at once after it, and the helper is never started again."""
    run = running()
    helper = helper_of(run)
    mark = run.mark()
    rest_then(*H.centre(H.widget("button", "Eject")))
    run.said("Eject button", 5, since=mark)
    time.sleep(0.6)
    mark = run.mark()
    t0 = time.monotonic()
    move(*H.centre(H.widget("button", "Rewind")))
    run.said("Rewind button", 5, since=mark)
    end = time.monotonic() + 3
    got = []
    while not got and time.monotonic() < end:  # the tap writes its log line a moment later
        got = [e for e in H.tap_events(t0) if e["cmd"] == "SPEAK" and e.get("text", "").startswith("Rewind")]
        time.sleep(0.02)
    H.expect(got, "speech-dispatcher never got \"Rewind button\"")
    late = (got[0]["mono"] - t0) * 1000
    H.FIGURES["huge_tooltip_neighbour_ms"] = late
    H.expect(late <= 500, "the plain button was spoken %.0f ms after the arrival" % late)
    H.expect(helper_of(run) == helper, "the helper was started again (%d, then %d)" % (helper, helper_of(run)))
    return "\"Eject button\" (1.2 MB tooltip), then \"Rewind button\" %.0f ms after the arrival; the same helper" % late


def second_start():
    """A second copy beside the running one: it says that Orvella runs and ends, and the first
    one's files stay as they were."""
    first = running()
    names = [("config", "orvella", "ORV.ini"), ("state", "orvella", "status.txt")]
    before = {n: (file_text(*n), os.stat(os.path.join(PROFILE, *n)).st_mtime_ns) for n in names}
    second = Orvella()
    try:
        box = second.box("Orvella is already running.", 20)
        second.said("Orvella is already running. Hit Enter.", 10)
        answer(box, "Return")
        second.proc.wait(10)
    finally:
        second.stop()
    after = {n: (file_text(*n), os.stat(os.path.join(PROFILE, *n)).st_mtime_ns) for n in names}
    H.expect(after == before, "the second copy touched the first one's files")
    H.expect(not [e for e in second.events() if e.get("ev") in ("file_write", "midi", "click_hook")],
             "the second copy wrote, sounded or hooked the clicks")
    H.expect(first.proc.poll() is None, "the first copy ended")
    return "the second copy said %r, ended (exit %d); ORV.ini and status.txt untouched, the first runs on" % (
        "Orvella is already running. Hit Enter.", second.proc.returncode)


def autostart_after_the_file_was_replaced():
    """The program's file replaced while it runs, as a package upgrade does (a new file renamed
    over it): the entry names the path, not the running file's "(deleted)" one; with the file
    gone, the refusal says why."""
    folder = os.path.join(RUN, "installed")
    os.makedirs(folder, exist_ok=True)
    program = os.path.join(folder, "orvella")
    for name in ("orvella", "orvella-atspi"):
        subprocess.run(["cp", os.path.join(BIN, name), os.path.join(folder, name)], check=True)
    profile = faults_profile("profile-upgrade")
    entry = os.path.join(profile, "config", "autostart", "orvella.desktop")
    run = Orvella(profile, program=program)
    try:
        ready(run)
        subprocess.run(["cp", os.path.join(BIN, "orvella"), program + ".dpkg-new"], check=True)
        os.rename(program + ".dpkg-new", program)
        H.expect(os.readlink("/proc/%d/exe" % run.proc.pid).endswith(" (deleted)"), "the running file is not replaced")
        mark = run.mark()
        panel_keys("alt+p", "Return")
        box = run.box("Now Orvella will start automatically", since=mark)
        answer(box, "Return")
        with open(entry) as f:
            text = f.read()
        exec_line = re.search(r"^Exec=.*$", text, re.M).group(0)
        H.expect(program in exec_line and "deleted" not in exec_line, "the entry says %r" % exec_line)
        os.unlink(program)
        mark = run.mark()
        panel_keys("alt+p", "Return")
        refused = run.box("Orvella could NOT be made to start automatically", since=mark)
        run.said(refused["prompt"][:60], contains=True, since=mark)
        answer(refused, "Return")
        H.expect("file was removed" in refused["prompt"], "the refusal does not say why: %r" % refused["prompt"])
    finally:
        run.stop()
    return "after the upgrade %s; with the file gone: %r" % (exec_line, refused["prompt"])


def no_accessibility_bus_then_one():
    """No accessibility bus at the address the session gives: told once, the tones go on; the
    bus that comes later (at that address) is picked up without a restart."""
    late = os.path.join(RUN, "late-a11y-bus")
    real = subprocess.run(["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus", "/org/a11y/bus",
                           "org.a11y.Bus.GetAddress"], capture_output=True, text=True).stdout.strip()
    m = re.search(r"unix:path=([^,;]+)", real)
    H.expect(m, "the session's accessibility bus has no socket path: %r" % real)
    run = Orvella(faults_profile("profile-no-bus"), extra_env={"AT_SPI_BUS_ADDRESS": "unix:path=" + late})
    try:
        ready(run)
        rest_then(*H.centre(H.widget("button", "Play")))
        told = run.wait(lambda e: e.get("ev") == "missing_part", 10, 0, "the missing bus told")
        run.said(told["text"], 5)
        H.expect("accessibility" in told["text"] and "Switch accessibility on" in told["text"], told["text"])
        ons = [e for e in run.events() if e.get("kind") == "note_on"]
        H.expect(ons, "no tones without the bus")
        H.expect(len([e for e in run.events() if e.get("ev") == "missing_part"]) == 1, "told more than once")
        os.symlink(m.group(1), late)  # the bus comes
        mark = run.mark()
        end = time.monotonic() + 20
        while time.monotonic() < end:
            rest_then(*H.centre(H.widget("button", "Stop")))
            if [e for e in run.speech_since(mark) if e == "Stop button"]:
                break
        H.expect("Stop button" in run.speech_since(mark), "the bus that came was not picked up: %r" %
                 run.speech_since(mark)[-4:])
        H.expect("The screen can be read again." in run.speech_since(mark), "its coming was not told")
    finally:
        run.stop()
        if os.path.lexists(late):
            os.unlink(late)
    return "told %r; the tones went on; the bus that came was picked up (\"Stop button\")" % told["text"]


def killed_around_settings_writes():
    """The program killed again and again around its settings writes: ORV.ini is always whole,
    and no half-written file is left after the next start."""
    import random
    rng = random.Random(26)
    profile = faults_profile("profile-kills")
    ini = os.path.join(profile, "config", "orvella", "ORV.ini")
    status = os.path.join(profile, "state", "orvella", "status.txt")
    os.makedirs(os.path.dirname(status), exist_ok=True)
    kills = int(os.environ.get("ORVELLA_LINUX_KILLS", "30"))
    whole = 0
    for i in range(kills):
        with open(status, "w", newline="") as f:
            f.write("stopped\r\n")  # no crash question: each start goes straight to its writes
        run = Orvella(profile)
        # The start-up writes ORV.ini twice, about 0.6 s after the start; the kills fall around.
        if i < 4:
            run.wait(lambda e: e.get("ev") == "file_write" and e["path"].endswith("ORV.ini"), 15, 0, "a write")
        time.sleep(rng.uniform(0.0, 0.3) if i < 4 else rng.uniform(0.3, 1.2))
        run.kill()
        if os.path.exists(ini):
            with open(ini, newline="") as f:
                text = f.read()
            H.expect(text.startswith("This file is automatically generated.\r\n") and
                     text.endswith("StandAlone = False\r\n"), "kill %d left ORV.ini cut: %r" % (i + 1, text[-60:]))
            whole += 1
    with open(status, "w", newline="") as f:
        f.write("stopped\r\n")
    run = Orvella(profile)
    try:
        ready(run)
        left = [n for d in (os.path.dirname(ini), os.path.dirname(status)) for n in os.listdir(d) if ".new-" in n]
        H.expect(not left, "half-written files left after the next start: %r" % left)
    finally:
        run.stop()
    return "%d kills around the settings writes: ORV.ini whole after each (%d times there), nothing left after " \
           "the next start" % (kills, whole)


def hung_application():
    run = running()
    pid = H.layout()["pid"]
    win = H.layout()["window"]
    move(win["x"] + 20, win["y"] + 60)
    time.sleep(0.5)
    # Two points in different tone cells on both axes: every move strikes new notes at the
    # next tick, so the time between note-ons is the time between ticks.
    points = [(win["x"] + 30, win["y"] + 60), (win["x"] + win["w"] - 30, win["y"] + win["h"] - 30)]
    mark = run.mark()
    os.kill(pid, signal.SIGSTOP)
    try:
        start = time.monotonic()
        k = 0
        while time.monotonic() - start < 3.0:
            jump(*points[k % 2])
            k += 1
            time.sleep(0.03)
    finally:
        os.kill(pid, signal.SIGCONT)
    events = run.events()[mark:]
    # The two tones' notes only: an event sound (channel 12) is no tone.
    ons = [e["t"] for e in events if e.get("kind") == "note_on" and e.get("channel") in (13, 14)]
    H.expect(len(ons) > 40, "too few note-ons over the hung program: %d" % len(ons))
    gaps = [b - a for a, b in zip(ons, ons[1:])]
    longest = max(gaps)
    H.FIGURES["hung_longest_note_gap_ms"] = longest
    # The mover's own moves come late now and then on a loaded machine (two ticks without a
    # new position make a gap of about 100 ms); a tone that waited for the stopped program
    # would wait a quarter of a second and more.
    H.expect(longest < 250, "the tones stalled for %.0f ms over the hung program" % longest)
    # Going on, it is read again (the helper leaves an application alone for a second after
    # it failed to answer).
    time.sleep(1.5)
    mark = run.mark()
    rest_then(*H.centre(H.widget("button", "Rewind")))
    run.said("Rewind button", 5, since=mark)
    return "%d moves over the stopped program: %d note-ons, the longest gap %.0f ms; read again after" % (
        k, len(ons), longest)


def factory():
    """gtk3-widget-factory, started for the journeys that read it (one for all of them)."""
    wf = STATE.get("factory")
    if wf is None or wf.proc.poll() is not None:
        wf = STATE["factory"] = H.Program(["gtk3-widget-factory"], "gtk3-widget-factory")
    return wf


def event_notes(run, since, note):
    """The event sounds of that note struck since the mark."""
    return [e for e in run.events()[since:] if e.get("ev") == "midi" and e.get("kind") == "note_on"
            and e.get("channel") == 12 and e.get("data1") == note]


def letters(text):
    """A text's letters and digits: the program says punctuation in words ("elit dot") and
    spaces numbers out ("Row  1")."""
    return re.sub(r"[^A-Za-z0-9]", "", text)


def said_like(run, want, since, starts=False):
    """Speech whose letters are those of `want` (or start with them)."""
    def match(e):
        if e.get("call") != "Speak" or not e["text"].strip():
            return False
        got, w = letters(e["text"]), letters(want)
        return got.startswith(w) if starts else got == w
    return run.wait(match, 5, since, "speech like %r" % want)["text"]


def text_line_then_word():
    run = running()
    wf = factory()
    H.click(wf.object("radio button", "Page 1"))
    view = wf.find(lambda o: H.has_role(o, "text") and o.get_state_set().contains(
        H.atspi().StateType.MULTI_LINE), 1)
    H.expect(view, "no text view showing")
    view = view[0]
    # A line, another word of it, the first word again, then another line.
    heard = []
    steps = []
    for offset in (40, 30, 41, 140):
        point, line, word = H.text_point(view, offset)
        steps.append((point, line.rstrip("\n"), word.strip()))
    (p1, line1, _), (p2, _, word2), (p3, _, word3), (p4, line4, _) = steps
    H.expect(word2 != word3, "the words chosen are alike: %r" % word2)
    for point, want in ((p1, line1), (p2, word2), (p3, word3), (p4, line4)):
        mark = run.mark()
        move(*point)
        heard.append(said_like(run, want, mark, starts=want in (line1, line4)))
        time.sleep(0.4)
    return "heard %r" % heard


def thumbs_dragged_by_their_value():
    """GTK shows no parts of a scroll bar or slider: while the left button holds the thumb,
    each change of the value sounds its direction, as a dragged thumb does."""
    run = running()
    wf = factory()
    Atspi = H.atspi()

    def showing(role, vertical):
        for o in wf.find(lambda o: H.has_role(o, role), 12):
            x, y, w, h = H.box(o)
            if o.get_state_set().contains(Atspi.StateType.VERTICAL) == vertical and w > 4 and h > 4 and y + h < 1200:
                return o
        raise H.Failed("no %s %s showing" % ("vertical" if vertical else "horizontal", role))

    def drag(o, vertical, distance):
        x, y, w, h = H.box(o)
        start = (x + w // 2, y + h // 2)
        # Come in from the side as a hand does: GTK widens an overlay scroll bar only once the
        # pointer moves near it.
        rest_then(start[0] - 30, start[1])
        for dx in range(-25, 1, 5):
            move(start[0] + dx, start[1])
            time.sleep(0.05)
        time.sleep(0.5)
        H.xdotool("mousedown", "1")
        time.sleep(0.3)
        phases = []
        for sign in (1, -1):
            mark = run.mark()
            for step in range(1, 9):
                d = sign * distance * step // 8 if sign > 0 else distance - distance * step // 8
                move(start[0] + (0 if vertical else d), start[1] + (d if vertical else 0))
                time.sleep(0.08)
            time.sleep(0.3)
            phases.append(scroll_sounds(run, mark))
        H.xdotool("mouseup", "1")
        time.sleep(0.3)
        return phases

    out = []
    H.click(wf.object("radio button", "Page 1"))
    for what, role, vertical, page in (("horizontal slider", "slider", False, "Page 1"),
                                       ("vertical slider", "slider", True, "Page 1"),
                                       ("vertical scroll bar", "scroll bar", True, "Page 3")):
        H.click(wf.object("radio button", page))
        time.sleep(0.4)
        o = showing(role, vertical)
        forth, back = drag(o, vertical, 80)
        # Down or right, then back: a vertical value grows downwards, a horizontal one rightwards.
        want = ("ScrollDown", "ScrollUp") if vertical else ("ScrollUp", "ScrollDown")
        H.expect(forth and set(forth) == {want[0]} and back and set(back) == {want[1]},
                 "%s dragged: %r, then back: %r" % (what, forth, back))
        out.append("%s %d %s, %d %s" % (what, len(forth), want[0], len(back), want[1]))
    return "; ".join(out)


def list_rows_with_their_sound():
    run = running()
    wf = factory()
    H.click(wf.object("radio button", "Page 2"))
    rows = wf.find(lambda o: H.has_role(o, "list item"), 8)
    H.expect(len(rows) >= 3, "the list box has %d rows showing" % len(rows))
    heard = []
    first = run.mark()
    for i, want in ((0, "Row 1"), (1, "Row 2"), (2, "Row 3")):
        mark = run.mark()
        move(*H.middle(rows[i], dx=12))
        heard.append(said_like(run, want, mark))
        hits = event_notes(run, mark, 204)
        H.expect(len(hits) == 1, "over %s the ListBoxHit sound was struck %d times" % (want, len(hits)))
        time.sleep(0.4)
    # The same row again, a little to the side: nothing more.
    mark = run.mark()
    move(*H.middle(rows[2], dx=20))
    time.sleep(0.6)
    H.expect(not event_notes(run, mark, 204) and not run.speech_since(mark),
             "the same row again: %r" % run.speech_since(mark))
    # The rows lie in the list's window: NewWindow only on coming into the list.
    H.expect(len(event_notes(run, first, 231)) == 1, "NewWindow struck %d times over three rows of one list" %
             len(event_notes(run, first, 231)))
    return "heard %r, each with the ListBoxHit sound, NewWindow only on coming in" % heard


def scroll_sounds(run, since):
    """The scroll sounds struck since the mark, in order: runs of eight notes on the event
    channel, rising from 209 (ScrollUp) or falling from 216 (ScrollDown)."""
    notes = [e["data1"] for e in run.events()[since:] if e.get("ev") == "midi" and e.get("kind") == "note_on"
             and e.get("channel") == 12]
    out = []
    for a, b in zip(notes, notes[1:]):
        if (a, b) == (209, 210):
            out.append("ScrollUp")
        elif (a, b) == (216, 215):
            out.append("ScrollDown")
    return out


def table_scrolls_with_its_sounds():
    run = running()
    wf = factory()
    # The third page's tree of names scrolls; the first page's table shows all its rows.
    H.click(wf.object("radio button", "Page 3"))
    table = wf.object("tree table")
    x, y, w, h = H.box(table)
    point = (x + w // 4, y + h // 2)
    # Along one row: each cell is an entry of its own (the name, then the year beside it).
    Atspi = H.atspi()
    along = []
    for column in (0, 1):
        cell = Atspi.Table.get_accessible_at(table, 2, column)
        mark = run.mark()
        if column == 0:
            rest_then(*H.middle(cell))
        else:
            move(*H.middle(cell))
        # The row's name, and its state where it has one ("Charles Martel, expanded").
        along.append(said_like(run, cell.get_name(), mark, starts=True))
        H.expect(len(event_notes(run, mark, 204)) == 1, "no ListBoxHit over the cell %r" % cell.get_name())
        time.sleep(0.4)
    rest_then(*point)
    time.sleep(0.6)
    mark = run.mark()
    said = []
    for button, want in (("5", "ScrollDown"), ("4", "ScrollUp")):
        step = run.mark()
        for _ in range(3):
            H.xdotool("click", button)
            time.sleep(0.05)
        time.sleep(0.3)
        # The wheel moved the rows under a still pointer; the next reading finds them moved.
        point = (point[0] + 1, point[1])
        move(*point)
        run.wait(lambda e: e.get("call") == "Speak" and e["text"].strip(), 5, step, "a row read after the wheel")
        time.sleep(0.4)
        got = scroll_sounds(run, step)
        H.expect(got == [want], "after the wheel (button %s) the scroll sounds were %r" % (button, got))
        said.append(run.speech_since(step)[-1])
    H.expect(not event_notes(run, mark, 231), "NewWindow struck while the pointer stayed in the table")
    return "along a row %r, each with ListBoxHit; wheel down: ScrollDown, then %r; wheel up: ScrollUp, then %r; " \
        "no NewWindow" % (along, said[0], said[1])


def open_menu_item():
    run = running()
    wf = factory()
    try:
        file_menu = wf.object("menu", "File")
        H.click(file_menu)
        items = [file_menu.get_child_at_index(i) for i in range(file_menu.get_child_count())]
        save_as = next(i for i in items if i.get_name() == "Save As")
        mark = run.mark()
        move(*H.middle(save_as))
        said = [said_like(run, "Save As menu", mark)]
        # A separator is a nameless item of the menu, read as one.
        sep = next(i for i in items if H.has_role(i, "separator"))
        mark = run.mark()
        move(*H.middle(sep))
        said.append(said_like(run, " menu", mark))
        H.xdotool("key", "Escape")
        time.sleep(0.3)
    finally:
        STATE.pop("factory").stop()
    return "heard %r over the open menu's item, then its separator" % said


def heard_over(run, point, want, starts=False):
    """Moves to a point and takes what is said there (its letters those of `want`), with
    the event sounds struck on the way."""
    mark = run.mark()
    move(*point)
    said = said_like(run, want, mark, starts=starts)
    time.sleep(0.3)
    sounds = [H.EVENT_NAMES.get(e["data1"], str(e["data1"])) for e in run.events()[mark:]
              if e.get("ev") == "midi" and e.get("kind") == "note_on" and e.get("channel") == 12]
    return "%r%s" % (said, " <%s>" % ",".join(sounds) if sounds else "")


def state_words(obj):
    """The states the program says after an object, from the object's own state set, as a
    screen reader words them."""
    st, role = obj.get_state_set(), obj.get_role()
    S, R = H.atspi().StateType, H.atspi().Role
    words = []
    if role == R.TOGGLE_BUTTON:
        if st.contains(S.CHECKED) or st.contains(S.PRESSED):
            words.append("pressed")
    elif role in (R.CHECK_BOX, R.RADIO_BUTTON, R.CHECK_MENU_ITEM, R.RADIO_MENU_ITEM):
        words.append("partly checked" if st.contains(S.INDETERMINATE) else
                     "checked" if st.contains(S.CHECKED) else "not checked")
    if st.contains(S.EXPANDABLE):
        words.append("expanded" if st.contains(S.EXPANDED) else "collapsed")
    if not st.contains(S.ENABLED) and not st.contains(S.SENSITIVE):
        words.append("unavailable")
    return ", ".join(words)


def factory_controls_heard():
    """The widget factory's buttons, check box, slider, label and tool-bar button, each
    read by the program as it reads the controls of Windows programs."""
    run = running()
    wf = factory()
    H.click(wf.object("radio button", "Page 1"))
    rest_then(*H.centre(H.widget("button", "Play")))
    time.sleep(0.6)
    heard = []
    check = wf.find(lambda o: H.has_role(o, "check box") and o.get_name() == "checkbutton", 1)[0]
    heard.append(heard_over(run, H.middle(check), "checkbutton check box, " + state_words(check)))
    toggle = wf.find(lambda o: H.has_role(o, "toggle button") and o.get_name() == "togglebutton", 1)[0]
    heard.append(heard_over(run, H.middle(toggle), ", ".join(["togglebutton toggle button"] + (
        [state_words(toggle)] if state_words(toggle) else []))))
    slider = wf.object("slider")
    x, y, w, h = H.box(slider)
    # Said to the places of its step (a drag before may have left it between steps).
    iface = slider.get_value_iface()
    step = H.atspi().Value.get_minimum_increment(iface)
    value = "%g" % round(H.atspi().Value.get_current_value(iface), max(0, -math.floor(math.log10(step))) if step > 0 else 2)
    heard.append(heard_over(run, (x + w // 2, y + h // 2), value))
    H.click(wf.object("radio button", "Page 2"))
    heard.append(heard_over(run, H.middle(wf.object("push button", "New")), "New button"))
    heard.append(heard_over(run, H.middle(wf.object("label", "Left")), "Left"))
    news = [h for h in heard if "NewWindow" in h]
    H.expect(len(news) == len(heard), "NewWindow not struck on coming to each control: %r" % heard)
    return "heard " + "; ".join(heard)


def featherpad_heard():
    """FeatherPad (Qt 5), through the whole program: its menu bar, an open menu's item, the
    file's tab, each as the program says it."""
    run = running()
    sample = os.path.join(RUN, "journey-sample.txt")
    with open(sample, "w") as f:
        f.write("First line of the file\nSecond line here\nThird and last line\n")
    fp = H.Program(["featherpad", "--standalone", sample], "FeatherPad",
                   env={"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_ACCESSIBILITY": "1"})
    heard = []
    try:
        time.sleep(0.5)
        file_menu = fp.object("menu item", "File")
        heard.append(heard_over(run, H.middle(file_menu), "File menu"))
        heard.append(heard_over(run, H.middle(fp.object("page tab", "journey-sample.txt")), "journey-sample dot txt"))
        # The next title of the menu bar (the status bar's check boxes are nameless, and said
        # nothing, as a nameless button on Windows; Qt lays the text view over its label).
        heard.append(heard_over(run, H.middle(fp.object("menu item", "Edit")), "Edit menu"))
        H.click(file_menu)
        try:
            heard.append(heard_over(run, H.middle(fp.object("menu item", "Open")), "Open menu", starts=True))
            # Qt's menus answer about as slowly as the helper waits: the item is one new
            # object however its lookups come, not a new window at every tick.
            H.expect(heard[-1].count("NewWindow") <= 1, "the open menu's item struck NewWindow again and "
                     "again while the pointer rested on it: %s" % heard[-1])
        finally:
            H.xdotool("key", "Escape")
            time.sleep(0.3)
    finally:
        fp.stop()
    return "heard " + "; ".join(heard)


def desktop_icons_heard():
    """The desktop's icons that a file manager draws (PCManFM on Debian 12, Caja on Debian 13:
    checks.desktop_file_manager), through the whole program: "Desktop, "
    before the first icon's name, NewIcon on each icon, OffIcon and "Desktop" on the empty
    desktop between them, as over the Windows desktop."""
    # PCManFM's desktop (GTK 2) crashes as it starts when any program that follows the
    # accessibility bus's new applications runs (Orca 43 as much as this program): the desktop
    # comes first, as in a session, and the program starts again after it.
    running().stop()
    desktop = os.path.join(os.environ["HOME"], "Desktop")
    os.makedirs(os.path.join(desktop, "Photos"), exist_ok=True)
    for name in ("Letter to Anna.txt", "Shopping list.txt"):
        open(os.path.join(desktop, name), "w").close()
    fm = H.desktop_file_manager("orvella-journey")
    heard = []
    try:
        run = STATE["run"] = Orvella()
        ready(run)
        top, found = H.desktop_icons(fm, ("Photos", "Letter to Anna.txt"))
        items = {name: o for name, (o, _) in found.items()}
        H.expect("Photos" in items and "Letter to Anna.txt" in items, "the desktop shows %r" % sorted(items))
        x, y, w, h = H.box(top)
        rest_then(*H.centre(H.widget("button", "Play")))
        time.sleep(0.6)
        for point, want in ((H.middle(items["Photos"]), "Desktop, Photos"),
                            (H.middle(items["Letter to Anna.txt"]), "Letter too Anna dot txt"),  # as the text is prepared
                            ((x + w // 2, y + h - 10), "Desktop")):
            mark = run.mark()
            move(*point)
            said = said_like(run, want, mark)
            time.sleep(0.3)
            sounds = [H.EVENT_NAMES.get(e["data1"], str(e["data1"])) for e in run.events()[mark:]
                      if e.get("ev") == "midi" and e.get("kind") == "note_on" and e.get("channel") == 12]
            heard.append((said, sounds))
        (_, first), (_, second), (_, empty) = heard
        H.expect("NewIcon" in first and second == ["NewIcon"] and empty == ["OffIcon"],
                 "the icon sounds: %r" % heard)
    finally:
        fm.stop()
    return "heard " + "; ".join("%r <%s>" % (t, ",".join(s)) for t, s in heard)


def faults_profile(name="profile-faults"):
    """Settings folders of their own, past the first start."""
    profile = os.path.join(RUN, name)
    os.makedirs(os.path.join(profile, "config", "orvella"), exist_ok=True)
    with open(os.path.join(profile, "config", "orvella", "DidWarn.flg"), "w", newline="") as f:
        f.write("Been there done that.\r\n")
    return profile


def no_synthesizer():
    run = Orvella(faults_profile(), ["--sound-font", "/nonexistent/none.sf2"])
    try:
        box = run.box("", 20)
        H.expect(box["title"] == "Orvella cannot play its tones" and box["buttons"] == 4,
                 "not the MIDI question: %r" % box)
        H.expect("/nonexistent/none.sf2 does not exist" in box["prompt"], "the question hides the cause: %r" % box)
        run.said(box["prompt"], contains=True)
        H.expect(any(e.get("ev") == "synthesizer" and "error" in e for e in run.events()), "no synthesizer error logged")
        answer(box, "y")
        run.said("Orvella is running.  Hit F1 any time for help.", 20)
        H.expect(not [e for e in run.events() if e.get("ev") == "midi"], "notes reached a device that is not there")
    finally:
        run.stop()
    return "with a sound font that is not there the question %r was spoken; Yes: it runs on without tones" % box[
        "prompt"]


# The sound font folders hidden from one process: an empty folder mounted over each, in a
# mount namespace of its own (root only: the session's runs are root's).
HIDE_FONTS_SCRIPT = ("for d in /usr/share/sounds/sf2 /usr/share/sounds/sf3; do [ -d $d ] && mount -t tmpfs none $d; "
                     "done; exec \"$0\" \"$@\"")
# Where the namespace copies the machine's mounts as they are, none may be shared with it.
SHARED_MOUNTS_REFUSED = ("if grep -q ' shared:' /proc/self/mountinfo; then echo 'the mounts here are shared with "
                         "the machine: the sound fonts cannot be hidden here alone' >&2; exit 97; fi; ")


def hide_sound_fonts():
    """The wrapper that starts a program with the installed sound fonts hidden, in a mount
    namespace of its own. Where the root is no mount point (a chroot, the Debian 13 root the
    checks run in), its propagation cannot be made private; inside a mount namespace that is
    not the machine's own (the Debian 13 root's, already private) the new one copies it as it
    is, so nothing mounted there reaches the machine; where the mounts are shared with the
    machine's (a plain chroot), the wrapper refuses (exit 97) rather than hide them there too."""
    if subprocess.run(["unshare", "--mount", "true"], capture_output=True).returncode == 0:
        return ["unshare", "--mount", "sh", "-c", HIDE_FONTS_SCRIPT]
    return ["unshare", "--mount", "--propagation", "unchanged", "sh", "-c", SHARED_MOUNTS_REFUSED + HIDE_FONTS_SCRIPT]


def no_sound_font_installed():
    H.expect(os.geteuid() == 0, "hiding the installed sound fonts needs root")
    run = Orvella(faults_profile(), wrapper=hide_sound_fonts())
    try:
        box = run.box("", 20)
        H.expect(box["title"] == "Orvella cannot play its tones", "not the tones question: %r" % box)
        H.expect(box["prompt"].startswith("Orvella cannot play its tones, because no sound font is installed. "
                                          "Install the package timgm6mb-soundfont"), "the cause is not told: %r" % box)
        H.expect("in use by another program" not in box["prompt"], "it still blames another program")
        run.said(box["prompt"], contains=True)
        answer(box, "y")
        run.said("Orvella is running.  Hit F1 any time for help.", 20)
    finally:
        run.stop()
    return "no sound font installed: %r spoken; Yes: it runs on without tones" % box["prompt"]


def no_speech_server():
    run = Orvella(faults_profile(), extra_env={"SPEECHD_ADDRESS": "unix_socket:/nonexistent/speechd.sock"})
    try:
        box = run.box("I'm sorry but there is no voice that Orvella can use.", 20)
        answer(box, "Return")
        run.proc.wait(10)
    finally:
        run.stop()
    ends = [e for e in run.events() if e.get("ev") == "end"]
    H.expect(ends and ends[-1]["how"] == "EndProcess", "the program did not end by itself: %r" % ends)
    return "no speech-dispatcher: %r shown, then the end (exit %d)" % (box["prompt"], run.proc.returncode)


def polite_end():
    run = running()
    mark = run.mark()
    run.proc.send_signal(signal.SIGTERM)
    run.proc.wait(10)
    H.expect(file_text("state", "orvella", "status.txt") == "stopped\r\n", "SIGTERM left %r" %
             file_text("state", "orvella", "status.txt"))
    H.expect(any(e.get("ev") == "end" for e in run.events()[mark:]), "the log does not show the end")
    return "SIGTERM (the session's end): status stopped, exit %d" % run.proc.returncode


# --- on request: what the program costs at rest and how soon it follows any pointer ---------

def cpu_seconds(pid):
    """The CPU time of a process and all its threads, ended ones included."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return 0.0
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def helper_of(run):
    out = subprocess.run(["ps", "-o", "pid=,comm=", "--ppid", str(run.proc.pid)], capture_output=True, text=True).stdout
    pids = [int(l.split()[0]) for l in out.splitlines() if l.split()[1:] == ["orvella-atspi"]]
    return pids[0] if pids else 0


def cost_over(run, seconds, act=None):
    """Percent of one core for orvella, its helper and the idle test program over `seconds`,
    while `act` (called every 30 ms) moves the pointer, or at rest."""
    pids = {"orvella": run.proc.pid, "orvella-atspi": helper_of(run), "gtk": H.layout()["pid"]}
    before = {k: cpu_seconds(p) for k, p in pids.items()}
    t0 = time.monotonic()
    k = 0
    while time.monotonic() - t0 < seconds:
        if act:
            act(k)
            k += 1
            time.sleep(0.03)
        else:
            time.sleep(0.5)
    dt = time.monotonic() - t0
    H.expect(helper_of(run) == pids["orvella-atspi"], "the helper was started again while measured")
    return {k: 100.0 * (cpu_seconds(p) - before[k]) / dt for k, p in pids.items()}


def measurement_profile(name):
    profile = faults_profile(name)
    with open(os.path.join(profile, "config", "orvella", "ORV.ini"), "w", newline="") as f:
        f.write("VerticalVolume = 80\r\nHorizontalVolume = 80\r\nMouseMelodyFormat = 1\r\nInstrumentPreset = 1\r\n"
                "VerticalInstrument = 50\r\nHorizontalInstrument = 50\r\n")
    return profile


def arrivals(rows, how, count):
    """The pointer put onto a new list row `count` times from rest (`how`: "warp" with xdotool's
    mousemove, which makes no raw motion, or "xtest" as a mouse moves it): for each, the
    milliseconds from just before the move to the tap receiving the row's name."""
    out = []
    for i in range(count):
        name, (x, y) = rows[i % len(rows)]
        time.sleep(0.8)  # the timer is asleep
        t0 = time.monotonic()
        if how == "warp":
            H.xdotool("mousemove", x, y)
        else:
            jump(x, y)
        end = t0 + 3
        got = None
        while got is None and time.monotonic() < end:
            time.sleep(0.01)
            for e in H.tap_events(t0):
                if e["cmd"] == "SPEAK" and e.get("text", "").startswith(name):
                    got = (e["mono"] - t0) * 1000
                    break
        out.append(got if got is not None else 3000.0)
    return out


def rest_cost_side_by_side():
    """ORVELLA_BEFORE_BIN names an earlier build's folder: both are measured in this run, one
    after the other, each 60 s at rest and 60 s with a move every 30 ms; then the arrivals of
    a warped and of a mouse-moved pointer."""
    seconds = float(os.environ.get("ORVELLA_COST_SECONDS", "60"))
    builds = [("after", ORVELLA)]
    if os.environ.get("ORVELLA_BEFORE_BIN"):
        builds.insert(0, ("before", os.path.join(os.environ["ORVELLA_BEFORE_BIN"], "orvella")))
    win = H.layout()["window"]
    points = [(win["x"] + 30, win["y"] + 60), (win["x"] + win["w"] - 30, win["y"] + win["h"] - 30)]
    rows = [(r["name"], (r["x"] + 40, r["y"] + r["h"] // 2)) for r in H.layout()["widgets"] if r["kind"] == "row"]
    lines = []
    for label, program in builds:
        run = Orvella(measurement_profile("profile-cost-" + label), program=program)
        try:
            ready(run)
            move(*points[0])
            time.sleep(6)  # the notes end at rest, and die away
            rest = cost_over(run, seconds)
            moving = cost_over(run, seconds, lambda k: jump(*points[k % 2]))
            move(*points[0])
            warps = arrivals(rows, "warp", 30)
            xtest = arrivals(rows, "xtest", 30)
        finally:
            run.stop()
        opens = [e["open_ms"] for e in run.events() if e.get("ev") == "synthesizer" and "open_ms" in e]
        together = rest["orvella"] + rest["orvella-atspi"]
        H.FIGURES["rest_cost_" + label] = {"rest": rest, "moving": moving, "warp_ms": warps, "xtest_ms": xtest,
                                           "stream_open_ms": opens}
        lines.append("%s: at rest orvella %.3f %%, helper %.3f %% (together %.3f %%), gtk %.3f %%; moving orvella "
                     "%.2f %%, helper %.2f %%; warp arrivals median %.0f ms, worst %.0f ms; xtest median %.0f ms, "
                     "worst %.0f ms%s" % (label, rest["orvella"], rest["orvella-atspi"], together, rest["gtk"],
                                        moving["orvella"], moving["orvella-atspi"], statistics.median(warps),
                                        max(warps), statistics.median(xtest), max(xtest),
                                        "; the stream opened again %d times, median %.1f ms, worst %.1f ms" % (
                                            len(opens), statistics.median(opens), max(opens)) if opens else ""))
    with open(os.path.join(RUN, "rest-cost.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    print("\n".join(lines), flush=True)
    after = H.FIGURES["rest_cost_after"]
    H.expect(max(after["warp_ms"]) < 3000, "a warped pointer was not heard within 3 s")
    return "; ".join(lines)


def cleanup():
    """Whatever a failed journey left running."""
    wf = STATE.pop("factory", None)
    if wf:
        wf.stop()
    run = STATE.get("run")
    if run:
        run.stop()


def checks(helpers):
    global H
    H = helpers
    return [
        ("orvella: first start, the terms question", first_start),
        ("orvella: the tones sweep", tones_sweep),
        ("orvella: a button's name and Ctrl's role", button_and_ctrl),
        ("orvella: click words", click_words),
        ("orvella: Shift spelling", shift_spelling),
        ("orvella: panel commands stored, in force next start", panel_commands_stored),
        ("orvella: Make AutoStart", make_autostart),
        ("orvella: a kill, the crash question next start", kill_then_crash_question),
        ("orvella: a hung application under the pointer", hung_application),
        ("orvella: a 1.2 MB tooltip beside a plain button", huge_tooltip_beside_a_plain_button),
        ("orvella: a second start beside the running one", second_start),
        ("orvella: a text view's line, then its words", text_line_then_word),
        ("orvella: a table scrolled by the wheel, ScrollDown and ScrollUp", table_scrolls_with_its_sounds),
        ("orvella: thumbs dragged, their value's direction heard", thumbs_dragged_by_their_value),
        ("orvella: list rows with the ListBoxHit sound", list_rows_with_their_sound),
        ("orvella: the widget factory's controls", factory_controls_heard),
        # Ends the widget factory.
        ("orvella: an open menu's item", open_menu_item),
        ("orvella: FeatherPad (Qt 5) heard", featherpad_heard),
        ("orvella: the desktop's icons", desktop_icons_heard),
        ("orvella: ends on SIGTERM as at the session's end", polite_end),
        ("orvella: no synthesizer, the MIDI question", no_synthesizer),
        ("orvella: no sound font installed, the package named", no_sound_font_installed),
        ("orvella: no accessibility bus, told; the bus coming later", no_accessibility_bus_then_one),
        ("orvella: Make AutoStart after the file was replaced", autostart_after_the_file_was_replaced),
        ("orvella: killed around its settings writes", killed_around_settings_writes),
        ("orvella: no speech server, said so, the end", no_speech_server),
    ]
