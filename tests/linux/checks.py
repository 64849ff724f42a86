#!/usr/bin/python3
"""The checks of the Linux program's components, run by run.sh inside its headless session.

Each check drives one component through orvella-linux-probe (or the accessibility helper
through it), reads what reached the outside (the SSIP tap's log, the null sink's recording,
xdotool's clicks, the AT-SPI tree of the panel, files, the clipboard, the mail link's
recorder) and prints one line: PASS or FAIL, its name, its seconds, and what was seen.
The last line is "N passed, M failed". Figures measured on the way are written to
figures.json in the run folder and printed at the end.

    checks.py [WORD...]      only the checks whose names contain one of the words
    checks.py -WORD ...      every check but those whose names contain WORD (it says which it
                             left out, and why is the caller's to say)
"""
import json
import math
import os
import re
import signal
import statistics
import struct
import subprocess
import sys
import threading
import time
import wave

import journeys

RUN = os.environ["ORVELLA_LINUX_RUN"]
BIN = os.environ["ORVELLA_LINUX_BIN_DIR"]
PROBE = os.path.join(BIN, "orvella-linux-probe")
TAP_LOG = os.path.join(RUN, "ssip.jsonl")
FIGURES = {}


class Failed(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Failed(message)


def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True)


def move_pointer(x, y):
    """Moves the pointer and waits until it is there. (xdotool's own --sync waits 15 s when the
    pointer is already at the place.)"""
    xdotool("mousemove", x, y)
    end = time.monotonic() + 2
    while time.monotonic() < end:
        out = subprocess.run(["xdotool", "getmouselocation", "--shell"], capture_output=True, text=True).stdout
        at = dict(l.split("=", 1) for l in out.split() if "=" in l)
        if at.get("X") == str(x) and at.get("Y") == str(y):
            return
        time.sleep(0.01)
    raise Failed("the pointer did not reach %d, %d" % (x, y))


def layout():
    with open(os.path.join(RUN, "layout.json")) as f:
        return json.load(f)


def widget(kind, name):
    for w in layout()["widgets"]:
        if w["kind"] == kind and w["name"] == name:
            return w
    raise Failed("the test program has no %s %r" % (kind, name))


def centre(w):
    return w["x"] + w["w"] // 2, w["y"] + w["h"] // 2


def probe(*args, timeout=30):
    """Runs the probe to its end; its JSON lines."""
    out = subprocess.run([PROBE, *map(str, args)], capture_output=True, text=True, timeout=timeout)
    lines = [json.loads(l) for l in out.stdout.splitlines() if l.startswith("{")]
    for l in lines:
        if "error" in l and l["error"]:
            raise Failed("probe %s: %s" % (args[0], l["error"]))
    return lines


class Running:
    """The probe running beside a check: its lines as they come."""

    def __init__(self, *args, stdin=False):
        self.proc = subprocess.Popen([PROBE, *map(str, args)], stdout=subprocess.PIPE,
                                     stdin=subprocess.PIPE if stdin else subprocess.DEVNULL,
                                     stderr=open(os.path.join(RUN, "logs", "probe-%s.log" % args[0]), "a"),
                                     text=True, bufsize=1)
        self.lines = []
        self.cond = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            if line.startswith("{"):
                with self.cond:
                    self.lines.append(json.loads(line))
                    self.cond.notify_all()
        with self.cond:
            self.lines.append({"ended": self.proc.wait()})
            self.cond.notify_all()

    def wait_for(self, pred, timeout=10, what="a line"):
        end = time.monotonic() + timeout
        with self.cond:
            while True:
                for l in self.lines:
                    if "error" in l and l["error"]:
                        raise Failed("probe: %s" % l["error"])
                    if pred(l):
                        return l
                left = end - time.monotonic()
                if left <= 0:
                    raise Failed("no %s from the probe within %s s" % (what, timeout))
                self.cond.wait(left)

    def answer(self, k, timeout=10):
        """The k-th answer of lookup-serve (counted from 1)."""
        return self.wait_for(lambda l: "wait_ms" in l and self.answers_before(l) == k - 1, timeout, "answer %d" % k)

    def answers_before(self, line):
        n = 0
        for l in self.lines:
            if l is line:
                return n
            if "wait_ms" in l:
                n += 1
        return n

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


def tap_events(since):
    events = []
    with open(TAP_LOG) as f:
        for line in f:
            e = json.loads(line)
            if e["mono"] >= since:
                events.append(e)
    return events


def pct(values, p):
    v = sorted(values)
    return v[min(len(v) - 1, max(0, math.ceil(p / 100 * len(v)) - 1))]


# --- speech ------------------------------------------------------------------------------------

def check_speech_cut_by_the_next():
    t0 = time.monotonic()
    first = "This first text is a long sentence, and it takes a few seconds to say all of it."
    second = "Second."
    lines = probe("speak", first, second, "--gap", "500")
    said = [l for l in lines if "said" in l]
    speech = [l for l in lines if "speech" in l]
    expect(len(said) == 2 and all(l["id"] > 0 for l in said), "both texts accepted: %r" % said)
    id1, id2 = said[0]["id"], said[1]["id"]
    kinds = {(l["id"], l["speech"]) for l in speech}
    expect((id1, "begin") in kinds, "the first text was never begun: %r" % speech)
    expect((id1, "cancel") in kinds, "the first text was not cut: %r" % speech)
    expect((id1, "end") not in kinds, "the first text was said to its end: %r" % speech)
    expect((id2, "end") in kinds, "the second text was not said to its end: %r" % speech)
    events = [e for e in tap_events(t0) if e["cmd"] in ("SPEAK", "CANCEL")]
    order = [(e["cmd"], e.get("text")) for e in events]
    expect(order == [("CANCEL", None), ("SPEAK", first), ("CANCEL", None), ("SPEAK", second)],
           "speech-dispatcher received %r" % order)
    speaks = [e for e in events if e["cmd"] == "SPEAK"]
    received = [(s["mono"] - l["mono"]) * 1000 for s, l in zip(speaks, said)]
    FIGURES.setdefault("speak_to_received_ms", []).extend(received)
    cut = next(l["mono"] for l in speech if l["id"] == id1 and l["speech"] == "cancel")
    return "cut %.0f ms after the second text was sent; received %.2f and %.2f ms after the call" % (
        (cut - said[1]["mono"]) * 1000, received[0], received[1])


def check_speak_and_wait_keeps_the_loop_running():
    lines = probe("speak-wait", "One, two, three, four, five, six.")
    result = lines[-1]
    events = [l for l in lines if "speech" in l]
    expect(result.get("ok"), "refused: %r" % lines)
    expect(any(l["speech"] == "end" for l in events), "no end of speech reported: %r" % events)
    expect(result["ms"] > 500, "returned after %.0f ms, before the text could be said" % result["ms"])
    expect(result["ticks"] >= result["ms"] / 30 * 0.6,
           "%d ticks in %.0f ms: the loop stood still" % (result["ticks"], result["ms"]))
    return "returned after %.0f ms with %d ticks of the 30 ms timer" % (result["ms"], result["ticks"])


def check_speech_takes_texts_that_are_not_utf8():
    """A window title in Latin-1 is no UTF-8: speech-dispatcher would refuse it. It goes with
    its bad byte replaced, is spoken, and the connection stays the one it was."""
    t0 = time.monotonic()
    out = subprocess.run([PROBE, "speak", b"Caf\xe9 au lait", "second", "--gap", "300"], capture_output=True,
                         timeout=30)
    lines = [json.loads(l) for l in out.stdout.decode("utf-8", "replace").splitlines() if l.startswith("{")]
    ids = [l["id"] for l in lines if "said" in l]
    expect(len(ids) == 2 and all(i > 0 for i in ids), "a text was refused: %r" % lines)
    events = tap_events(t0)
    said = [e["text"] for e in events if e["cmd"] == "SPEAK"]
    expect(said == ["Caf\ufffd au lait", "second"], "speech-dispatcher got %r" % said)
    connects = [e for e in events if e["cmd"] == "CONNECT"]
    expect(len(connects) == 1, "the voice connected %d times" % len(connects))
    return "%r spoken as %r, then %r, over one connection" % ("Caf\\xe9 au lait", said[0], said[1])


def check_rate_volume_and_voices():
    t0 = time.monotonic()
    lines = probe("voice")
    settings = lines[0]
    expect(all(settings[k] for k in ("rate", "volume", "mary", "mike", "sam")), "refused: %r" % settings)
    expect(settings["voices"] > 0, "no synthesis voices listed")
    sets = [e["line"] for e in tap_events(t0) if e["cmd"] == "SET"]
    for want in ("SET self RATE 30", "SET self VOLUME -20", "SET self VOICE_TYPE FEMALE1",
                 "SET self VOICE_TYPE MALE1", "SET self VOICE_TYPE MALE2"):
        expect(any(s.lower() == want.lower() for s in sets), "%r not sent; sent %r" % (want, sets))
    return "rate 30, volume -20, voice types FEMALE1, MALE1, MALE2; %d voices" % settings["voices"]


# --- tones ---------------------------------------------------------------------------------------

