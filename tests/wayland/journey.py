#!/usr/bin/python3
"""Orvella on KDE Plasma's Wayland desktop: headless KWin (kwin_wayland --virtual) with the
accessibility bus, PulseAudio with a null sink, speech-dispatcher, a GTK 4 program (the widget
factory) and a Qt 6 program (FeatherPad) as Wayland clients; the pointer moved through KWin's
fake input. Checks that the tones follow the pointer, that the objects of both programs are
read (the words heard), that the missing features are said once, and measures arrival to
speech over 30 and more arrivals and the program's CPU at rest.

    tests/wayland/journey.py BIN_DIR TOOLS_DIR RUN_DIR

Ends with "N passed, M failed"."""
import json, os, re, signal, subprocess, sys, time
import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi

BIN, TOOLS, RUN = sys.argv[1:4]
os.makedirs(RUN + "/logs", exist_ok=True)
procs = []
results = []
kwin = None


def start(name, cmd, env=None, **kw):
    e = dict(os.environ, **(env or {}))
    p = subprocess.Popen(cmd, env=e, stdout=kw.pop("stdout", open("%s/logs/%s.log" % (RUN, name), "w")),
                         stderr=subprocess.STDOUT, start_new_session=True, **kw)
    procs.append(p)
    return p


def wait_for(path, seconds=15):
    end = time.monotonic() + seconds
    while not os.path.exists(path):
        if time.monotonic() > end:
            raise RuntimeError("%s did not come" % path)
        time.sleep(0.05)


def check(name, ok, detail=""):
    results.append(ok)
    print("%s %s%s" % ("PASS" if ok else "FAIL", name, (": " + detail) if detail else ""), flush=True)