def wav_levels(path):
    with wave.open(path) as w:
        frames = w.readframes(w.getnframes())
        width = w.getsampwidth()
    expect(width == 2, "recording is not 16-bit")
    samples = struct.unpack("<%dh" % (len(frames) // 2), frames)
    if not samples:
        return 0.0, 0
    rms = math.sqrt(sum(s * s for s in samples) / len(samples))
    return rms, max(abs(s) for s in samples)


def record_sink(path, seconds_action):
    rec = subprocess.Popen(["parec", "-d", "nullsink.monitor", "--file-format=wav", "--format=s16le",
                            "--rate=44100", "--channels=2", path],
                           stderr=open(os.path.join(RUN, "logs", "parec.log"), "a"))
    try:
        time.sleep(0.4)
        result = seconds_action()
        time.sleep(0.2)
    finally:
        rec.terminate()
        rec.wait(5)
    return result


def check_tones_reach_the_null_sink():
    quiet = os.path.join(RUN, "quiet.wav")
    record_sink(quiet, lambda: time.sleep(0.5))
    quiet_rms, _ = wav_levels(quiet)
    tones = os.path.join(RUN, "tones.wav")
    lines = record_sink(tones, lambda: probe("tones", "--seconds", "1.5"))
    start, end = lines[0], lines[-1]
    expect(end.get("notes", 0) > 10, "no notes played: %r" % lines)
    rms, peak = wav_levels(tones)
    expect(quiet_rms < 50, "the null sink is not quiet before the tones (rms %.0f)" % quiet_rms)
    expect(rms > 300 and peak > 2000, "the recording is silent: rms %.0f, peak %d" % (rms, peak))
    FIGURES["fluidsynth_start_ms"] = start["start_ms"]
    return "%s through %s, started in %.0f ms; recording rms %.0f (quiet %.0f), peak %d" % (
        os.path.basename(start["font"]), start["driver"], start["start_ms"], rms, quiet_rms, peak)


def probe_error(args, env=None):
    out = subprocess.run([PROBE, *args], capture_output=True, text=True, timeout=30,
                         env=dict(os.environ, **(env or {})))
    lines = [json.loads(l) for l in out.stdout.splitlines() if l.startswith("{")]
    expect(out.returncode != 0 and lines and lines[0].get("error"), "no failure reported: %r" % out.stdout)
    return lines[0]["error"]


def check_synthesizer_and_speech_failures_are_reported():
    font = probe_error(["tones", "--font", "/nonexistent/none.sf2"])
    expect("does not exist" in font, font)
    audio = probe_error(["tones", "--seconds", "0.1"], {"PULSE_SERVER": "unix:/nonexistent/pulse"})
    expect(audio.startswith("no audio output could be opened"), audio)
    speech = probe_error(["speak", "a", "b"], {"SPEECHD_ADDRESS": "unix_socket:/nonexistent/speechd.sock"})
    expect(speech.startswith("speech-dispatcher cannot be reached"), speech)
    return "%s | %s | %s" % (font, audio[:70], speech[:70])


# --- clicks and keys ---------------------------------------------------------------------------

def check_clicks_anywhere_become_click_events():
    x, y = centre(widget("label", "Ready to play"))
    move_pointer(x, y)
    p = Running("clicks", "--seconds", "6")
    try:
        ready = p.wait_for(lambda l: l.get("ready") == "clicks", what="readiness")
        xdotool("click", 1)
        time.sleep(0.5)
        xdotool("click", 3)
        time.sleep(0.5)
        xdotool("click", 2)
        time.sleep(0.5)
        xdotool("click", 4)  # the wheel makes no click
        xdotool("click", 5)
        time.sleep(0.5)
        xdotool("click", "--repeat", 2, "--delay", 80, 1)
        time.sleep(0.6)
        xdotool("click", 1)  # long after: a click of its own again
        time.sleep(0.3)
        got = [(l["button"], l["kind"]) for l in p.lines if "button" in l]
    finally:
        p.stop()
    want = [("left", "down"), ("left", "up"), ("right", "down"), ("right", "up"), ("middle", "down"),
            ("middle", "up"), ("left", "down"), ("left", "up"), ("left", "double"), ("left", "up"),
            ("left", "down"), ("left", "up")]
    expect(got == want, "heard %r" % got)
    return "%d events as clicked, the pair 80 ms apart a double click (limit %d ms, %d px)" % (
        len(got), ready["double_click_ms"], ready["double_click_distance"])


def set_pointer_mapping(buttons):
    """XSetPointerMapping, as xmodmap's "pointer = ..." does; returns the mapping before."""
    import ctypes
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XGetPointerMapping.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSetPointerMapping.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    d = x11.XOpenDisplay(None)
    expect(d, "cannot open the display")
    old = ctypes.create_string_buffer(256)
    n = x11.XGetPointerMapping(d, old, 256)
    new = bytes(buttons) + bytes(old.raw[len(buttons):n])
    rc = x11.XSetPointerMapping(d, new, n)
    x11.XCloseDisplay(d)
    expect(rc == 0, "the pointer mapping was refused (%d)" % rc)
    return list(old.raw[:n])


def check_the_pointer_button_mapping_is_applied():
    x, y = centre(widget("label", "Ready to play"))
    move_pointer(x, y)
    p = Running("clicks", "--seconds", "3")
    try:
        p.wait_for(lambda l: l.get("ready") == "clicks", what="readiness")
        before = set_pointer_mapping([3, 2, 1])  # left-handed, while the component runs
        try:
            time.sleep(0.2)
            xdotool("click", 1)
            time.sleep(0.5)
            xdotool("click", 3)
            time.sleep(0.3)
        finally:
            set_pointer_mapping(before[:3])
        got = [(l["button"], l["kind"]) for l in p.lines if "button" in l]
    finally:
        p.stop()
    want = [("right", "down"), ("right", "up"), ("left", "down"), ("left", "up")]
    expect(got == want, "left-handed, heard %r" % got)
    return "with the buttons swapped while it ran, physical 1 is heard as right and 3 as left"


def check_a_quick_ctrl_tap_between_polls_is_seen():
    p = Running("keys", "--seconds", "3")
    try:
        p.wait_for(lambda l: l.get("ready") == "keys", what="readiness")
        # A tap of a few milliseconds usually falls between two polls; one that happens to meet
        # a poll proves nothing, so it is tapped again (at most five times).
        taps = 0
        for _ in range(5):
            time.sleep(0.2)
            xdotool("keydown", "ctrl", "keyup", "ctrl")
            taps += 1
            time.sleep(0.2)
            if any(l.get("ctrl_pressed") and not l.get("ctrl_down") for l in p.lines):
                break
        xdotool("keydown", "shift")
        time.sleep(0.3)
        xdotool("keyup", "shift")
        p.wait_for(lambda l: "ended" in l, timeout=5, what="end")
    finally:
        p.stop()
    states = [l for l in p.lines if "ctrl_down" in l]
    between = [l for l in states if l["ctrl_pressed"] and not l["ctrl_down"]]
    expect(between, "no Ctrl tap was seen between two polls in %d taps: %r" % (taps, states))
    expect(any(l["shift_down"] for l in states), "Shift held for 0.3 s was not seen down")
    shift_presses = sum(1 for l in states if l["shift_pressed"])
    expect(shift_presses == 1, "Shift held once was reported pressed at %d polls" % shift_presses)
    return "a Ctrl tap not down at any poll was seen pressed (%d taps); Shift seen down at %d polls" % (
        taps, sum(1 for l in states if l["shift_down"]))


def check_pointer_and_keymap_cost():
    r = probe("input-bench", "--count", "3000")[0]
    FIGURES.update({k: r[k] for k in r})
    expect(r["pointer_median_us"] > 0, "nothing measured")
    return "XQueryPointer median %.0f us (p90 %.0f), a key question median %.0f us (p90 %.0f)" % (
        r["pointer_median_us"], r["pointer_p90_us"], r["key_median_us"], r["key_p90_us"])


# --- files, start at logon, the crash report's helpers ------------------------------------------

def check_files_in_their_xdg_folders():
    r = probe("files")[0]
    cfg = os.path.join(os.environ["XDG_CONFIG_HOME"], "orvella")
    state = os.path.join(os.environ["XDG_STATE_HOME"], "orvella")
    expect(r["wrote"] and r["status_written"] and r["appended"], "not written: %r" % r)
    expect(r["ini"] == os.path.join(cfg, "ORV.ini"), "ORV.ini at %s" % r["ini"])
    expect(r["status"] == os.path.join(state, "status.txt"), "status.txt at %s" % r["status"])
    with open(r["ini"], "rb") as f:
        expect(f.read() == b"HorizontalVolume = 40\r\nVerticalVolume = 80\r\n", "ORV.ini holds something else")
    expect(r["bad_classes"] == "OrvTricky\r\nOther\r\n", "BadClasses.txt: %r" % r["bad_classes"])
    expect(r["refused_other_name"], "a name outside the program's files was written")
    leftovers = [n for n in os.listdir(cfg) + os.listdir(state) if ".new-" in n]
    expect(not leftovers, "temporary files left: %r" % leftovers)
    expect(oct(os.stat(cfg).st_mode & 0o777) == "0o700", "the folder is open to others")
    return "ORV.ini in %s, status.txt and BadClasses.txt in %s" % (cfg, state)


def check_autostart_entry_written_and_removed():
    exe = "/opt/my programs/orvella"
    on = probe("autostart", "on", "--exe", exe)[0]
    path = on["path"]
    expect(on["done"] and os.path.exists(path), "not written: %r" % on)
    expect(path == os.path.join(os.environ["XDG_CONFIG_HOME"], "autostart", "orvella.desktop"), path)
    with open(path) as f:
        text = f.read()
    expect('\nExec="/opt/my programs/orvella"\n' in text and text.startswith("[Desktop Entry]\n"), text)
    off = probe("autostart", "off")[0]
    expect(off["done"] and not os.path.exists(path), "not removed: %r" % off)
    again = probe("autostart", "off")[0]
    expect(again["done"], "removing an absent entry is not done: %r" % again)
    return "written with Exec=\"%s\" and removed" % exe


def check_clipboard_holds_the_text():
    text = "mOfficialClassName = GtkButton\r\nmaccName = Play\r\nmaccParent = "
    p = Running("clipboard", text, "--seconds", "4")
    try:
        p.wait_for(lambda l: l.get("ready") == "clipboard", what="readiness")
        # The bytes as offered (GTK's own text reading turns CR LF into LF on the reading side).
        code = ("import gi,sys;gi.require_version('Gtk','3.0');from gi.repository import Gtk,Gdk;"
                "d=Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).wait_for_contents(Gdk.Atom.intern('UTF8_STRING',False));"
                "sys.stdout.buffer.write(d.get_data() if d else b'')")
        got = subprocess.run(["/usr/bin/python3", "-c", code], capture_output=True, timeout=10).stdout.decode()
    finally:
        p.stop()
    expect(got == text, "the clipboard holds %r" % got)
    return "another program reads the %d characters back" % len(text)


def check_mail_link_opens_with_the_default_handler():
    record = os.path.join(RUN, "mail.txt")
    recorder = os.path.join(RUN, "mail-recorder.sh")
    with open(recorder, "w") as f:
        f.write("#!/bin/sh\nprintf '%%s\\n' \"$@\" >> %s\n" % record)
    os.chmod(recorder, 0o755)
    apps = os.path.join(os.environ["XDG_DATA_HOME"], "applications")
    os.makedirs(apps, exist_ok=True)
    with open(os.path.join(apps, "orvella-mail-recorder.desktop"), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Mail recorder\nExec=%s %%u\n"
                "MimeType=x-scheme-handler/mailto;\nNoDisplay=true\n" % recorder)
    with open(os.path.join(os.environ["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\nx-scheme-handler/mailto=orvella-mail-recorder.desktop\n")
    link = "mailto:support@orvella.example?subject=CrashReport"
    r = probe("open", link)[0]
    expect(r["done"], "not opened: %r" % r)
    for _ in range(100):
        if os.path.exists(record):
            break
        time.sleep(0.05)
    expect(os.path.exists(record), "the mail program was never started")
    with open(record) as f:
        got = f.read().splitlines()
    expect(got == [link], "the mail program was given %r" % got)
    return "the mailto handler got %s (through %s)" % (link, r["how"])


# --- the panel ------------------------------------------------------------------------------------

# The event sounds by their notes on the event channel (a scroll sound is a run of eight).
EVENT_NAMES = {231: "NewWindow", 200: "OffVisibleArea", 204: "ListBoxHit", 223: "OffIcon", 226: "NewIcon",
               209: "Scroll", 216: "Scroll"}


def atspi():
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi
    return Atspi


# Roles are compared by AT-SPI's number, named here as Orvella names them ("push button"):
# the enumeration's names stay where AT-SPI's display names change between releases (libatspi
# 2.46 of Debian 12 shows PUSH_BUTTON as "push button", 2.56 of Debian 13 as "button").
def role_of(word):
    """AT-SPI's number for a role word: "push button" is PUSH_BUTTON."""
    return int(getattr(atspi().Role, word.upper().replace(" ", "_")))


# The words the checks name and show roles by (the enumeration's own nicknames changed too:
# 2.56 calls PUSH_BUTTON "button").
ROLE_WORDS = ("push button", "toggle button", "check box", "radio button", "label", "slider", "spin button",
              "table cell", "table", "text", "scroll bar", "combo box", "page tab", "menu", "menu item",
              "check menu item", "menu bar", "separator", "list item", "list", "layered pane", "icon",
              "status bar", "frame", "window", "entry", "filler", "panel", "unknown")


def role_word(number):
    """The word for a role number, as role_of takes it: PUSH_BUTTON is "push button"."""
    words = {role_of(w): w for w in ROLE_WORDS}
    if int(number) in words:
        return words[int(number)]
    try:
        return atspi().Role(int(number)).value_nick.replace("-", " ")
    except ValueError:
        return "role %d" % int(number)


def has_role(o, *words):
    """Whether an accessible object's role is one of the words'."""
    return int(o.get_role()) in {role_of(w) for w in words}


def find_app(pid, timeout=10):
    Atspi = atspi()
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:
                pass
        time.sleep(0.1)
    raise Failed("process %d is not on the accessibility bus" % pid)


def walk(o, depth=0):
    if o is None or depth > 30:
        return
    yield o
    for i in range(o.get_child_count()):
        yield from walk(o.get_child_at_index(i), depth + 1)


def focused(app):
    Atspi = atspi()
    app.clear_cache()  # the driver runs no event loop: its cache never hears of changes
    for o in walk(app):
        if o.get_state_set().contains(Atspi.StateType.FOCUSED):
            return o
    return None


def check_panel_menus_and_buttons_by_keyboard():
    Atspi = atspi()
    p = Running("panel")
    try:
        ready = p.wait_for(lambda l: l.get("ready") == "panel", what="readiness")
        app = find_app(p.proc.pid)
        frame = next(o for o in walk(app) if o.get_role() == Atspi.Role.FRAME)
        expect(frame.get_name() == "Orvella Control Center", "the panel is called %r" % frame.get_name())
        bar = next(o for o in walk(frame) if o.get_role() == Atspi.Role.MENU_BAR)
        menus = [bar.get_child_at_index(i) for i in range(bar.get_child_count())]
        names = [m.get_name() for m in menus]
        expect(names == ["File", "Midi", "Voice", "Help", "Program", "TroubleShooting"], "menus %r" % names)
        keys = [Atspi.Action.get_key_binding(m, 0) for m in menus]
        expect(all(k.split(";")[0].lower().startswith("<alt>") for k in keys), "access keys %r" % keys)
        buttons = [o.get_name() for o in walk(frame) if o.get_role() == Atspi.Role.PUSH_BUTTON]
        expect(len(buttons) == 7, "buttons %r" % buttons)

        xdotool("windowactivate", "--sync", int(ready["xid"]))
        time.sleep(0.3)
        f = focused(app)
        expect(f is not None and f.get_name() == "Melody Format", "first focus on %r" % (f and f.get_name()))
        xdotool("key", "Tab")
        time.sleep(0.2)
        f = focused(app)
        expect(f is not None and f.get_name() == "Instrument Preset", "Tab went to %r" % (f and f.get_name()))
        xdotool("key", "space")
        p.wait_for(lambda l: l.get("command") == "cmdMouseInstrumentPreset", what="the button's command")

        def item(name):
            app.clear_cache()
            return next(o for o in walk(frame) if o.get_name() == name and o.get_role() in (
                Atspi.Role.MENU_ITEM, Atspi.Role.CHECK_MENU_ITEM))

        midi = item("Midi On/Off")
        expect(midi.get_role() == Atspi.Role.CHECK_MENU_ITEM and
               midi.get_state_set().contains(Atspi.StateType.CHECKED), "Midi On/Off is not checked at start")
        xdotool("key", "alt+m")
        time.sleep(0.3)
        xdotool("key", "Return")
        p.wait_for(lambda l: l.get("command") == "mnuMidiOnOff", what="Midi On/Off")
        time.sleep(0.2)
        expect(not item("Midi On/Off").get_state_set().contains(Atspi.StateType.CHECKED),
               "Midi On/Off still checked after the program cleared it")
        heard = []
        for key, control in (("F1", "mnuHelpInstructions"), ("F11", "mnuVoiceSlowDown"),
                             ("F12", "mnuVoiceSpeedUp"), ("ctrl+m", "mnuVoiceMute")):
            xdotool("key", key)
            p.wait_for(lambda l, c=control: l.get("command") == c, what=control)
            heard.append(key)
        time.sleep(0.2)
        mute = item("Mute Voice")
        expect(mute.get_role() == Atspi.Role.CHECK_MENU_ITEM and
               mute.get_state_set().contains(Atspi.StateType.CHECKED), "Mute Voice shows no check mark")

        # The input box: Midi, down to Horizontal Volume, a number typed over the proposal.
        xdotool("key", "alt+m")
        time.sleep(0.3)
        for _ in range(3):
            xdotool("key", "Down")
        xdotool("key", "Return")
        p.wait_for(lambda l: l.get("command") == "mnuMidiHorizVolume", what="Horizontal Volume")
        time.sleep(0.5)
        app.clear_cache()
        dialogs = [o for o in walk(app) if o.get_role() == Atspi.Role.DIALOG]
        expect(dialogs and dialogs[-1].get_name() == "InputBox", "no input box: %r" % [d.get_name() for d in dialogs])
        xdotool("type", "40")
        xdotool("key", "Return")
        box = p.wait_for(lambda l: l.get("box") == "input", what="the input box's answer")
        expect(box["answer"] == "40", "the input box answered %r" % box["answer"])
        expect(box["ticks_inside"] > 3, "the timer stood still while the box was open")

        # The message box: Help, About (the second item), Enter answers OK.
        xdotool("key", "alt+h")
        time.sleep(0.3)
        xdotool("key", "Down", "Return")
        p.wait_for(lambda l: l.get("command") == "mnuHelpAbout", what="About")
        time.sleep(0.5)
        app.clear_cache()
        alerts = [o for o in walk(app) if o.get_role() in (Atspi.Role.ALERT, Atspi.Role.DIALOG)]
        texts = [o.get_name() for a in alerts for o in walk(a) if o.get_role() == Atspi.Role.LABEL]
        expect(any("This is Orvella." in (t or "") for t in texts), "the box shows %r" % texts)
        xdotool("key", "Return")
        box = p.wait_for(lambda l: l.get("box") == "ok", what="the message box's answer")
        expect(box["answer"] == 1, "the OK box answered %r" % box["answer"])

        # File, Minimize Control Panel (the first item): the window is minimised, and comes
        # back when activated.
        xdotool("key", "alt+f")
        time.sleep(0.3)
        xdotool("key", "Return")
        p.wait_for(lambda l: l.get("command") == "mnuFileMinimize", what="Minimize Control Panel")
        time.sleep(0.5)
        app.clear_cache()
        expect(frame.get_state_set().contains(Atspi.StateType.ICONIFIED), "the panel was not minimised")
        xdotool("windowactivate", "--sync", int(ready["xid"]))
        time.sleep(0.5)
        app.clear_cache()
        expect(not frame.get_state_set().contains(Atspi.StateType.ICONIFIED), "the panel did not come back")

        # Exit: a Yes/No box answered with the letter y, without Alt.
        xdotool("key", "alt+f")
        time.sleep(0.3)
        xdotool("key", "Down", "Return")
        time.sleep(0.5)
        xdotool("key", "y")
        box = p.wait_for(lambda l: l.get("box") == "yesno", what="the Yes/No box's answer")
        expect(box["answer"] == 6, "the Yes/No box answered %r" % box["answer"])
        p.wait_for(lambda l: "ended" in l, timeout=5, what="the end")
    finally:
        p.stop()
    return ("6 menus with Alt keys, 7 buttons in tab order, %s, Midi On/Off and Mute Voice marks as the "
            "program set them, input box \"40\", OK box 1, minimised and back, Yes by \"y\"" % ", ".join(heard))


# --- the object under the pointer ---------------------------------------------------------------

def check_lookup_names_a_button_and_its_role():
    targets = [("button", "Play"), ("button", "Rewind"), ("entry", "Name"), ("label", "Ready to play"),
               ("row", "Cherry")]
    p = Running("lookup-serve", "--bound", "2000", stdin=True)
    seen = {}
    try:
        p.wait_for(lambda l: l.get("ready") == "lookup", what="readiness")
        n = 0
        for kind, name in targets:
            x, y = centre(widget(kind, name))
            p.send("%d %d" % (x, y))
            n += 1
            seen[(kind, name)] = p.answer(n)["answer"]
        # The bare desktop, beside every window.
        p.send("1590 1190")
        desk = p.answer(n + 1)["answer"]
    finally:
        p.stop()
    play = seen[("button", "Play")]
    expect(play and play["status"] == "found", "nothing found over Play: %r" % play)
    expect(play["name"] == "Play" and play["role"] == role_of("push button"), "Play is %r" % play)
    expect(play["window"] == "Orvella Linux Target", "the window is %r" % play["window"])
    expect(play["pid"] == layout()["pid"], "the process is %r" % play["pid"])
    rewind = seen[("button", "Rewind")]
    expect(rewind["name"] == "Rewind", "Rewind is %r" % rewind)
    entry = seen[("entry", "Name")]
    expect(entry["value"] == "Hello entry", "the entry is %r" % entry)
    label = seen[("label", "Ready to play")]
    expect(label["name"] == "Ready to play" and label["role"] == role_of("label"), "the label is %r" % label)
    row = seen[("row", "Cherry")]
    expect(desk and desk["status"] == "no-window", "the bare desktop gave %r" % desk)
    return "Play: %s %r in %r; entry %s %r; label; row %s %r; desktop %s" % (
        role_word(play["role"]), play["name"], play["window"], role_word(entry["role"]), entry["value"],
        role_word(row["role"]), row["name"], desk["status"])


def check_lookup_reads_a_label_and_the_end_of_a_text():
    """The test program's entry, nameless itself, is named by its label ("Name"); its word is
    found from the character boxes; below the last line of the notes, the last line is read."""
    entry = widget("entry", "Name")
    notes = widget("text", "Notes")
    p = Running("lookup-serve", "--bound", "2000", stdin=True)
    try:
        p.wait_for(lambda l: l.get("ready") == "lookup", what="readiness")
        p.send("%d %d" % (entry["x"] + entry["w"] - 4, entry["y"] + entry["h"] // 2))
        e = p.answer(1)["answer"]
        p.send("%d %d" % (notes["x"] + 20, notes["y"] + 4))
        first = p.answer(2)["answer"]
        p.send("%d %d" % (notes["x"] + notes["w"] // 2, notes["y"] + notes["h"] - 3))
        end = p.answer(3)["answer"]
    finally:
        p.stop()
    expect(e["kind"] == "text" and e["name"] == "Name" and e["name_from"] == "label",
           "the entry: %s" % heard(e))
    expect(e["text"]["line"] == "Hello entry", "the entry's line: %s" % heard(e))
    expect(first["text"] and first["text"]["line"].rstrip("\n") == "The first line of notes" and
           first["text"]["word"].strip() == "The", "the notes' first line: %s" % heard(first))
    expect(end["text"] and end["text"]["line"] == "And the third line ends it" and
           end["text"]["offset"] == end["text"]["count"] - 1, "below the last line: %s" % heard(end))
    return "entry: %s | notes: %s | below the end: %s" % (heard(e), heard(first), heard(end))


def lookup_round(p, points, pause):
    answers = []
    for x, y in points:
        before = sum(1 for q in p.lines if "wait_ms" in q)
        p.send("%d %d" % (x, y))
        answers.append(p.answer(before + 1))
        time.sleep(pause)
    return answers


def check_lookup_cost_over_the_test_program():
    points = [centre(w) for w in layout()["widgets"] if w["w"] > 2 and w["h"] > 2]
    p = Running("lookup-serve", "--bound", "1000", stdin=True)
    try:
        p.wait_for(lambda l: l.get("ready") == "lookup", what="readiness")
        lookup_round(p, points, 0)  # the first contact fills libatspi's caches
        answers = []
        for _ in range(8):
            answers += lookup_round(p, points, 0)
    finally:
        p.stop()
    found = [a for a in answers if a["answer"] and a["answer"]["status"] == "found"]
    expect(len(found) == len(answers), "%d of %d lookups found nothing" % (len(answers) - len(found), len(answers)))
    helper = [a["answer"]["helper_us"] / 1000 for a in found]
    waited = [a["wait_ms"] for a in found]
    FIGURES.update({"lookup_helper_median_ms": statistics.median(helper), "lookup_helper_p90_ms": pct(helper, 90),
                    "lookup_round_trip_median_ms": statistics.median(waited),
                    "lookup_round_trip_p90_ms": pct(waited, 90), "lookups": len(found)})
    return "%d lookups: in the helper median %.2f ms, p90 %.2f; as the program waits median %.2f, p90 %.2f" % (
        len(found), statistics.median(helper), pct(helper, 90), statistics.median(waited), pct(waited, 90))


def check_lookup_over_a_hung_program_returns_within_the_bound():
    bound = 40
    pid = layout()["pid"]
    points = [centre(w) for w in layout()["widgets"] if w["kind"] in ("button", "label", "entry", "row")]
    p = Running("lookup-serve", "--bound", bound, stdin=True)
    try:
        p.wait_for(lambda l: l.get("ready") == "lookup", what="readiness")
        lookup_round(p, points, 0)
        os.kill(pid, signal.SIGSTOP)
        try:
            hung = lookup_round(p, points * 6, 0.03)
        finally:
            os.kill(pid, signal.SIGCONT)
        time.sleep(1.2)
        after = lookup_round(p, points, 0.03)
        after += lookup_round(p, points, 0.03)
    finally:
        p.stop()
    waits = [a["wait_ms"] for a in hung]
    statuses = {a["answer"]["status"] if a["answer"] else "none" for a in hung}
    expect(max(waits) < bound + 15, "a lookup waited %.1f ms (bound %d ms)" % (max(waits), bound))
    expect("found" not in statuses, "a hung program answered: %r" % statuses)
    back = [a for a in after if a["answer"] and a["answer"]["status"] == "found"]
    expect(back, "the program, running again, is never read again")
    FIGURES["hung_lookup_longest_wait_ms"] = max(waits)
    return "%d lookups while stopped, the longest waited %.1f ms (%s); %d of %d found after it went on" % (
        len(hung), max(waits), ", ".join(sorted(statuses)), len(back), len(after))


# --- programs of others: gtk3-widget-factory (GTK 3) and FeatherPad (Qt 5) -----------------------

def atspi():
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi
    return Atspi


class Program:
    """Another program from the archive, started for a check and ended after it; its objects
    are found through AT-SPI (no coordinate is written down)."""

    def __init__(self, argv, app_name, env=None):
        self.app_name = app_name
        self.proc = subprocess.Popen(argv, stdout=open(os.path.join(RUN, "logs", app_name + ".log"), "a"),
                                     stderr=subprocess.STDOUT, env=dict(os.environ, **(env or {})))
        end = time.monotonic() + 40
        while self.app() is None or not self.showing():
            expect(time.monotonic() < end and self.proc.poll() is None, "%s did not come up%s" % (
                app_name, "" if self.proc.poll() is None else " (it ended, status %s)" % self.proc.returncode))
            time.sleep(0.2)
        time.sleep(0.5)

    def app(self):
        Atspi = atspi()
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            a = desktop.get_child_at_index(i)
            try:
                if a and a.get_name().lower() == self.app_name.lower() and self.started(a.get_process_id()):
                    return a
            except Exception:
                pass
        return None

    def showing(self):
        return bool(self.find(lambda o: has_role(o, *("frame", "window")), 1))

    def started(self, pid):
        """The program's own process, or one it started (a launcher script's program)."""
        for _ in range(8):
            if pid == self.proc.pid:
                return True
            try:
                with open("/proc/%d/stat" % pid) as f:
                    pid = int(f.read().rsplit(")", 1)[1].split()[1])
            except (OSError, ValueError, IndexError):
                return False
            if pid <= 1:
                return False
        return False

    def find(self, pred, limit=1):
        """Showing objects, depth first, for which pred(object) holds."""
        Atspi = atspi()
        found = []

        def walk(o, depth):
            if len(found) >= limit or depth > 40:
                return
            try:
                if not o.get_state_set().contains(Atspi.StateType.SHOWING) and depth > 0:
                    return
                if depth > 0 and pred(o):
                    found.append(o)
                n = o.get_child_count()
            except Exception:
                return
            for i in range(min(n, 400)):
                try:
                    c = o.get_child_at_index(i)
                except Exception:
                    continue
                if c:
                    walk(c, depth + 1)

        a = self.app()
        if a:
            walk(a, 0)
        return found

    def object(self, role, name=None, nth=0):
        objs = self.find(lambda o: has_role(o, role) and (name is None or o.get_name() == name), nth + 1)
        expect(len(objs) > nth, "%s has no showing %s %r" % (self.app_name, role, name))
        return objs[nth]

    def stop(self):
        a = self.app()
        own = a.get_process_id() if a else None
        self.proc.terminate()
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        if own and own != self.proc.pid:
            try:  # the program a launcher script started
                os.kill(own, signal.SIGTERM)
            except OSError:
                pass


def box(o):
    Atspi = atspi()
    e = o.get_extents(Atspi.CoordType.SCREEN)
    return e.x, e.y, e.width, e.height


def window_box(o):
    """The box in its window's coordinates, which GTK 4 answers in (GTK 4.18 answers every
    box in screen coordinates at 0, 0; GTK 4.8 either way in its window's)."""
    Atspi = atspi()
    e = o.get_extents(Atspi.CoordType.WINDOW)
    return e.x, e.y, e.width, e.height


def middle(o, dx=None, dy=None):
    x, y, w, h = box(o)
    return x + (w // 2 if dx is None else dx), y + (h // 2 if dy is None else dy)


def click(o):
    x, y = middle(o)
    move_pointer(x, y)
    xdotool("click", 1)
    time.sleep(0.6)


class Lookups:
    """The helper, asked through the probe; one answer per point."""

    def __init__(self):
        self.p = Running("lookup-serve", "--bound", "3000", stdin=True)
        self.p.wait_for(lambda l: l.get("ready") == "lookup", what="readiness")
        self.n = 0

    def at(self, x, y):
        self.p.send("%d %d" % (x, y))
        self.n += 1
        a = self.p.answer(self.n)["answer"]
        expect(a is not None, "no answer at %d, %d" % (x, y))
        return a

    def stop(self):
        self.p.stop()


def heard(a):
    """One line of what the helper read, as the checks print it."""
    parts = [a["kind"], repr(a["name"]), role_word(a["role"])]
    if a["name_from"] != "own":
        parts.append("name from " + a["name_from"])
    if a["checked"] != -1:
        parts.append({0: "not checked", 1: "checked", 2: "partly checked"}[a["checked"]])
    if a["value"] is not None and a["kind"] in ("slider", "scroll-bar"):
        parts.append("value %s of %s..%s" % (a["value"], a["min"], a["max"]))
    if a["entry"]:
        parts.append("entry %d, first visible %d, of %d" % (a["entry"]["index"], a["entry"]["first_visible"],
                                                           a["entry"]["count"]))
    if a["text"] is not None:
        parts.append("line %r, word %r" % (a["text"]["line"].rstrip("\n"), a["text"]["word"].strip()))
    return " ".join(parts)


def expect_read(a, what, **want):
    """The answer's fields as wanted; role="push button" compares the role's number."""
    for k, v in want.items():
        if k == "role":
            expect(a["role"] == role_of(v), "%s: the role is %s (%r), not %s (%s)" % (
                what, role_word(a["role"]), a["role_name"], v, heard(a)))
            continue
        got = a
        for part in k.split("__"):
            got = got[part] if got is not None else None
        expect(got == v, "%s: %s is %r, not %r (%s)" % (what, k.replace("__", "."), got, v, heard(a)))


def text_point(o, offset):
    """A point on the character at the offset of a text object, and the line and word there as
    the toolkit cuts them by offset (not by point)."""
    Atspi = atspi()
    t = o
    e = Atspi.Text.get_character_extents(t, offset, Atspi.CoordType.SCREEN)
    line = Atspi.Text.get_string_at_offset(t, offset, Atspi.TextGranularity.LINE)
    word = Atspi.Text.get_string_at_offset(t, offset, Atspi.TextGranularity.WORD)
    return (e.x + max(e.width // 2, 0), e.y + max(e.height // 2, 0)), line.content, word.content


def reader(look, lines):
    """read(what, point, **want): the helper's answer at a point, found and as wanted, its
    words added to the lines shown."""
    def read(what, point, **want):
        a = look.at(*point)
        expect(a["status"] == "found", "%s: nothing found (%s)" % (what, a["status"]))
        expect_read(a, what, **want)
        lines.append("%-24s %s" % (what, heard(a)))
        return a
    return read


def check_widget_factory_kinds():
    """gtk3-widget-factory: every kind of object on its first two pages, read at points found
    through AT-SPI; the exact words the helper read, one line each."""
    wf = Program(["gtk3-widget-factory"], "gtk3-widget-factory")
    look = None
    lines = []
    try:
        look = Lookups()

        read = reader(look, lines)

        click(wf.object("radio button", "Page 1"))
        St = atspi().StateType
        boxes = wf.find(lambda o: has_role(o, "check box") and o.get_name() == "checkbutton", 3)
        states = [2 if b.get_state_set().contains(St.INDETERMINATE) else 1 if b.get_state_set().contains(St.CHECKED)
                  else 0 for b in boxes]
        expect(sorted(states) == [0, 1, 2], "the check boxes are %r, not one of each state" % states)
        for b, state in zip(boxes, states):
            read("check box", middle(b), kind="button", name="checkbutton", role="check box", checked=state)
        toggles = wf.find(lambda o: has_role(o, "toggle button") and o.get_name() == "togglebutton", 4)
        pressed = [t.get_state_set().contains(atspi().StateType.CHECKED) or
                   t.get_state_set().contains(atspi().StateType.PRESSED) for t in toggles]
        expect(True in pressed and False in pressed, "the toggle buttons are all alike: %r" % pressed)
        for t, down in ((toggles[pressed.index(True)], 1), (toggles[pressed.index(False)], 0)):
            read("toggle button", middle(t), kind="button", name="togglebutton", checked=down)
        slider = read("slider", middle(wf.object("slider")), kind="slider", value="50", min="1", max="100")
        spin = read("spin button", middle(wf.object("spin button")), kind="text", value="50")
        expect_read(spin, "spin button", text__line="50")
        combo = wf.object("combo box", nth=0)
        entry = next(c for c in (combo.get_child_at_index(i) for i in range(combo.get_child_count()))
                     if has_role(c, "text"))
        point, line, word = text_point(entry, 3)
        read("entry (by boxes)", point, kind="text", text__offset=3, text__line=line, text__word=word,
             value="comboboxentry")
        table = wf.object("table")
        cells = [table.get_child_at_index(i) for i in range(table.get_child_count())]
        named = [c for c in cells if has_role(c, "table cell") and c.get_name()]
        read("table cell, row 1", middle(named[0]), kind="list-entry", name=named[0].get_name(), entry__index=0,
             entry__first_visible=0)
        read("table cell, row 2", middle(named[2]), kind="list-entry", name=named[2].get_name(), entry__index=1)
        tx, ty, tw, th = box(table)
        read("table below its rows", (tx + tw // 3, ty + th - 8), kind="list-entry", entry__index=-1)
        bars = wf.find(lambda o: has_role(o, "scroll bar"), 4)
        expect(bars, "no scroll bar showing")
        read("scroll bar (overlay)", middle(bars[0]), kind="scroll-bar")
        view = wf.find(lambda o: has_role(o, "text") and o.get_state_set().contains(
            atspi().StateType.MULTI_LINE), 1)
        expect(view, "no text view showing")
        for offset in (40, 47, 140):
            point, line, word = text_point(view[0], offset)
            read("text view, offset %d" % offset, point, kind="text", text__line=line, text__word=word,
                 text__multi_line=True)

        click(wf.object("radio button", "Page 2"))
        read("tool bar button", middle(wf.object("push button", "New")), kind="button", name="New",
             role="push button")
        read("label", middle(wf.object("label", "Left")), kind="other", name="Left", role="label")
        file_menu = wf.object("menu", "File")
        read("menu bar title", middle(file_menu), kind="menu-item", name="File", role="menu")
        click(file_menu)
        try:
            items = [file_menu.get_child_at_index(i) for i in range(file_menu.get_child_count())]
            save_as = next(i for i in items if i.get_name() == "Save As")
            sep = next(i for i in items if has_role(i, "separator"))
            read("open menu item", middle(save_as), kind="menu-item", name="Save As", role="menu item",
                 window_type="popup_menu")
            read("open menu separator", middle(sep), kind="menu-item", name="", role="separator")
        finally:
            xdotool("key", "Escape")
            time.sleep(0.4)
        rows = wf.find(lambda o: has_role(o, "list item"), 8)
        expect(len(rows) >= 3, "the list box has %d rows showing" % len(rows))
        read("list box row 1", middle(rows[0]), kind="list-entry", name="Row 1", entry__index=0,
             entry__first_visible=0)
        r3x, r3y, r3w, r3h = box(rows[2])
        read("list box row 3, its icon", (r3x + r3w - 20, r3y + r3h // 2), kind="list-entry", name="Row 3",
             entry__index=2)
        x, y = middle(rows[0], dx=12)  # the row's left end: its label, not a control in it
        move_pointer(x, y)
        for _ in range(3):
            xdotool("click", 5)
        time.sleep(0.6)
        scrolled = read("list box, scrolled", (x, y), kind="list-entry")
        expect(scrolled["entry"]["first_visible"] > 0 and scrolled["entry"]["index"] ==
               scrolled["entry"]["first_visible"], "after scrolling: %s" % heard(scrolled))
        end = time.monotonic() + 5
        icons = []
        while True:  # the icon view fills itself when it is idle
            panes = wf.find(lambda o: has_role(o, "layered pane"), 1)
            if panes:
                px, py, pw, ph = box(panes[0])
                for i in range(min(panes[0].get_child_count(), 8)):
                    c = panes[0].get_child_at_index(i)
                    cx, cy, cw, ch = box(c)
                    if has_role(c, "icon") and cw > 0 and px <= cx and cx + cw <= px + pw and py <= cy:
                        icons.append(c)
            if len(icons) >= 2 or time.monotonic() > end:
                break
            icons = []
            time.sleep(0.3)
        expect(len(icons) >= 2, "no icon view showing (%d icon views)" % len(panes))
        read("icon view, an icon", middle(icons[1]), kind="icon", entry__index=1)
        ix, iy, iw, ih = box(icons[0])
        read("icon view, between", (ix + iw + 6, iy + ih // 2), kind="icon", entry__index=-1)
    finally:
        if look:
            look.stop()
        wf.stop()
    for l in lines:
        print("      " + l, flush=True)
    return "%d objects read as above" % len(lines)


def check_featherpad_qt_kinds():
    """FeatherPad (Qt 5): the menu bar, an open menu (walked: Qt has no collection question),
    the tab, a check box; and its text view, whose lines Qt's boxes cannot place, read as no line."""
    sample = os.path.join(RUN, "sample.txt")
    with open(sample, "w") as f:
        f.write("First line of the file\nSecond line here\nThird and last line\n")
    fp = Program(["featherpad", "--standalone", sample], "FeatherPad",
                 env={"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_ACCESSIBILITY": "1"})
    look = None
    lines = []
    try:
        look = Lookups()

        read = reader(look, lines)

        file_menu = fp.object("menu item", "File")
        read("menu bar item", middle(file_menu), kind="menu-item", name="File")
        read("tab", middle(fp.object("page tab", "sample.txt")), kind="other", name="sample.txt", role="page tab")
        read("check box", middle(fp.object("check box")), kind="button", checked=0)
        text = fp.object("text")
        tx, ty, tw, th = box(text)
        t = read("text view", (tx + 60, ty + th // 2), kind="text", text__line="", text__multi_line=True)
        click(file_menu)
        try:
            item = fp.object("menu item", "Open")
            read("open menu item", middle(item), kind="menu-item", name="Open", window_type="dropdown_menu")
        finally:
            xdotool("key", "Escape")
            time.sleep(0.3)
    finally:
        if look:
            look.stop()
        fp.stop()
    for l in lines:
        print("      " + l, flush=True)
    return "%d objects read as above" % len(lines)


def release():
    """The code name of the release the session runs on: "bookworm" (Debian 12), "trixie" (13)."""
    try:
        for line in open("/etc/os-release"):
            if line.startswith("VERSION_CODENAME="):
                return line.split("=", 1)[1].strip().strip('"')
    except OSError:
        pass
    return ""


def desktop_file_manager(profile):
    """The file manager that draws the desktop and shows its icons through AT-SPI. On Debian 12,
    PCManFM 1.3 (GTK 2, through its accessibility modules): the icons are the desktop window's
    children. PCManFM 1.4 of Debian 13 (GTK 3) shows its desktop as one frame with no children,
    so there Caja (MATE's file manager, GTK 3) draws it: its icons are the children of a
    layered pane, as GTK 2's icon views show theirs."""
    if release() == "bookworm":
        return Program(["pcmanfm", "--desktop", "--profile", profile], "pcmanfm",
                       env={"GTK_MODULES": "gail:atk-bridge", "NO_AT_BRIDGE": "0"})
    return Program(["caja", "--no-default-window", "--force-desktop"], "caja", env={"GSETTINGS_BACKEND": "memory"})


def desktop_icons(fm, names, timeout=10):
    """The desktop window and the icons it shows of the names, {name: (object, index among its
    container's children)}, once all are there or the time is up."""
    end = time.monotonic() + timeout
    while True:
        top = fm.app().get_child_at_index(0)
        panes = [top] if fm.app_name == "pcmanfm" else [
            o for o in fm.find(lambda o: has_role(o, "layered pane"), 1)]
        found = {}
        for pane in panes:
            for i in range(pane.get_child_count()):
                o = pane.get_child_at_index(i)
                if o and o.get_name() in names:
                    found[o.get_name()] = (o, i)
        if len(found) == len(names) or time.monotonic() > end:
            return top, found
        time.sleep(0.3)


def check_desktop_icons_of_a_file_manager():
    """A file manager drawing the desktop (desktop_file_manager) from a Desktop folder of three
    entries: each icon read by its name and index in a window of type "desktop", the empty
    desktop as no icon."""
    desktop = os.path.join(os.environ["HOME"], "Desktop")
    os.makedirs(os.path.join(desktop, "Photos"), exist_ok=True)
    for name in ("Letter to Anna.txt", "Shopping list.txt"):
        open(os.path.join(desktop, name), "w").close()
    fm = desktop_file_manager("orvella-check")
    look = None
    lines = []
    try:
        # The icons are not marked as showing: found among their container's children.
        top, found = desktop_icons(fm, ("Photos", "Letter to Anna.txt", "Shopping list.txt"))
        items = sorted(found.values(), key=lambda e: e[1])
        expect(len(items) == 3, "%s's desktop shows %d of the three entries" % (fm.app_name, len(items)))
        look = Lookups()
        for item, index in items:
            a = look.at(*middle(item))
            expect_read(a, "icon %r" % item.get_name(), kind="icon", name=item.get_name(), window_type="desktop",
                        entry__index=index)
            lines.append("%-24s %s" % ("desktop icon", heard(a)))
        x, y, w, h = box(top)
        a = look.at(x + w // 2, y + h - 10)
        expect_read(a, "the empty desktop", kind="icon", window_type="desktop", entry__index=-1)
        lines.append("%-24s %s" % ("the empty desktop", heard(a)))
    finally:
        if look:
            look.stop()
        fm.stop()
    for l in lines:
        print("      " + l, flush=True)
    return "%d icons of %s's desktop and the empty desktop read as above" % (len(items), fm.app_name)


def check_identification_cost_over_the_widget_factory():
    """One AT-SPI identification (the helper's own time) over every showing object of the
    widget factory's first page, several rounds; median and 90th percentile."""
    wf = Program(["gtk3-widget-factory"], "gtk3-widget-factory")
    look = None
    try:
        click(wf.object("radio button", "Page 1"))
        roles = {"push button", "toggle button", "check box", "radio button", "label", "slider", "spin button",
                 "table cell", "text", "scroll bar", "combo box", "page tab"}
        points = []
        for o in wf.find(lambda o: has_role(o, *roles), 200):
            x, y, w, h = box(o)
            if w > 2 and h > 2 and 0 <= x + w // 2 < 1600 and 0 <= y + h // 2 < 1200:
                points.append((x + w // 2, y + h // 2))
        look = Lookups()
        for x, y in points:  # the first contact fills libatspi's caches
            look.at(x, y)
        times, kinds = [], {}
        for _ in range(5):
            for x, y in points:
                a = look.at(x, y)
                if a["status"] == "found":
                    times.append(a["helper_us"] / 1000)
                    kinds.setdefault(a["kind"], []).append(a["helper_us"] / 1000)
    finally:
        if look:
            look.stop()
        wf.stop()
    expect(len(times) >= len(points) * 4, "%d of %d lookups found something" % (len(times), len(points) * 5))
    FIGURES.update({"identification_median_ms": statistics.median(times), "identification_p90_ms": pct(times, 90),
                    "identifications": len(times)})
    by_kind = ", ".join("%s %.1f" % (k, statistics.median(v)) for k, v in sorted(kinds.items()))
    return "%d identifications over %d points: median %.2f ms, p90 %.2f ms (medians by kind: %s)" % (
        len(times), len(points), statistics.median(times), pct(times, 90), by_kind)


# --- the score over the programs people use ------------------------------------------------------

# What a user should hear of each role: the kind of reading, and whether the object's own name
# (or, for texts, the line at the point) is the words.
SCORED_ROLES = {
    "push button": "button", "toggle button": "button", "check box": "button", "radio button": "button",
    "menu": "menu-item", "page tab": "other", "label": "other", "heading": "other", "link": "other",
    "list item": "list-entry", "table cell": "list-entry", "paragraph": "text", "entry": "text",
    "text": "text", "terminal": "text", "spin button": "text", "combo box": "other", "slider": "slider",
}


def shown_objects(prog, pred, limit):
    """Showing objects, depth first, for which pred(object) holds, each with how far from its
    reported box it shows: (object, dx, dy). LibreOffice's root pane reports the box of the
    widget that holds it, of the same size, one menu bar's height higher, and so does
    everything inside it but the toolkit's own widgets embedded there (a combo box on a tool
    bar), which report where they show: their top reports the box its holder shows at. (The
    holder is the widget above on the way down; the pane's own parent is another object.)"""
    Atspi = atspi()
    found = []

    def walk(o, depth, holder, dx, dy):
        if len(found) >= limit or depth > 40:
            return
        try:
            if depth > 0:
                if not o.get_state_set().contains(Atspi.StateType.SHOWING):
                    return
                x, y, w, h = box(o)
                if holder is not None and w > 0 and h > 0 and (w, h) == holder[2:]:
                    if role_word(o.get_role()) == "root pane" and (x, y) != holder[:2]:
                        dx, dy = holder[0] - x, holder[1] - y
                    elif (dx, dy) != (0, 0) and (x, y) == holder[:2]:
                        dx = dy = 0
                if pred(o):
                    found.append((o, dx, dy))
                holder = (x + dx, y + dy, w, h)
            n = o.get_child_count()
        except Exception:
            return
        for i in range(min(n, 400)):
            try:
                c = o.get_child_at_index(i)
            except Exception:
                continue
            if c:
                walk(c, depth + 1, holder, dx, dy)

    a = prog.app()
    if a:
        walk(a, 0, None, 0, 0)
    return found


def score_points(prog, limit=60, roles=SCORED_ROLES):
    """Points taken from the program's accessible tree: each showing object of a scored role
    with a box of its own on the screen, at its middle (a text at its second character) where
    it shows, and what should be heard there."""
    Atspi = atspi()
    points = []
    for o, dx, dy in shown_objects(prog, lambda o: role_word(o.get_role()) in roles, 400):
        try:
            x, y, w, h = box(o)
        except Exception:
            continue
        try:  # inside a box of no size (LibreOffice's second menu bar, never drawn): not shown
            parent_box = box(o.get_parent())
        except Exception:
            parent_box = (0, 0, 1, 1)
        if parent_box[2] == 0 or parent_box[3] == 0:
            continue
        x, y = x + dx, y + dy
        if w < 6 or h < 6 or not (0 <= x and 0 <= y and x + w <= 1600 and y + h <= 1200):
            continue
        role = role_word(o.get_role())
        want = {"kind": roles[role]}
        point = (x + w // 2, y + h // 2)
        if roles[role] == "text":
            try:
                count = Atspi.Text.get_character_count(o)
            except Exception:
                count = 0
            if count < 2:
                continue
            point, line, _ = text_point(o, 1)
            point = (point[0] + dx, point[1] + dy)
            if not (x <= point[0] < x + w and y <= point[1] < y + h):
                continue
            want["line"] = line.strip()
        elif o.get_name() and not type_name(o.get_name()):
            want["name"] = o.get_name()
            if role == "table cell":
                try:  # a spreadsheet's cell, named by its place: its content too ("A1 Fruit")
                    held = Atspi.Text.get_text(o, 0, -1).strip()
                except Exception:
                    held = ""
                if held and held not in want["name"]:
                    want["name"] += " " + held
        elif role == "list item":
            try:  # a web page's item says its text
                said = Atspi.Text.get_text(o, 0, 400).replace("\u2022", "").replace("\ufffc", "").strip()
            except Exception:
                said = ""
            if said:
                want["name"] = said
        elif roles[role] in ("other", "menu-item"):
            continue  # nothing to hear: not scored
        points.append((role, o.get_name() or "", point, want))
        if len(points) >= limit:
            break
    return points


def score_reading(a, want):
    if a["status"] != "found":
        return "silent"
    if a["kind"] != want["kind"] and not (want["kind"] == "other" and a["kind"] in ("button", "list-entry")):
        return "wrong"
    if "name" in want and plain(want["name"]) not in plain(a["name"] + " " + (a["value"] or "")):
        return "wrong"
    if "line" in want and plain(want["line"]) != plain((a["text"] or {}).get("line", "")):
        return "wrong"
    return "right"


def score_program(prog, label, points=None):
    """Each point read by the helper once the first contact filled the caches; one row of the
    score table when `label` names it."""
    points = points if points is not None else score_points(prog)
    look = Lookups()
    rows = []
    try:
        for _, _, p, _ in points:
            look.at(*p)
        for role, name, p, want in points:
            a = look.at(*p)
            rows.append((score_reading(a, want), role, name, heard(a) if a["status"] == "found" else a["status"]))
    finally:
        look.stop()
    for verdict, role, name, said in rows:
        print("      %-6s %-13s %-30r %s" % (verdict, role, name[:30], said), flush=True)
    counts = {v: sum(r[0] == v for r in rows) for v in ("right", "wrong", "silent")}
    if label:  # a row of the score table
        SCORES.append((label, counts["right"], counts["wrong"], counts["silent"], len(rows)))
    return counts, len(rows)


SCORES = []


WEB_PAGE = """<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>Garden club</title></head><body>
<h1>Garden club</h1>
<p>We meet every Saturday morning in the old school garden behind the library.</p>
<h2>What to bring</h2>
<ul><li>Gloves and a trowel</li><li>Seeds to share</li><li>Something to drink</li></ul>
<p><a href="#join">Join the club</a> or <a href="#map">see the map</a>.</p>
<h2>Join</h2>
<form><label for="n">Your name</label> <input id="n" value="Anna Berg">
<label><input type="checkbox" checked> Send me the newsletter</label>
<button type="button">Sign up</button></form>
<table><tr><th>Day</th><th>Task</th></tr><tr><td>Saturday</td><td>Weeding</td></tr>
<tr><td>Sunday</td><td>Watering</td></tr></table>
</body></html>
"""


def accessibility_on():
    """What a screen reader's start does: the accessibility bus's IsEnabled, which the web
    browsers wait for before they put their pages on it."""
    subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
                    "--method", "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", "IsEnabled", "<true>"],
                   check=True, capture_output=True)


def web_program(argv, app_name, label):
    accessibility_on()
    page = os.path.join(RUN, "garden.html")
    with open(page, "w") as f:
        f.write(WEB_PAGE)
    prog = Program(argv + ["file://" + page], app_name)
    try:
        end = time.monotonic() + 30
        while not prog.find(lambda o: o.get_role_name() == "heading", 1) and time.monotonic() < end:
            time.sleep(0.5)
        time.sleep(1.0)
        counts, n = score_program(prog, label)
    finally:
        prog.stop()
    expect(n >= 12, "only %d points on the page" % n)
    expect(counts["right"] >= 0.95 * n, "%d of %d read right" % (counts["right"], n))
    return "%d of %d read right, %d wrong, %d silent" % (counts["right"], n, counts["wrong"], counts["silent"])


def check_firefox_page_read():
    """Firefox over a local page of headings, a list, links, a form and a table."""
    profile = os.path.join(RUN, "firefox-profile")
    os.makedirs(profile, exist_ok=True)
    return web_program(["firefox-esr", "--no-remote", "--new-instance", "--profile", profile],
                       "Firefox", "firefox-esr")


def check_chromium_page_read():
    """Chromium with its accessibility on (as a user turns it on) over the same page."""
    argv = ["chromium", "--force-renderer-accessibility", "--user-data-dir=" + os.path.join(RUN, "chromium"),
            "--no-first-run", "--disable-gpu"]
    if os.geteuid() == 0:
        argv.append("--no-sandbox")  # Chromium refuses to run as root with its sandbox
    return web_program(argv, "Chromium", "chromium")


def shown_where_clicked(prog, name):
    """The score's place of a toggle button is where the program draws it: a click there
    toggles it (the program's own input, not its accessible boxes, says so), a second one
    toggles it back."""
    Atspi = atspi()
    found = shown_objects(prog, lambda o: has_role(o, "toggle button") and o.get_name() == name, 1)
    expect(found, "%s has no showing toggle button %r" % (prog.app_name, name))
    button, dx, dy = found[0]
    x, y, w, h = box(button)
    pressed = lambda: button.get_state_set().contains(Atspi.StateType.CHECKED) or \
        button.get_state_set().contains(Atspi.StateType.PRESSED)
    before = pressed()
    for want in (not before, before):
        move_pointer(x + dx + w // 2, y + dy + h // 2)
        xdotool("click", 1)
        end = time.monotonic() + 3
        while pressed() != want and time.monotonic() < end:
            time.sleep(0.1)
        expect(pressed() == want, "a click at %d, %d (reported box %d, %d, %dx%d, moved by %d, %d) did not toggle %s" % (
            x + dx + w // 2, y + dy + h // 2, x, y, w, h, dx, dy, name))


def office_program(kind, path, label, extra=()):
    """The office program read where it draws its objects, twice: as it comes up (its content
    then reports itself one menu bar's height above where it shows), then once the pointer has
    been over it (LibreOffice learns its content's place from the pointer's events)."""
    move_pointer(0, 0)  # away from where the window comes up
    prog = Program(["libreoffice", "--norestore", "--nologo", "--" + kind] + list(extra) + [path], "soffice")
    try:
        end = time.monotonic() + 30
        while not prog.find(lambda o: o.get_role_name() == "tool bar", 1) and time.monotonic() < end:
            time.sleep(0.5)
        time.sleep(2.0)
        moved = [dy for _, _, dy in shown_objects(prog, lambda o: has_role(o, "tool bar"), 20) if dy]
        counts, n = score_program(prog, label, score_points(prog, limit=70))
        shown_where_clicked(prog, "Bold")
        later, m = score_program(prog, None, score_points(prog, limit=70))
    finally:
        prog.stop()
    expect(n >= 12, "only %d points" % n)
    expect(counts["right"] >= 0.95 * n, "%d of %d read right" % (counts["right"], n))
    expect(later["right"] >= 0.95 * m, "once the pointer had been over it, %d of %d read right" % (later["right"], m))
    moved = ", its content reported %d px above where it shows" % moved[0] if moved else ""
    return "%d of %d read right, %d wrong, %d silent%s; once the pointer had been over it %d of %d" % (
        counts["right"], n, counts["wrong"], counts["silent"], moved, later["right"], m)


def check_writer_read():
    """LibreOffice Writer over a letter: tool bar buttons by their names, menus, the sidebar,
    each paragraph's line."""
    path = os.path.join(RUN, "letter.txt")
    with open(path, "w") as f:
        f.write("Dear Anna,\n\nThank you for the lovely flowers you brought on Sunday.\n\nSee you soon, Ben\n")
    return office_program("writer", path, "libreoffice-writer")


def check_calc_read():
    """LibreOffice Calc over a small sheet: cells by their address and content, the tool bars."""
    path = os.path.join(RUN, "sheet.csv")
    with open(path, "w") as f:
        f.write("Fruit,Price\nApples,3\nPears,4\n")
    return office_program("calc", path, "libreoffice-calc", ["--infilter=CSV:44,34,76"])


# --- an editor with tabs (Mousepad) and a VTE terminal (xfce4-terminal) --------------------------

def check_mousepad_text_under_its_notebook():
    """Mousepad (GTK 3): its text lies in a notebook's page tab whose box is unknown (-1, -1,
    -1, -1), below the tab list that hit testing answers with; each line and word is read at
    its characters, found through AT-SPI, and the menu bar's titles by their names."""
    sample = os.path.join(RUN, "letter.txt")
    with open(sample, "w") as f:
        f.write("Dear Anna,\nthank you for the lovely flowers.\nSee you on Sunday\n")
    mp = Program(["mousepad", "--disable-server", sample], "mousepad")
    look = None
    lines = []
    try:
        look = Lookups()
        read = reader(look, lines)
        tab = mp.object("page tab")
        expect(box(tab)[2] <= 0, "the page tab has a box of its own now: %r (the check shows nothing)" % (box(tab),))
        text = mp.object("text")
        for offset in (2, 15, 30, 50):
            point, line, word = text_point(text, offset)
            read("text, offset %d" % offset, point, kind="text", text__line=line, text__word=word,
                 text__multi_line=True)
        for title in ("File", "Edit", "Search"):
            read("menu bar title", middle(mp.object("menu", title)), kind="menu-item", name=title)
    finally:
        if look:
            look.stop()
        mp.stop()
    for l in lines:
        print("      " + l, flush=True)
    return "%d points read as above" % len(lines)


def check_vte_terminal_line_and_word():
    """xfce4-terminal (VTE, GTK 3): the terminal's text through its text interface, the line and
    then the word at the characters of two lines the shell printed, found through AT-SPI."""
    script = os.path.join(RUN, "terminal.sh")
    with open(script, "w") as f:
        f.write("echo 'make finished without errors'; echo 'three tests failed today'; exec sleep 600\n")
    term = Program(["xfce4-terminal", "--disable-server", "--hide-toolbar", "-x", "sh", script], "xfce4-terminal")
    look = None
    lines = []
    try:
        look = Lookups()
        read = reader(look, lines)
        # The shell's lines come once the terminal has started its shell (slow on a busy machine).
        end = time.monotonic() + 30
        while True:
            t = term.object("terminal")
            content = atspi().Text.get_text(t, 0, atspi().Text.get_character_count(t))
            if "three tests failed today" in content or time.monotonic() > end:
                break
            time.sleep(0.3)
        expect("three tests failed today" in content, "the terminal shows no printed lines after 30 s: %r" % content[:200])
        for phrase, within in (("make finished", 5), ("three tests", 8), ("failed today", 2)):
            offset = content.index(phrase) + within
            point, line, word = text_point(t, offset)
            read("terminal, %r" % phrase, point, kind="text", role_name="terminal", text__line=line,
                 text__word=word)
    finally:
        if look:
            look.stop()
        term.stop()
    for l in lines:
        print("      " + l, flush=True)
    return "%d points read as above" % len(lines)


# --- GTK 4: gtk4-widget-factory ---------------------------------------------------------------

class Gtk4Program(Program):
    """A GTK 4 program: it marks nothing as showing, answers in its window's coordinates and
    gives what it hides an empty box."""

    def showing(self):
        a = self.app()
        return bool(a and a.get_child_count() and window_box(a.get_child_at_index(0))[2] > 0)

    def objects(self, pred, limit=400):
        """Objects with a box of their own (window coordinates), depth first."""
        found = []

        def walk(o, depth):
            if len(found) >= limit or depth > 40:
                return
            try:
                n = o.get_child_count()
            except Exception:
                return
            for i in range(min(n, 200)):
                try:
                    c = o.get_child_at_index(i)
                except Exception:
                    continue
                if c is None:
                    continue
                try:
                    b = window_box(c)
                except Exception:
                    b = None  # no box of its own (a stack's page): looked into
                if b is not None and (b[2] <= 0 or b[3] <= 0):
                    continue  # hidden
                if b is not None and pred(c):
                    found.append((c, b))
                walk(c, depth + 1)

        walk(self.app(), 0)
        return found


def x_window(name):
    """The X window of that title: its origin and size on the screen."""
    wid = subprocess.run(["xdotool", "search", "--name", name], capture_output=True, text=True).stdout.split()[-1]
    info = subprocess.run(["xwininfo", "-id", wid], capture_output=True, text=True).stdout
    get = lambda k: int(re.search(k + r":\s+(-?\d+)", info).group(1))
    return wid, get("Absolute upper-left X"), get("Absolute upper-left Y"), get("Width"), get("Height")


def type_name(name):
    return bool(re.fullmatch(r"Gtk[A-Z][A-Za-z0-9]*", name or ""))


def gtk4_points(wf):
    """The GTK 4 widget factory's window moved away from the screen's corner, and the points
    of its first page: (role, name, screen point, what should be heard)."""
    wid, wx, wy, ww, wh = x_window("GTK Widget Factory")
    subprocess.run(["xdotool", "windowsize", wid, "1200", "800", "windowmove", wid, "300", "200"], check=True)
    time.sleep(1.0)
    wid, wx, wy, ww, wh = x_window("GTK Widget Factory")
    fx, fy, fw, fh = window_box(wf.app().get_child_at_index(0))
    # GTK 4 answers from its top-level widget's corner, inside the border it draws.
    ox, oy = wx + (ww - fw) // 2 - fx, wy + (wh - fh) // 2 - fy
    kinds = {"check box": "button", "radio button": "button", "toggle button": "button", "push button": "button",
             "slider": "slider", "spin button": "text", "text": "text", "label": "other", "page tab": "other"}
    points = []
    for o, (x, y, w, h) in wf.objects(lambda o: role_word(o.get_role()) in kinds):
        if w < 6 or h < 6:
            continue
        role = role_word(o.get_role())
        name = "" if type_name(o.get_name()) else o.get_name()
        if role == "label" and not name:
            continue
        sx, sy = ox + x + w // 2, oy + y + h // 2
        if not (wx <= sx < wx + ww and wy <= sy < wy + wh):
            continue
        if role == "label":
            # A button's label stands for the button (read as the button's words).
            p, inside = o.get_parent(), False
            for _ in range(3):
                if not p:
                    break
                inside = inside or kinds.get(role_word(p.get_role())) == "button"
                p = p.get_parent()
            if inside:
                continue
        want = {"kind": kinds[role]}
        if role == "page tab":
            # A tab says the label it shows (GTK 4.8 names every tab "Tab").
            labels = [o.get_child_at_index(i) for i in range(o.get_child_count())]
            shown = [l.get_name() for l in labels if l and role_word(l.get_role()) == "label" and l.get_name()]
            name = shown[0] if shown else name
        if role in ("text", "spin button"):
            if o.get_state_set().contains(atspi().StateType.MULTI_LINE):
                # The line under the point: some line of the text, not the whole of it.
                want["line_in"] = atspi().Text.get_text(o, 0, 100000)
            else:
                want["value"] = atspi().Text.get_text(o, 0, 200)
        elif name:
            want["name"] = name
        points.append((role, name, (sx, sy), want))
    return points


def check_gtk4_widget_factory_read():
    """gtk4-widget-factory (GTK 4.8), its window moved away from the screen's corner: each
    object of its first page with a box of its own read at its middle; right when the kind
    and the words are the object's own (a type name such as "GtkScale" is no name). At least
    95 % right; the helper's identification cost over the same points (median and p90)."""
    wf = Gtk4Program(["gtk4-widget-factory"], "gtk4-widget-factory")
    look = None
    rows, times = [], []
    try:
        points = gtk4_points(wf)
        expect(len(points) >= 20, "only %d points on the first page" % len(points))
        look = Lookups()
        for _, _, (x, y), _ in points:  # the first contact fills libatspi's caches
            look.at(x, y)
        for rnd in range(3):
            for role, name, (x, y), want in points:
                a = look.at(x, y)
                if a["status"] == "found":
                    times.append(a["helper_us"] / 1000)
                if rnd == 0:
                    ok = a["status"] == "found" and all(a[k] == v for k, v in want.items() if k != "line_in")
                    if ok and "line_in" in want:
                        line = (a["text"] or {}).get("line", "").strip()
                        ok = bool(line) and line in want["line_in"]
                    rows.append((ok, "%-12s %-16r %s" % (role, name, heard(a) if a["status"] == "found" else a["status"])))
    finally:
        if look:
            look.stop()
        wf.stop()
    right = sum(ok for ok, _ in rows)
    for ok, line in rows:
        print("      %s %s" % ("right" if ok else "WRONG", line), flush=True)
    SCORES.append(("gtk4-widget-factory", right, sum(not ok and "unanswered" not in l and "no-" not in l
                                                     for ok, l in rows),
                   sum(not ok and ("unanswered" in l or "no-" in l) for ok, l in rows), len(rows)))
    expect(times, "nothing found at %d points" % len(rows))
    FIGURES.update({"gtk4_read_right": right, "gtk4_points": len(rows),
                    "gtk4_identification_median_ms": statistics.median(times),
                    "gtk4_identification_p90_ms": pct(times, 90)})
    expect(right >= 0.95 * len(rows), "%d of %d points read right" % (right, len(rows)))
    return "%d of %d read right; identification over them %d times: median %.1f ms, p90 %.1f ms" % (
        right, len(rows), len(times), statistics.median(times), pct(times, 90))


ORCA_SETTINGS = {
    "general": {"enableSpeech": True, "speechServerFactory": "speechdispatcherfactory", "speechServerInfo": None,
                "firstStart": False, "enableMouseReview": False, "startingProfile": ["Default", "default"],
                "activeProfile": ["Default", "default"], "profile": ["Default", "default"]},
    "pronunciations": {}, "keybindings": {},
    "profiles": {"default": {"profile": ["Default", "default"], "pronunciations": {}, "keybindings": {}}},
}


def spoken_since(t0):
    import html
    import re
    return [html.unescape(re.sub(r"<[^>]+>", "", e["text"])).strip()
            for e in tap_events(t0) if e["cmd"] == "SPEAK"]


# What Orca says over the panel, by Orca's major version, as each was heard: Orca 43.1 (Debian
# 12) and Orca 48.1 (Debian 13), which says "button" for a push button and ends a frame's and a
# menu's name with no full stop.
ORCA_PANEL_WORDS = {
    43: ["Orvella Control Center frame.", "Melody Format push button.", "Instrument Preset push button.",
         "Midi menu.", "Midi On/Off check menu item checked.", "Mouse Instrument Preset."],
    48: ["Orvella Control Center frame", "Melody Format button.", "Instrument Preset button.",
         "Midi menu", "Midi On/Off check menu item checked.", "Mouse Instrument Preset."],
}


def orca_version():
    """Orca's major version, as ORCA_PANEL_WORDS has it: the one heard that is nearest below."""
    out = subprocess.run(["orca", "--version"], capture_output=True, text=True).stdout
    digits = "".join(c if c.isdigit() or c == "." else " " for c in out).split()
    major = int(digits[0].split(".")[0]) if digits else 0
    known = [v for v in sorted(ORCA_PANEL_WORDS) if v <= major]
    return known[-1] if known else min(ORCA_PANEL_WORDS)


def check_orca_reads_the_panel_by_keyboard():
    prefs = os.path.join(RUN, "orca-prefs")
    os.makedirs(prefs, exist_ok=True)
    with open(os.path.join(prefs, "user-settings.conf"), "w") as f:
        json.dump(ORCA_SETTINGS, f)
    orca = start_orca(prefs, "orca.log")
    p = None
    try:
        time.sleep(1)
        t1 = time.monotonic()
        p = Running("panel")
        ready = p.wait_for(lambda l: l.get("ready") == "panel", what="readiness")
        xdotool("windowactivate", "--sync", int(ready["xid"]))
        for keys, pause in ((["Tab"], 1.0), (["alt+m"], 1.2), (["Down"], 1.0), (["Escape", "Escape"], 1.0)):
            time.sleep(pause)
            xdotool("key", *keys)
        time.sleep(1.0)
        said = spoken_since(t1)
    finally:
        if p:
            p.stop()
        orca.terminate()
        try:
            orca.wait(5)
        except subprocess.TimeoutExpired:
            orca.kill()
            orca.wait()
    want = ORCA_PANEL_WORDS[orca_version()]
    at = 0
    for text in said:
        if at < len(want) and text == want[at]:
            at += 1
    expect(at == len(want), "Orca said %r, not %r in that order" % (said, want[min(at, len(want) - 1)]))
    return " / ".join(want)


def check_lookup_over_a_program_that_vanished():
    """The widget factory killed under the pointer: no lookup waits past the bound, none says
    what it showed, and the desktop beneath is read in its place."""
    bound = 40
    wf = Program(["gtk3-widget-factory"], "gtk3-widget-factory")
    p = None
    try:
        click(wf.object("radio button", "Page 1"))
        x, y = middle(wf.object("check box", "checkbutton"))
        p = Running("lookup-serve", "--bound", bound, stdin=True)
        p.wait_for(lambda l: l.get("ready") == "lookup", what="readiness")
        before = lookup_round(p, [(x, y)] * 3, 0.03)
        expect(any(a["answer"] and a["answer"]["name"] == "checkbutton" for a in before),
               "the check box was not read before: %r" % before)
        wf.proc.kill()
        wf.proc.wait()
        after = lookup_round(p, [(x, y)] * 40, 0.03)
    finally:
        if p:
            p.stop()
        wf.stop()
    waits = [a["wait_ms"] for a in after]
    stale = [a for a in after if a["answer"] and a["answer"]["name"] == "checkbutton"]
    expect(max(waits) < bound + 15, "a lookup waited %.1f ms (bound %d ms)" % (max(waits), bound))
    expect(not stale, "%d lookups after the end still read the check box" % len(stale))
    last = after[-1]["answer"]
    expect(last and last["pid"] != wf.proc.pid, "the last lookup still names the ended program: %r" % last)
    return "40 lookups after the kill, the longest waited %.1f ms, none read the check box; then %s %r" % (
        max(waits), last["status"], last["window"])


def check_a_panel_window_is_told_apart():
    """A dock window (a panel, as a desktop's top bar or task bar is): its type reaches the
    answer, so that the panel's prefix can be said."""
    script = ("import gi; gi.require_version('Gtk', '3.0'); from gi.repository import GLib, Gtk, Gdk\n"
              "GLib.set_prgname('topbar')\n"
              "w = Gtk.Window(title='Top bar'); w.set_type_hint(Gdk.WindowTypeHint.DOCK)\n"
              "w.set_default_size(1600, 30); w.move(0, 1170); b = Gtk.Button(label='Activities'); w.add(b)\n"
              "w.show_all(); Gtk.main()\n")
    bar = Program(["/usr/bin/python3", "-c", script], "topbar")
    p = None
    try:
        x, y = middle(bar.object("push button", "Activities"))
        p = Running("lookup-serve", "--bound", "2000", stdin=True)
        p.wait_for(lambda l: l.get("ready") == "lookup", what="readiness")
        p.send("%d %d" % (x, y))
        a = p.answer(1)["answer"]
    finally:
        if p:
            p.stop()
        bar.stop()
    expect(a and a["status"] == "found" and a["name"] == "Activities", "the bar's button: %r" % a)
    expect(a["window_type"] == "dock", "the window's type is %r, not dock" % a["window_type"])
    return "%s %r in a %r window titled %r" % (role_word(a["role"]), a["name"], a["window_type"], a["window"])


def plain(text):
    """A text as said: markup stripped, entities read."""
    import html
    import re
    return html.unescape(re.sub(r"<[^>]+>", "", text)).strip()


def letters_of(text):
    return journeys.letters(text).lower()


def row_label(row):
    """A list box row's first label (its rows are nameless boxes of widgets)."""
    Atspi = atspi()

    def first(o, depth):
        try:
            if has_role(o, "label") and o.get_name():
                return o.get_name()
            n = o.get_child_count()
        except Exception:
            return None
        for i in range(min(n, 20)):
            found = depth < 6 and first(o.get_child_at_index(i), depth + 1)
            if found:
                return found
        return None

    return row.get_name() or first(row, 0) or ""


def orvella_over(points, wf):
    """The program orvella, alone in the session (Orca ended), over the points in their order:
    for each, the time from the pointer's arrival to speech-dispatcher receiving the program's
    first text that is not blank (it cuts speech with a blank one), that text, and what else it
    said before the next point. The pointer moves through XTEST as a mouse does (the program
    sleeps at rest until the X server reports raw motion); the arrival is the moment the move is
    sent, before the pointer is seen there."""
    run = journeys.Orvella(journeys.faults_profile("profile-side-by-side"))
    rows = []
    try:
        started = run.said("Orvella is running.  Hit F1 any time for help.", 20)
        journeys.ready(run)
        conns = {e["conn"] for e in tap_events(run.started) if e["cmd"] == "SPEAK"
                 and plain(e["text"]).startswith("Orvella is running.")}
        expect(conns, "speech-dispatcher never got %r" % started["text"])
        conn = conns.pop()
        time.sleep(1)
        current = None
        for page, kind, (x, y) in points:
            if page != current:
                # Clicked where a mouse would be, so that the program has the pointer there now.
                journeys.move(*middle(wf.object("radio button", page)))
                time.sleep(0.3)
                xdotool("click", 1)
                time.sleep(1.2)
                current = page
            arrived = time.monotonic()
            journeys.move(x, y)
            seen = time.monotonic()
            time.sleep(0.7)
            expect(run.proc.poll() is None, "orvella ended (exit %s)" % run.proc.returncode)
            speaks = [e for e in tap_events(arrived) if e["cmd"] == "SPEAK" and e["conn"] == conn
                      and e["mono"] < arrived + 0.7 and plain(e["text"])]
            rows.append(((speaks[0]["mono"] - arrived) * 1000 if speaks else None,
                         plain(speaks[0]["text"]) if speaks else "",
                         " / ".join(plain(e["text"]) for e in speaks[1:]), (seen - arrived) * 1000))
    finally:
        run.stop()
    return rows


def start_orca(prefs, log_name):
    """Orca, started and heard ("Screen reader on."). Orca refuses to start while any other
    process of this user is named orca, in any session (another run of these checks on the
    same machine): then it is started again when that one has ended, for up to two minutes."""
    log = os.path.join(RUN, "logs", log_name)
    give_up = time.monotonic() + 120
    while True:
        at = os.path.getsize(log) if os.path.exists(log) else 0
        t0 = time.monotonic()
        orca = subprocess.Popen(["orca", "-u", prefs], stdout=open(log, "a"), stderr=subprocess.STDOUT)
        end = t0 + 20
        while "Screen reader on." not in spoken_since(t0) and orca.poll() is None and time.monotonic() < end:
            time.sleep(0.2)
        if orca.poll() is None and "Screen reader on." in spoken_since(t0):
            return orca
        if orca.poll() is None:
            orca.kill()
            orca.wait()
            raise Failed("Orca did not start")
        with open(log, "rb") as f:
            f.seek(at)
            refused = b"Another screen reader process is already running" in f.read()
        expect(refused and time.monotonic() < give_up,
               "Orca did not start (exit %s)%s" % (orca.returncode, ": another one ran all along" if refused else ""))
        time.sleep(2)


def orca_over(points):
    """Orca with mouse review on over the points in their order: for each, the time from the
    pointer's arrival to speech-dispatcher receiving Orca's first text, and that text."""
    prefs = os.path.join(RUN, "orca-review")
    os.makedirs(prefs, exist_ok=True)
    settings = json.loads(json.dumps(ORCA_SETTINGS))
    settings["general"]["enableMouseReview"] = True
    with open(os.path.join(prefs, "user-settings.conf"), "w") as f:
        json.dump(settings, f)
    orca = start_orca(prefs, "orca-review.log")
    rows = []
    try:
        time.sleep(1)
        for _, _, (x, y) in points:
            move_pointer(x, y)
            arrived = time.monotonic()
            time.sleep(0.7)
            speaks = [e for e in tap_events(arrived) if e["cmd"] == "SPEAK" and e["mono"] < arrived + 0.7]
            rows.append(((speaks[0]["mono"] - arrived) * 1000 if speaks else None,
                         plain(speaks[0]["text"]) if speaks else ""))
    finally:
        orca.terminate()
        try:
            orca.wait(5)
        except subprocess.TimeoutExpired:
            orca.kill()
            orca.wait()
    return rows


def side_by_side_over(label, points, wants):
    """Orca, then orvella, alone over the same arrivals: one line each, and the figures."""
    orca_rows = orca_over(points)
    orvella_rows = orvella_over(points, None)
    right = {"Orca": 0, "Orvella": 0}
    exceptions = []
    with open(os.path.join(RUN, "side-by-side-%s.txt" % label), "w") as f:
        for i, ((ms, said), (oms, osaid, more, _)) in enumerate(zip(orca_rows, orvella_rows)):
            want = letters_of(wants[i])
            orca_ok = bool(want) and want in letters_of(said)
            ours_ok = bool(want) and (want in letters_of(osaid) or want in letters_of(more))
            right["Orca"] += orca_ok
            right["Orvella"] += ours_ok
            if orca_ok and not ours_ok:
                exceptions.append(i + 1)
            line = "%2d %s %r | Orca %s %r | Orvella %s %r%s" % (
                i + 1, points[i][1], wants[i][:40], "%.0f ms" % ms if ms is not None else "silent", said[:60],
                "%.0f ms" % oms if oms is not None else "silent", osaid[:60], " (then %r)" % more[:40] if more else "")
            f.write(line + "\n")
            print("      " + line, flush=True)
    orca_ms = [r[0] for r in orca_rows if r[0] is not None]
    ours_ms = [r[0] for r in orvella_rows if r[0] is not None]
    expect(orca_ms and ours_ms, "nothing measured (Orca spoke on %d arrivals, Orvella on %d)" % (
        len(orca_ms), len(ours_ms)))
    figures = lambda v: "median %.0f ms, p90 %.0f ms, worst %.0f ms" % (statistics.median(v), pct(v, 90), max(v))
    FIGURES.update({label + "_orca_ms": [statistics.median(orca_ms), pct(orca_ms, 90), max(orca_ms)],
                    label + "_orvella_ms": [statistics.median(ours_ms), pct(ours_ms, 90), max(ours_ms)]})
    return "%d arrivals: Orca spoke on %d (%s), right on %d; Orvella spoke on %d (%s), right on %d; Orca right where " \
           "Orvella is not: %s" % (len(points), len(orca_ms), figures(orca_ms), right["Orca"], len(ours_ms),
                                   figures(ours_ms), right["Orvella"], exceptions or "none")


def check_side_by_side_gtk4():
    """Orca's mouse review and orvella over the same arrivals on gtk4-widget-factory's first page."""
    wf = Gtk4Program(["gtk4-widget-factory"], "gtk4-widget-factory")
    try:
        chosen = [p for p in gtk4_points(wf) if p[1] or p[0] in ("text", "spin button")][:30]
        points = [(None, role, point) for role, _, point, _ in chosen]
        wants = [name or want.get("value") or "" for _, name, _, want in chosen]
        return side_by_side_over("gtk4", points, wants)
    finally:
        wf.stop()


def check_side_by_side_chromium():
    """Orca's mouse review and orvella over the same arrivals on the garden club page in Chromium."""
    accessibility_on()
    page = os.path.join(RUN, "garden.html")
    with open(page, "w") as f:
        f.write(WEB_PAGE)
    argv = ["chromium", "--force-renderer-accessibility", "--user-data-dir=" + os.path.join(RUN, "chromium-sbs"),
            "--no-first-run", "--disable-gpu"] + (["--no-sandbox"] if os.geteuid() == 0 else [])
    prog = Program(argv + ["file://" + page], "Chromium")
    try:
        end = time.monotonic() + 30
        while not prog.find(lambda o: o.get_role_name() == "heading", 1) and time.monotonic() < end:
            time.sleep(0.5)
        time.sleep(1.0)
        chosen = [p for p in score_points(prog) if p[3].get("name") or p[3].get("line")][:30]
        points = [(None, role, point) for role, _, point, _ in chosen]
        wants = [want.get("name") or want.get("line") for _, _, _, want in chosen]
        return side_by_side_over("chromium", points, wants)
    finally:
        prog.stop()


def check_side_by_side_writer():
    """Orca's mouse review and orvella over the same arrivals in LibreOffice Writer (its menu
    bar, tool bars, the letter's lines, the sidebar), where Writer draws them."""
    path = os.path.join(RUN, "letter-sbs.txt")
    with open(path, "w") as f:
        f.write("Dear Anna,\n\nThank you for the lovely flowers you brought on Sunday.\n\nSee you soon, Ben\n")
    move_pointer(0, 0)
    prog = Program(["libreoffice", "--norestore", "--nologo", "--writer", path], "soffice")
    try:
        end = time.monotonic() + 30
        while not prog.find(lambda o: o.get_role_name() == "tool bar", 1) and time.monotonic() < end:
            time.sleep(0.5)
        time.sleep(2.0)
        named = [p for p in score_points(prog, limit=120) if p[3].get("name") or p[3].get("line")]
        chosen = [named[i * len(named) // 30] for i in range(min(30, len(named)))]
        points = [(None, role, point) for role, _, point, _ in chosen]
        wants = [want.get("name") or want.get("line") for _, _, _, want in chosen]
        return side_by_side_over("writer", points, wants)
    finally:
        prog.stop()


def check_side_by_side_with_orca():
    """Orca with mouse review on, then the program orvella, each alone over the same points of
    the widget factory in the same order: for each arrival the time from the pointer's arrival
    to speech-dispatcher receiving the text, and what each said. Then the helper by itself over
    the same points (its answer's time, an extra column). Run on request only (about two
    minutes)."""
    wf = Program(["gtk3-widget-factory"], "gtk3-widget-factory")
    points = []
    wants = []  # what lies at each point, as AT-SPI names it (to tell a wrong reading)
    try:
        Atspi = atspi()

        def visible(o, x, y):
            vx, vy, vw, vh = box(o)
            return vx <= x < vx + vw and vy <= y < vy + vh and 0 <= x < 1600 and 0 <= y < 1200

        def objects(page, roles, limit, kind=None):
            out = []
            for o in wf.find(lambda o: has_role(o, *roles) and o.get_name(), 200):
                x, y, w, h = box(o)
                if w > 4 and h > 4 and visible(o, x + w // 2, y + h // 2) and len(out) < limit:
                    out.append((page, kind or role_word(o.get_role()), (x + w // 2, y + h // 2)))
                    wants.append(o.get_name())
            return out

        def text_lines(page, limit):
            out = []
            for view in wf.find(lambda o: has_role(o, "text") and o.get_state_set().contains(
                    Atspi.StateType.MULTI_LINE), 2):
                offset = 0
                count = Atspi.Text.get_character_count(view)
                while offset < count and len(out) < limit:
                    line = Atspi.Text.get_string_at_offset(view, offset, Atspi.TextGranularity.LINE)
                    if line.end_offset <= offset:
                        break
                    if line.content.strip() and line.end_offset - line.start_offset > 6:
                        (x, y), _, _ = text_point(view, line.start_offset + 3)
                        if visible(view, x, y):
                            out.append((page, "text line", (x, y)))
                            wants.append(line.content.strip())
                    offset = line.end_offset
            return out

        click(wf.object("radio button", "Page 1"))
        points += objects("Page 1", {"push button", "toggle button", "check box", "radio button", "label",
                                     "spin button", "slider"}, 18)
        points += objects("Page 1", {"table cell"}, 8, "list row")
        points += text_lines("Page 1", 6)
        click(wf.object("radio button", "Page 2"))
        rows = wf.find(lambda o: has_role(o, "list item"), 4)
        points += [("Page 2", "list row", middle(r, dx=12)) for r in rows]
        wants += [row_label(r) for r in rows]
        points += objects("Page 2", {"menu"}, 4)
        points += objects("Page 2", {"push button", "status bar"}, 12)
        points += objects("Page 2", {"label"}, 4)
        points += text_lines("Page 2", 8)
        prefs = os.path.join(RUN, "orca-review")
        os.makedirs(prefs, exist_ok=True)
        settings = json.loads(json.dumps(ORCA_SETTINGS))
        settings["general"]["enableMouseReview"] = True
        with open(os.path.join(prefs, "user-settings.conf"), "w") as f:
            json.dump(settings, f)
        orca = start_orca(prefs, "orca-review.log")
        orca_rows = []
        try:
            time.sleep(1)
            current = None
            for page, kind, (x, y) in points:
                if page != current:
                    click(wf.object("radio button", page))
                    time.sleep(0.8)
                    current = page
                # Straight from the object before: each point is an arrival on a new object.
                move_pointer(x, y)
                arrived = time.monotonic()
                time.sleep(0.7)
                speaks = [e for e in tap_events(arrived) if e["cmd"] == "SPEAK" and e["mono"] < arrived + 0.7]
                orca_rows.append((page, kind, (speaks[0]["mono"] - arrived) * 1000 if speaks else None,
                                  speaks[0]["text"] if speaks else ""))
        finally:
            orca.terminate()
            try:
                orca.wait(5)
            except subprocess.TimeoutExpired:
                orca.kill()
                orca.wait()
        orvella_rows = orvella_over(points, wf)
        look = Lookups()
        helper_rows = []
        try:
            current = None
            for page, kind, (x, y) in points:
                if page != current:
                    click(wf.object("radio button", page))
                    time.sleep(0.8)
                    current = page
                move_pointer(x, y)
                t = time.monotonic()
                a = look.at(x, y)
                helper_rows.append(((time.monotonic() - t) * 1000, a))
        finally:
            look.stop()
    finally:
        wf.stop()
    with open(os.path.join(RUN, "side-by-side.txt"), "w") as f:
        for i, ((page, kind, ms, said), (oms, osaid, more, _), (hms, a)) in enumerate(
                zip(orca_rows, orvella_rows, helper_rows)):
            if oms is None:
                # The program never says again the text it said last.
                same = i > 0 and letters_of(wants[i]) == letters_of(wants[i - 1])
                mark = "  (named as the one before)" if same else "  [said nothing]"
            else:
                mark = "" if letters_of(wants[i]) in letters_of(osaid) else "  [not its words]"
            line = "%2d %s | %s %r | Orca %s %r | Orvella %s %r%s%s | helper alone %.1f ms %s" % (
                i + 1, page, kind, wants[i][:40], "%.0f ms" % ms if ms is not None else "silent", plain(said),
                "%.0f ms" % oms if oms is not None else "silent", osaid,
                " (then %r)" % more if more else "", mark, hms, heard(a))
            f.write(line + "\n")
            print("      " + line, flush=True)
    orca_ms = [r[2] for r in orca_rows if r[2] is not None]
    orvella_ms = [r[0] for r in orvella_rows if r[0] is not None]
    seen_ms = [r[3] for r in orvella_rows]
    helper_ms = [h for h, a in helper_rows if a["status"] == "found"]
    expect(orca_ms and orvella_ms, "nothing measured (Orca spoke on %d arrivals, Orvella on %d)" % (
        len(orca_ms), len(orvella_ms)))
    FIGURES.update({"orca_arrival_median_ms": statistics.median(orca_ms), "orca_arrival_worst_ms": max(orca_ms),
                    "orvella_arrival_median_ms": statistics.median(orvella_ms),
                    "orvella_arrival_worst_ms": max(orvella_ms),
                    "orvella_pointer_seen_median_ms": statistics.median(seen_ms),
                    "helper_alone_median_ms": statistics.median(helper_ms) if helper_ms else None,
                    "helper_alone_worst_ms": max(helper_ms) if helper_ms else None})
    return ("%d arrivals, the pointer's arrival to speech-dispatcher receiving the text: Orca spoke on %d, median "
            "%.0f ms, worst %.0f ms; Orvella spoke on %d, median %.0f ms, worst %.0f ms (its pointer seen there "
            "%.1f ms after the move, median); the helper alone answered %d, median %.1f ms, worst %.1f ms" % (
                len(points), len(orca_ms), statistics.median(orca_ms), max(orca_ms), len(orvella_ms),
                statistics.median(orvella_ms), max(orvella_ms), statistics.median(seen_ms), len(helper_ms),
                statistics.median(helper_ms) if helper_ms else 0, max(helper_ms) if helper_ms else 0))


CHECKS = [
    ("speech is cut by the next text", check_speech_cut_by_the_next),
    ("speak and wait keeps the main loop running", check_speak_and_wait_keeps_the_loop_running),
    ("rate, volume and voices", check_rate_volume_and_voices),
    ("speech takes a text that is not UTF-8", check_speech_takes_texts_that_are_not_utf8),
    ("tones reach the null sink", check_tones_reach_the_null_sink),
    ("no synthesizer, no speech server: said so", check_synthesizer_and_speech_failures_are_reported),
    ("clicks anywhere, paired into double clicks", check_clicks_anywhere_become_click_events),
    ("the pointer's button mapping is applied", check_the_pointer_button_mapping_is_applied),
    ("a quick Ctrl tap between polls", check_a_quick_ctrl_tap_between_polls_is_seen),
    ("pointer and keymap cost", check_pointer_and_keymap_cost),
    ("files in their XDG folders", check_files_in_their_xdg_folders),
    ("autostart entry written and removed", check_autostart_entry_written_and_removed),
    ("clipboard", check_clipboard_holds_the_text),
    ("mail link with the default handler", check_mail_link_opens_with_the_default_handler),
    ("panel menus and buttons by keyboard", check_panel_menus_and_buttons_by_keyboard),
    ("lookup names a button and its role", check_lookup_names_a_button_and_its_role),
    ("lookup reads a label and the end of a text", check_lookup_reads_a_label_and_the_end_of_a_text),
    ("lookup cost over the test program", check_lookup_cost_over_the_test_program),
    ("lookup over a hung program within the bound", check_lookup_over_a_hung_program_returns_within_the_bound),
] + journeys.checks(sys.modules[__name__]) + [
    ("widget factory: each kind read", check_widget_factory_kinds),
    ("FeatherPad (Qt 5): each kind read", check_featherpad_qt_kinds),
    ("desktop icons of a file manager", check_desktop_icons_of_a_file_manager),
    ("identification cost over the widget factory", check_identification_cost_over_the_widget_factory),
    ("GTK 4 widget factory: read where it is", check_gtk4_widget_factory_read),
    ("Mousepad: its text under the notebook", check_mousepad_text_under_its_notebook),
    ("VTE terminal: the line and word", check_vte_terminal_line_and_word),
    ("lookup over a program that vanished", check_lookup_over_a_program_that_vanished),
    ("a dock window (a panel) is told apart", check_a_panel_window_is_told_apart),
    # Last: Orca speaks through the same speech-dispatcher.
    ("Orca reads the panel by keyboard", check_orca_reads_the_panel_by_keyboard),
]

# Run only when named (run.sh side-by-side; run.sh programs): about two minutes each.
ON_REQUEST = [
    ("side-by-side: GTK 4 with Orca", check_side_by_side_gtk4),
    ("side-by-side: Chromium with Orca", check_side_by_side_chromium),
    ("side-by-side: Writer with Orca", check_side_by_side_writer),
    ("programs: Firefox's page read", check_firefox_page_read),
    ("programs: Chromium's page read", check_chromium_page_read),
    ("programs: LibreOffice Writer read", check_writer_read),
    ("programs: LibreOffice Calc read", check_calc_read),
    ("side-by-side with Orca's mouse review", check_side_by_side_with_orca),
    ("rest cost and arrivals, before and after", journeys.rest_cost_side_by_side),
]


def hold():
    """--shell: keeps the session up for a developer (source RUN/env.sh) until RUN/stop exists."""
    with open(os.path.join(RUN, "env.sh"), "w") as f:
        for k in ("HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME",
                  "DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "PULSE_SERVER", "SPEECHD_ADDRESS", "ORVELLA_LINUX_RUN",
                  "ORVELLA_LINUX_BIN_DIR"):
            f.write("export %s='%s'\n" % (k, os.environ.get(k, "")))
    print("linux: session held; source %s/env.sh, and touch %s/stop to end it" % (RUN, RUN), flush=True)
    while not os.path.exists(os.path.join(RUN, "stop")):
        time.sleep(0.5)


def main():
    if sys.argv[1:2] == ["--shell"]:
        hold()
        return
    words = [w for w in sys.argv[1:] if not w.startswith("-")]
    left_out = [w[1:] for w in sys.argv[1:] if w.startswith("-") and len(w) > 1]
    chosen = [(n, f) for n, f in CHECKS if not words or any(w in n for w in words)]
    chosen += [(n, f) for n, f in ON_REQUEST if any(w in n for w in words)]
    for n, _ in [c for c in chosen if any(w in c[0] for w in left_out)]:
        print("LEFT OUT  %s" % n, flush=True)
    chosen = [c for c in chosen if not any(w in c[0] for w in left_out)]
    passed = failed = 0
    for name, check in chosen:
        t0 = time.monotonic()
        try:
            note = check()
            ok = True
        except Failed as e:
            note, ok = str(e), False
        except Exception as e:  # a check that breaks is a failed check, and the others still run
            note, ok = "%s: %s" % (type(e).__name__, e), False
        seconds = time.monotonic() - t0
        passed += ok
        failed += not ok
        print("%s  %-46s %5.1f s  %s" % ("PASS" if ok else "FAIL", name, seconds, note), flush=True)
    journeys.cleanup()
    if SCORES:
        print("score: program | points | read right | wrong | silent")
        for label, right, wrong, silent, n in SCORES:
            print("score: %s | %d | %d (%.0f %%) | %d | %d" % (label, n, right, 100.0 * right / max(n, 1), wrong, silent))
    with open(os.path.join(RUN, "figures.json"), "w") as f:
        json.dump(FIGURES, f, indent=1)
    if FIGURES:
        print("figures: " + json.dumps({k: (round(v, 3) if isinstance(v, float) else v)
                                        for k, v in FIGURES.items() if not isinstance(v, list)}))
        if FIGURES.get("speak_to_received_ms"):
            r = FIGURES["speak_to_received_ms"]
            print("figures: speak call to speech-dispatcher's tap: median %.2f ms, worst %.2f ms over %d texts"
                  % (statistics.median(r), max(r), len(r)))
    print("%d passed, %d failed" % (passed, failed))
    sys.exit(0 if failed == 0 else 1)


if __name__ == "__main__":
    main()