def session():
    rt = RUN + "/rt"
    os.makedirs(rt, exist_ok=True)
    os.chmod(rt, 0o700)
    os.environ.pop("DISPLAY", None)
    os.environ.update(XDG_RUNTIME_DIR=rt, WAYLAND_DISPLAY="wayland-orvella", QT_QPA_PLATFORM="wayland",
                      GDK_BACKEND="wayland", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1",
                      KWIN_WAYLAND_NO_PERMISSION_CHECKS="1", XDG_CONFIG_HOME=RUN + "/config",
                      XDG_STATE_HOME=RUN + "/state", HOME=RUN)
    start("at-spi", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
    global kwin
    kwin = start("kwin", ["kwin_wayland", "--virtual", "--no-lockscreen", "--no-global-shortcuts", "--socket",
                   "wayland-orvella", "--width", "1280", "--height", "800"])
    wait_for(rt + "/wayland-orvella")
    with open(RUN + "/pulse.pa", "w") as f:
        f.write("load-module module-null-sink sink_name=nullsink\nset-default-sink nullsink\n"
                "load-module module-native-protocol-unix auth-anonymous=1 socket=%s/pulse.sock\n" % RUN)
    start("pulse", ["pulseaudio", "-n", "-F", RUN + "/pulse.pa", "--exit-idle-time=-1", "--daemonize=no",
                    "--use-pid-file=no"])
    wait_for(RUN + "/pulse.sock")
    os.environ["PULSE_SERVER"] = "unix:%s/pulse.sock" % RUN
    conf = RUN + "/sd-conf"
    subprocess.run(["rm", "-rf", conf])
    subprocess.run(["cp", "-r", "/etc/speech-dispatcher", conf], check=True)
    with open(conf + "/speechd.conf", "a") as f:
        f.write('AudioOutputMethod "pulse"\nAddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"\n'
                'DefaultModule espeak-ng\n')
    start("speechd", ["speech-dispatcher", "-s", "-t", "0", "-C", conf, "-c", "unix_socket", "-S",
                      RUN + "/speechd.sock", "-P", RUN + "/speechd.pid"])
    wait_for(RUN + "/speechd.sock")
    os.environ["SPEECHD_ADDRESS"] = "unix_socket:%s/speechd.sock" % RUN
    os.makedirs(RUN + "/config/orvella", exist_ok=True)
    with open(RUN + "/config/orvella/DidWarn.flg", "w", newline="") as f:
        f.write("Been there done that.\r\n")


class Pointer:
    def __init__(self):
        self.p = start("fake-input", [TOOLS + "/fake_input"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.ready = self.p.stdout.readline().decode().strip()

    def cmd(self, c):
        self.p.stdin.write((c + "\n").encode())
        self.p.stdin.flush()
        while self.p.stdout.readline().decode().strip() != "ok":
            pass

    def move(self, x, y):
        self.cmd("move %d %d" % (x, y))


def events(log):
    out = []
    try:
        for line in open(log):
            if line.endswith("\n"):
                out.append(json.loads(line))
    except FileNotFoundError:
        pass
    return out


def frames():
    """Each program's top-level accessible objects, by process: (application, frame)."""
    out = {}
    d = Atspi.get_desktop(0)
    for i in range(d.get_child_count()):
        a = d.get_child_at_index(i)
        if a is None:
            continue
        for j in range(a.get_child_count()):
            out.setdefault(a.get_process_id(), []).append(a.get_child_at_index(j))
    return out


def named_objects(frame, roles, limit=400):
    """Showing objects of the roles given, with their boxes in the window's coordinates."""
    found, todo = [], [frame]
    while todo and limit > 0:
        o = todo.pop(0)
        limit -= 1
        try:
            n = o.get_child_count()
            st = o.get_state_set()
            if not st.contains(Atspi.StateType.SHOWING):
                continue
            if o.get_role() in roles and (o.get_name() or "").strip():
                e = o.get_component_iface().get_extents(Atspi.CoordType.WINDOW)
                if e.width > 4 and e.height > 4:
                    found.append((o.get_name().strip(), o.get_role(), e))
            todo.extend(o.get_child_at_index(k) for k in range(min(n, 60)))
        except Exception:
            continue
    return found


def main():
    session()
    gtk = start("gtk4", ["gtk4-widget-factory"])
    with open(RUN + "/lines.txt", "w") as f:
        f.write("Orvella reads this first line aloud\nthen the second line follows it here\n"
                "and a third line closes the little file\n")
    for other in ("notes.txt", "plans.txt"):
        with open(RUN + "/" + other, "w") as f:
            f.write(other + "\n")
    qt = start("qt6", ["featherpad", RUN + "/lines.txt", RUN + "/notes.txt", RUN + "/plans.txt"])
    time.sleep(3)
    pointer = Pointer()
    ended = kwin.poll()
    check("the pointer can be moved through KWin's fake input", pointer.ready.startswith("ready"),
          pointer.ready + ("" if ended is None else " (KWin ended with status %s)" % ended))
    if ended is not None:
        return
    pointer.move(5, 5)
    log = RUN + "/orvella.jsonl"
    orv = start("orvella", [BIN + "/orvella", "--log", log])
    end = time.monotonic() + 20
    while not any(e.get("ev") == "start" for e in events(log)) and time.monotonic() < end:
        time.sleep(0.1)
    ev = events(log)
    st = [e for e in ev if e.get("ev") == "start"]
    check("the program starts on the Wayland desktop", bool(st) and st[0].get("session") == "wayland-kwin",
          repr(st[:1]) + open(RUN + "/logs/orvella.log").read()[-400:])
    if not st:
        return
    base = st[0]["mono"] - st[0]["t"] / 1000.0
    time.sleep(4)
    # Tones follow the pointer: notes come after moves, and differ between far places.
    m0 = len(events(log))
    for x, y in [(100, 100), (1100, 100), (1100, 700), (100, 700)]:
        pointer.move(x, y)
        time.sleep(0.4)
    notes = [e for e in events(log)[m0:] if e.get("ev") == "midi" and e.get("kind") == "note_on"]
    check("tones follow the pointer", len({n.get("data1") for n in notes}) >= 2,
          "%d notes, pitches %s" % (len(notes), sorted({n.get("data1") for n in notes})))
    missing = [e for e in events(log) if e.get("ev") == "missing_part" and "cannot hear mouse clicks" in e["text"]]
    check("the missing features are said once", len(missing) == 1, repr([m["text"] for m in missing]))
    # The objects of both programs, found through AT-SPI in their windows' coordinates, put on
    # the screen by the windows' places as KWin's script reports them.
    f = frames()
    roles = {Atspi.Role.PUSH_BUTTON, Atspi.Role.CHECK_BOX, Atspi.Role.TOGGLE_BUTTON, Atspi.Role.RADIO_BUTTON,
             Atspi.Role.PAGE_TAB, Atspi.Role.MENU_ITEM, Atspi.Role.LABEL, Atspi.Role.LIST_ITEM}
    arrivals = []
    # Arrivals: each point the middle of an object; window origins from KWin's own list.
    origins = window_origins()
    for name, proc in [("GTK 4", gtk), ("Qt 6", qt)]:
        if proc.pid not in f or proc.pid not in origins:
            check("the %s window is known to KWin" % name, False, repr(origins))
            continue
        ox, oy = origins[proc.pid]
        activate(proc.pid)
        time.sleep(0.5)
        objs = named_objects(f[proc.pid][0], roles)
        said_here = []
        for (label, role, box) in objs[:25]:
            x, y = ox + box.x + box.width // 2, oy + box.y + box.height // 2
            if not (0 <= x < 1280 and 0 <= y < 800):
                continue
            time.sleep(0.8)  # the timer is asleep: an arrival from rest
            mark = len(events(log))
            t = time.monotonic()
            pointer.move(x, y)
            end = time.monotonic() + 1.5
            speech = None
            while time.monotonic() < end and speech is None:
                for e in events(log)[mark:]:
                    if e.get("call") == "Speak" and e.get("text", "").strip():
                        speech = e
                        break
                time.sleep(0.01)
            if speech:
                arrivals.append((base + speech["t"] / 1000.0 - t) * 1000)
                said_here.append((label, speech["text"]))
        matched = [(l, s) for (l, s) in said_here if l.lower() in s.lower()]
        check("the %s program's objects are read" % name, len(matched) >= 3,
              "%d of %d said their names: %s" % (len(matched), len(said_here), "; ".join("%s -> %r" % p for p in said_here[:8])))
    if arrivals:
        a = sorted(arrivals)
        print("arrival to speech: %d arrivals, median %.1f ms, worst %.1f ms" % (len(a), a[len(a) // 2], a[-1]))
        check("arrival to speech measured over 30 arrivals or more", len(a) >= 30, "%d" % len(a))
    # Line then word, in a Qt 6 text (FeatherPad's file), and the entries of a GTK 4 list with
    # their sound (GTK 4's demo: its list of demos).
    demo = start("gtk4-demo", ["gtk4-demo"])
    time.sleep(3)
    origins = window_origins()
    f = frames()
    text_line_then_word(pointer, log, gtk, f, origins, "GTK 4")
    # Qt places every character of a multi-line text on its first line (on X11 too): measured.
    text_line_then_word(pointer, log, qt, f, origins, "Qt 6", counted=False)
    # FeatherPad's side pane: the list of its files (Ctrl+Alt+P shows it).
    activate(qt.pid)
    time.sleep(0.3)
    for c in ("key 29 1", "key 56 1", "key 25 1", "key 25 0", "key 56 0", "key 29 0"):
        pointer.cmd(c)
    time.sleep(1)
    list_entries_with_their_sound(pointer, log, qt, frames(), origins, "Qt 6")
    # GTK 4.18's list views are not read as lists yet (their rows are read as the expander
    # button inside them, on X11 too): measured, not counted.
    list_entries_with_their_sound(pointer, log, demo, frames(), origins, "GTK 4", counted=False)
    refused_from_another_sender(log)
    # CPU at rest: the pointer still, after the last tone and word have died away.
    time.sleep(5)
    helper = [int(l.split()[0]) for l in subprocess.run(["ps", "-o", "pid=,comm=", "--ppid", str(orv.pid)],
              capture_output=True, text=True).stdout.splitlines() if l.split()[1:] == ["orvella-atspi"]]
    pids = {"orvella": orv.pid, "orvella-atspi": helper[0] if helper else 0}
    before = {k: cpu_ns(p) for k, p in pids.items()}
    t0 = time.monotonic()
    time.sleep(30)
    dt = time.monotonic() - t0
    share = {k: (cpu_ns(p) - before[k]) / 1e9 / dt * 100 for k, p in pids.items()}
    print("CPU at rest over %.0f s: orvella %.4f %%, helper %.4f %%" % (dt, share["orvella"], share["orvella-atspi"]))
    check("CPU at rest is at most 0.05 %", share["orvella"] <= 0.05, "%.4f %%" % share["orvella"])


def cpu_ns(pid):
    """The CPU time of a process's threads in nanoseconds (the scheduler's own count)."""
    total = 0
    try:
        for tid in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as f:
                total += int(f.read().split()[0])
    except OSError:
        pass
    return total


def speech_after(log, mark, seconds=2.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        for e in events(log)[mark:]:
            if e.get("call") == "Speak" and e.get("text", "").strip():
                return e["text"]
        time.sleep(0.02)
    return None


def letters(text):
    return "".join(c for c in (text or "") if c.isalnum()).lower()


def find(frame, pred, limit=600):
    out, todo = [], [frame]
    while todo and limit > 0:
        o = todo.pop(0)
        limit -= 1
        try:
            if pred(o):
                out.append(o)
            todo.extend(o.get_child_at_index(k) for k in range(min(o.get_child_count(), 80)))
        except Exception:
            continue
    return out


def text_line_then_word(pointer, log, proc, f, origins, toolkit, counted=True):
    """A multi-line text: onto a word of its first line (the line is said), another word of it
    (that word), the first word again, then the next line (said)."""
    name = "a %s text is read line then word" % toolkit
    ok, detail = line_then_word(pointer, log, proc, f, origins)
    if counted:
        check(name, ok, detail)
    else:
        print("%s %s: %s" % ("MEASURED" if ok else "LEFT OUT", name, detail), flush=True)


def line_then_word(pointer, log, proc, f, origins):
    if proc.pid not in f or proc.pid not in origins:
        return False, "the program is not there"
    activate(proc.pid)
    time.sleep(0.5)
    ox, oy = origins[proc.pid]

    def multi_line(o):
        t = o.get_text_iface()
        if o.get_role() != Atspi.Role.TEXT or t is None or "\n" not in Atspi.Text.get_text(t, 0, -1)[:400]:
            return False
        e = o.get_component_iface().get_extents(Atspi.CoordType.WINDOW)
        return e.width > 20 and e.height > 20 and Atspi.Text.get_character_count(t) > 40
    views = find(f[proc.pid][0], multi_line, limit=3000)
    if not views:
        return False, "no multi-line text showing"
    t = views[0].get_text_iface()
    first = Atspi.Text.get_string_at_offset(t, 0, Atspi.TextGranularity.LINE)
    words = [(m.start(), m.group()) for m in re.finditer(r"[A-Za-z]{3,}", first.content)]
    if len(words) < 2:
        return False, "the first line %r has too few words" % first.content
    second = first
    for offset in range(first.end_offset, first.end_offset + 3):
        second = Atspi.Text.get_string_at_offset(t, offset, Atspi.TextGranularity.LINE)
        if second.start_offset != first.start_offset and second.content.strip():
            break

    def point(offset):
        e = Atspi.Text.get_character_extents(t, offset, Atspi.CoordType.WINDOW)
        return ox + e.x + max(1, e.width // 2), oy + e.y + max(1, e.height // 2)
    w1 = first.start_offset + words[0][0] + 1
    w2 = first.start_offset + words[1][0] + 1
    steps = [(point(w1), first.content.strip(), True), (point(w2), words[1][1], False),
             (point(w1), words[0][1], False), (point(second.start_offset + 1), second.content.strip(), True)]
    if steps[3][0][1] == steps[0][0][1]:
        return False, "the toolkit places the second line's characters on the first line: %r (lines %r at %d, %r at %d)" % (
            [p for p, _, _ in steps], first.content, first.start_offset, second.content, second.start_offset)
    heard, ok = [], True
    pointer.move(ox + 2, oy - 10)
    time.sleep(0.6)
    for (x, y), want, whole_line in steps:
        mark = len(events(log))
        pointer.move(x, y)
        got = speech_after(log, mark)
        heard.append(got)
        g, w = letters((got or "").replace(" dot ", ".")), letters(want)
        ok = ok and got is not None and (g.startswith(w[:20]) if whole_line else g == w)
        time.sleep(0.5)
    return ok, "heard %r" % heard


def list_entries_with_their_sound(pointer, log, proc, f, origins, toolkit, counted=True):
    """Three rows of a list, each said with the ListBoxHit sound. Not counted: a line LEFT OUT
    (or MEASURED) with what was heard, for a toolkit whose lists are not read yet."""
    name = "a %s list's entries are read, each with its sound" % toolkit
    ok, detail = list_rows(pointer, log, proc, f, origins)
    if counted:
        check(name, ok, detail)
    else:
        print("%s %s: %s" % ("MEASURED" if ok else "LEFT OUT", name, detail), flush=True)


def list_rows(pointer, log, proc, f, origins):
    if proc.pid not in f or proc.pid not in origins:
        return False, "the program is not there (%r)" % sorted(origins)
    activate(proc.pid)
    time.sleep(0.5)
    ox, oy = origins[proc.pid]
    roles = {Atspi.Role.LIST_ITEM, Atspi.Role.TREE_ITEM, Atspi.Role.TABLE_ROW, Atspi.Role.TABLE_CELL}

    def named_row(o):
        if o.get_role() not in roles:
            return False
        e = o.get_component_iface().get_extents(Atspi.CoordType.WINDOW)
        return e.width > 4 and e.height > 4 and 0 <= oy + e.y < 780
    rows = find(f[proc.pid][0], named_row)[:4]
    if len(rows) < 3:
        return False, "%d rows showing" % len(rows)
    heard = []
    ok = True
    pointer.move(ox + 2, oy - 10)
    time.sleep(0.6)
    for r in rows[:3]:
        e = r.get_component_iface().get_extents(Atspi.CoordType.WINDOW)
        mark = len(events(log))
        pointer.move(ox + e.x + min(40, e.width // 2), oy + e.y + e.height // 2)
        got = speech_after(log, mark)
        time.sleep(0.3)
        hits = [x for x in events(log)[mark:] if x.get("ev") == "midi" and x.get("kind") == "note_on"
                and x.get("channel") == 12 and x.get("data1") == 204]
        heard.append((got, len(hits)))
        ok = ok and bool(got) and letters(r.get_name()) in letters(got.replace(" dot ", ".")) and len(hits) == 1
        time.sleep(0.4)
    return ok and len({h[0] for h in heard}) == 3, "heard %r (text, ListBoxHit sounds)" % heard


def refused_from_another_sender(log):
    """Only KWin may tell the program where the pointer is: another program's report is refused."""
    script = open(os.path.join(os.environ["XDG_RUNTIME_DIR"], "orvella-pointer-%d.js" % os.getuid())).read()
    bus_name = script.split('callDBus("', 1)[1].split('"', 1)[0]
    r = subprocess.run(["gdbus", "call", "--session", "--dest", bus_name, "--object-path", "/org/orvella/Pointer",
                        "--method", "org.orvella.Pointer.Moved", "1 1 1280 800"], capture_output=True, text=True)
    check("a report from another program than KWin is refused", r.returncode != 0 and "AccessDenied" in r.stderr,
          (r.stdout + r.stderr).strip())


def window_origins():
    """Where each window's content lies, by process, from KWin (a script of the journey's own)."""
    out = {}
    js = RUN + "/origins.js"
    with open(js, "w") as f:
        f.write("var l = workspace.stackingOrder; for (var i = 0; i < l.length; ++i) { var g = l[i].clientGeometry;"
                " print('ORIGIN ' + l[i].pid + ' ' + Math.round(g.x) + ' ' + Math.round(g.y)); }\n")
    subprocess.run(["qdbus6", "org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting.unloadScript", "orvella-origins"],
                   capture_output=True)
    subprocess.run(["qdbus6", "org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting.loadScript", js, "orvella-origins"],
                   capture_output=True)
    subprocess.run(["qdbus6", "org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting.start"], capture_output=True)
    time.sleep(0.5)
    for line in open(RUN + "/logs/kwin.log", errors="replace"):
        if "ORIGIN " in line:
            p = line.split("ORIGIN ", 1)[1].split()
            out[int(p[0])] = (int(p[1]), int(p[2]))
    return out


def activate(pid):
    js = RUN + "/raise-%d.js" % pid
    with open(js, "w") as f:
        f.write("var l = workspace.stackingOrder; for (var i = 0; i < l.length; ++i)"
                " if (l[i].pid == %d) workspace.activeWindow = l[i];\n" % pid)
    name = "orvella-raise-%d" % pid
    subprocess.run(["qdbus6", "org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting.unloadScript", name],
                   capture_output=True)
    subprocess.run(["qdbus6", "org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting.loadScript", js, name],
                   capture_output=True)
    subprocess.run(["qdbus6", "org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting.start"], capture_output=True)


try:
    main()
except Exception as e:
    check("the journey ran to its end", False, repr(e))
finally:
    for p in reversed(procs):
        try:
            os.killpg(p.pid, signal.SIGTERM)
        except Exception:
            pass
    time.sleep(0.5)
    for p in procs:
        try:
            os.killpg(p.pid, signal.SIGKILL)
        except Exception:
            pass
    print("%d passed, %d failed" % (results.count(True), results.count(False)))
