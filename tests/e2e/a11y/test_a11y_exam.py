#!/usr/bin/python3
"""The trainer and the teacher's window as a screen reader and a keyboard user meet them.

The programs run as they are installed to run (build/bin, a scratch data folder made by
scripts/install.sh, no vendor server), on the rig's virtual display, sound server and
accessibility bus; input is keys sent to the window through the X server (xdotool, no mouse),
what shows and where the focus is are read over AT-SPI (atspi_tree.py).

  names     every page of the wizard, the run and the finish page, and the teacher's window on
            the records the run made: no showing operable control without a name, no page tab
  keyboard  a whole examination with the keyboard alone: identification, variant, the wizard,
            "Start Test", answer 1 ended early with Return on "End Answer" and "Да" from the
            keyboard, three answers with the speech played into the microphone; Ctrl+Tab changes
            nothing on the start page and during the run; the task 3 plan takes no typing

Usage: test_a11y_exam.py names|keyboard SOURCE_DIR BUILD_DIR   (ORVIK_TICK_MS: the run's tick)
"""
import array
import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import wave

SKIP = 77


def pin_accessibility_bus():
    """This client reads the accessibility bus of the rig's session bus, never one that a
    variable or the shared display's root window names. The programs find it by themselves."""
    os.environ.pop("AT_SPI_BUS_ADDRESS", None)
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        return
    reply = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                            "org.a11y.Bus.GetAddress"], capture_output=True, text=True, timeout=10).stdout
    found = re.search(r'string "([^"]+)"', reply)
    if found:
        os.environ["AT_SPI_BUS_ADDRESS"] = found.group(1)


sys.dont_write_bytecode = True  # nothing written into the source tree
pin_accessibility_bus()
try:
    import pyatspi
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import atspi_tree as tree
except ImportError as error:  # the packages of scripts/install-deps.sh are missing
    print("skipped: %s (python3-pyatspi, gir1.2-atspi-2.0)" % error)
    sys.exit(SKIP)

MAIN_TITLE = "OrvikОГЭ English Персональный 1.6"
TEACHER_TITLE = "Ответы учеников OrvikОГЭ English"
# Latin letters: xdotool types a letter the keyboard map lacks by remapping a spare key, and
# under load a key can arrive before the new map does.
SURNAME, FIRST_NAME, CLASS = "Ivanov", "Ivan", "9B"
NEXT = "Далее >>"
CLOCK = re.compile(r"\d\d:\d\d|^\d+$")


class Failed(Exception):
    pass


def wait_for(predicate, timeout, what, step=0.1):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failed("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(step)


def eventually(predicate, timeout):
    try:
        return bool(wait_for(predicate, timeout, ""))
    except Failed:
        return False


class Scratch:
    """A scratch installation: data folder, registry, temporary and runtime folders."""

    def __init__(self, source, build):
        self.source, self.build = source, build
        self.dir = tempfile.mkdtemp(prefix="orvik-a11y-")
        self.env = dict(os.environ)
        self.env.pop("AT_SPI_BUS_ADDRESS", None)
        for sub in ("profile", "runtime", "tmp", "config"):
            os.makedirs(os.path.join(self.dir, sub), mode=0o700)
        self.env.update(ALLUSERSPROFILE=self.path("profile"), XDG_RUNTIME_DIR=self.path("runtime"),
                        TMPDIR=self.path("tmp"), XDG_CONFIG_HOME=self.path("config"),
                        ORVIK_REGISTRY_DIR=self.path("registry"), ORVIK_BIN_DIR=os.path.join(build, "bin"))
        subprocess.run(["bash", os.path.join(source, "scripts/install.sh")], env=self.env, check=True,
                       stdout=subprocess.DEVNULL, timeout=180)
        # No vendor server: a loopback port where nothing listens; the start works offline.
        with open(os.path.join(self.data, "setting.ini"), "ab") as ini:
            ini.write(b"[install]\r\nVendorHost=127.0.0.1:9\r\n")

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    @property
    def data(self):
        return self.path("profile", "OrvikOGEPersonal")

    def student_folder(self, date):
        return os.path.join(self.data, "Records", date.strftime("%d_%m_%Y"), CLASS, SURNAME + " " + FIRST_NAME)

    def remove(self):
        shutil.rmtree(self.dir, ignore_errors=True)


class Program:
    """A program of build/bin on the rig's display, driven by keys, read over AT-SPI."""

    def __init__(self, scratch, name, args=(), title=None):
        self.log = open(scratch.path(name + ".log"), "wb")
        self.process = subprocess.Popen([os.path.join(scratch.build, "bin", name), *args], env=scratch.env,
                                        stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)
        self.title = title
        self.box_title = None
        self.app = tree.find_application(self.process.pid, timeout=30)
        self.window = wait_for(self.main_window, 30, "the window of %s" % name)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()

    def windows(self):
        """The X windows of the program that show, as (id, title)."""
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid)],
                             capture_output=True, text=True).stdout.split()
        found = []
        for wid in out:
            name = subprocess.run(["xdotool", "getwindowname", wid], capture_output=True, text=True).stdout.strip()
            found.append((wid, name))
        return found

    def main_window(self):
        for wid, name in self.windows():
            if name == self.title:
                return wid
        return None

    def target(self):
        """The window keys go to: the box shown last while it shows, else the program's window
        (never a tool tip, which is a window of the program as well)."""
        if self.box_title:
            for wid, name in self.windows():
                if name == self.box_title and wid != self.window:
                    return wid
        return self.window

    def key(self, *keys):
        # A key that closes a box leaves its release without a window: xdotool then fails, and
        # what the key did is checked by the caller.
        sent = subprocess.run(["xdotool", "key", "--window", self.target(), "--delay", "40", *keys],
                              stderr=subprocess.DEVNULL, check=False)
        if sent.returncode != 0:
            # The release did not go out: the X server would hold the key down and repeat it
            # into whatever takes keys next (a stray Return answers the next box). Release it.
            subprocess.run(["xdotool", "keyup", *keys], stderr=subprocess.DEVNULL, check=False)

    def type(self, text):
        subprocess.run(["xdotool", "type", "--window", self.target(), "--delay", "60", text], check=False)

    # What the accessibility tree shows.
    def nodes(self):
        return tree.walk(self.app)

    def focus(self):
        return tree.focused(self.app)

    def shows(self, role, name):
        return any(n.role == role and n.name == name for n in self.nodes())

    def content(self):
        """What is on show, without what moves by itself (clocks, bars) and without the focus."""
        return sorted((n.role_name, n.name) for n in self.nodes()
                      if n.role not in (pyatspi.ROLE_PROGRESS_BAR,)
                      and not (n.role == pyatspi.ROLE_LABEL and CLOCK.search(n.name)))

    def dialog(self):
        """A message box or dialog of the program that shows, if any."""
        for node in tree.windows(self.app):
            if node.role in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT):
                return node
        return None

    def wait_dialog(self, timeout, what):
        """A box that shows, once it is on the screen too; keys then go to it."""
        box = wait_for(self.dialog, timeout, what)
        self.box_title = box.name
        wait_for(lambda: self.target() != self.window, 3, "the window of " + what)
        # Until the box is the active window the program hands keys to the window that was.
        return wait_for(lambda: next((d for d in [self.dialog()] if d and d.has(pyatspi.STATE_ACTIVE)), None),
                        3, "the box of %s to be active" % what)

    def answer_box(self, button):
        """Tab to `button` of the box that shows and press Return. Now and then the rig's X server
        hands the key over before the box takes keys, and nothing happens: the key is then sent
        once more, as a user presses again (a box that does not close at all still fails)."""
        for attempt in range(2):
            self.tab_to(button)
            self.key("Return")
            if eventually(lambda: self.dialog() is None, 1.5 if attempt == 0 else 3):
                self.box_title = None
                return
        raise Failed("\"%s\" and Return left the box open; the windows: %s; the focus: %s"
                     % (button, [w.describe() for w in tree.windows(self.app)], self.focus().describe()))

    def tab_to(self, name, role=pyatspi.ROLE_PUSH_BUTTON, limit=40):
        """Tab until the focus is on the control `name`; the stops passed are in the failure."""
        passed = []
        for _ in range(limit):
            node = self.focus()
            if node is not None and node.role == role and node.name == name:
                return node
            passed.append("%s %r" % (node.role_name, node.name) if node else "nothing")
            self.key("Tab")
            # The focus moves within a few milliseconds; a stop that keeps it ends the wait early.
            try:
                wait_for(lambda: not same_node(self.focus(), node), 0.5, "the focus", step=0.05)
            except Failed:
                pass
        raise Failed("Tab never reached %s %r; the focus went: %s" % (role.value_nick if hasattr(role, "value_nick") else role,
                                                                      name, " -> ".join(passed)))

    def type_into_focus(self, text, attempts=3):
        """Types `text` into the focused field, again over it when a key got lost (xdotool maps
        letters that the keyboard map lacks onto a spare key, and a key can go before the map)."""
        for _ in range(attempts):
            self.type(text)
            node = self.focus()
            got = self.text_of(node) if node is not None else None
            if got == text:
                return
            self.key("ctrl+a", "BackSpace")
        raise Failed("typing %r into the focused field gave %r" % (text, got))

    def text_of(self, node):
        try:
            return node.acc.queryText().getText(0, -1)
        except NotImplementedError:
            return None


def same_node(a, b):
    if a is None or b is None:
        return a is b
    return a.role == b.role and a.name == b.name and a.chain == b.chain


def describe_all(nodes):
    return "\n    ".join(n.describe() for n in nodes)


class Checks:
    """Failures gathered along the way, reported together at the end."""

    def __init__(self):
        self.failures = []
        self.unnamed = {}    # control (role, description, parent chain) -> where it showed
        self.tab_pages = []  # where page tabs were exposed
        self.tabs_seen = []

    def expect(self, condition, message):
        if not condition:
            self.failures.append(message)
            print("FAIL: " + message.splitlines()[0], flush=True)
        return condition

    def names_on(self, program, where):
        """No showing operable control without a name, no page tab, on what `program` shows."""
        here = {}
        for node in program.nodes():
            if node.operable and not node.name.strip():
                hint = " (description %r)" % node.description if node.description else ""
                key = "%s ''%s in %s" % (node.role_name, hint, " > ".join(node.chain))
                here[key] = here.get(key, 0) + 1
        for key, count in here.items():
            self.unnamed.setdefault(key, []).append(where + (" (%d of them)" % count if count > 1 else ""))
        tabs = tree.page_tabs(program.app)
        if tabs:
            self.tab_pages.append(where)
            self.tabs_seen = self.tabs_seen or tabs
        print("checked the names: %s" % where, flush=True)

    def report(self):
        if self.unnamed:
            self.failures.append("controls without a name (role, description, parents; where they showed):\n"
                                 + "\n".join("    %s\n        on: %s" % (key, "; ".join(where))
                                              for key, where in self.unnamed.items()))
        if self.tab_pages:
            self.failures.append("page tabs exposed (%d, such as %s) on: %s"
                                 % (len(self.tabs_seen), ", ".join(repr(t.name) for t in self.tabs_seen[:4]),
                                    "; ".join(self.tab_pages)))
        return self.failures


class Speech:
    """Speech played into the rig's default microphone (it hears the sink rig_sink_b), in a loop."""

    def __init__(self, scratch):
        self.file = scratch.path("speech.wav")
        subprocess.run(["espeak-ng", "-w", self.file, "Bees tell each other where to find food by dancing in the hive. "
                        "The direction of the dance shows the way to the flowers."], check=True)
        self.loop = None

    def start(self):
        if self.loop is None:
            self.loop = subprocess.Popen(["bash", "-c", 'while :; do paplay -d rig_sink_b "$0" || exit; done', self.file],
                                         start_new_session=True)

    def stop(self):
        if self.loop is not None:
            os.killpg(self.loop.pid, 15)
            self.loop.wait()
            self.loop = None


def wav_rms_and_length(path):
    with wave.open(path, "rb") as w:
        frames = w.readframes(w.getnframes())
        rate, width = w.getframerate(), w.getsampwidth()
        length = w.getnframes() / float(rate)
    if width != 2:
        return 0.0, length
    samples = array.array("h", frames)
    if not samples:
        return 0.0, length
    return (sum(s * s for s in samples) / len(samples)) ** 0.5, length


def walk_wizard(trainer, checks, names=False, ctrl_tab=False):
    """From the start page to "Start Test" with keys; returns the date the run started on.
    Checks the names on every page with `names`, Ctrl+Tab on the start page with `ctrl_tab`."""
    wait_for(lambda: trainer.shows(pyatspi.ROLE_COMBO_BOX, "Вариант 0"), 30, "the variant list")
    if names:
        checks.names_on(trainer, "start page")
    # The loading window leaves the focus in the surname field; Return moves on field by field.
    node = wait_for(lambda: trainer.focus(), 10, "a focus on the start page")
    if not (node.role == pyatspi.ROLE_TEXT and node.has(pyatspi.STATE_EDITABLE)):
        raise Failed("the start page does not begin in the surname field: focus on " + node.describe())
    for text in (SURNAME, FIRST_NAME):
        trainer.type_into_focus(text)
        trainer.key("Return")
    trainer.type_into_focus(CLASS)
    typed = [trainer.text_of(n) for n in trainer.nodes() if n.role == pyatspi.ROLE_TEXT and n.has(pyatspi.STATE_EDITABLE)]
    if typed[:3] != [SURNAME, FIRST_NAME, CLASS]:
        raise Failed("the identification fields hold %r" % typed)
    if ctrl_tab:
        expect_ctrl_tab_changes_nothing(trainer, checks, "on the start page")
    # The variant, picked from the keyboard.
    trainer.tab_to("Вариант 0", pyatspi.ROLE_COMBO_BOX)
    trainer.key("Home")
    # Each page of the wizard, left with "Далее >>" (the space bar presses the focused button).
    for page in ("start page", "sound page", "music page", "instructions", "task 1 introduction",
                 "task 2 introduction", "task 3 introduction"):
        before = trainer.content()
        trainer.tab_to(NEXT)
        trainer.key("space")
        wait_for(lambda: trainer.content() != before, 10, "the page after the %s" % page)
        print("left the %s" % page, flush=True)
        if names:
            checks.names_on(trainer, "the page after the %s" % page)
    trainer.tab_to("Start Test")
    started = datetime.date.today()
    trainer.key("space")
    wait_for(lambda: trainer.shows(pyatspi.ROLE_LABEL, "Be ready for the test in"), 15, "the count-down")
    return started


def expect_ctrl_tab_changes_nothing(trainer, checks, where):
    before = trainer.content()
    trainer.key("ctrl+Tab")
    time.sleep(0.5)
    after = trainer.content()
    if not checks.expect(before == after, "Ctrl+Tab %s changed what shows; now there: %s"
                         % (where, sorted(set(after) - set(before)))):
        # Back to where it was, so that the rest is still tried.
        trainer.key("ctrl+shift+Tab")
        time.sleep(0.3)


def end_answer(trainer, checks, key, k):
    """Ends answer `k` early: `key` ("Return" on the focused "End Answer", or F8), then "Да" in the
    question from the keyboard. False, with the failure noted, when the answer goes on."""
    if key == "Return":
        trainer.tab_to("End Answer")
    else:
        # A shortcut acts in the active window only; the rig's display has no window manager to
        # make the trainer active, so it is given the input focus as a desktop would.
        subprocess.run(["xdotool", "windowfocus", "--sync", trainer.target()], stderr=subprocess.DEVNULL, check=False)
    trainer.key(key)
    try:
        trainer.wait_dialog(3, "the question after %s on the answer %d page" % (key, k))
    except Failed as error:
        checks.expect(False, str(error))
        return False
    trainer.answer_box("Да")
    return checks.expect(eventually(lambda: not trainer.shows(pyatspi.ROLE_PUSH_BUTTON, "End Answer"), 5),
                         "\"Да\" did not end answer %d" % k)


def finish_shows(trainer):
    return trainer.shows(pyatspi.ROLE_PUSH_BUTTON, "Завершить")


def test_names(scratch):
    checks = Checks()
    trainer = Program(scratch, "OrvikOGE_Eng", title=MAIN_TITLE)
    try:
        started = walk_wizard(trainer, checks, names=True)
        tick = int(os.environ.get("ORVIK_TICK_MS", "1000"))
        seen = set()
        pages = 0
        deadline = time.monotonic() + 60 + tick * 1200 / 1000.0
        while time.monotonic() < deadline:
            content = tuple(trainer.content())
            if content not in seen:
                seen.add(content)
                pages += 1
                labels = [n for n in content if n[0] == "label" and n[1]]
                checks.names_on(trainer, "run page %d (%s)" % (pages, ", ".join(repr(l[1]) for l in labels[:3])))
            if finish_shows(trainer):
                break
            time.sleep(0.15)
        if not finish_shows(trainer):
            raise Failed("the run did not reach the finish page")
        checks.expect(pages >= 7, "only %d pages seen during the run" % pages)
        checks.names_on(trainer, "finish page")
    finally:
        trainer.stop()
    folder = scratch.student_folder(started)
    checks.expect(os.path.isdir(folder), "no record folder " + folder)
    check_teacher(scratch, checks, started, folder)
    return checks


def check_teacher(scratch, checks, started, folder):
    """The teacher's window on the records: names, and deleting asked from the keyboard."""
    teacher = Program(scratch, "orvik-oge-teacher", [os.path.join(scratch.data, "Records")], title=TEACHER_TITLE)
    try:
        wait_for(lambda: any(n.role == pyatspi.ROLE_TABLE for n in teacher.nodes()), 20, "the teacher's table")
        checks.names_on(teacher, "teacher's window")
        # From the keyboard: the run's date in the tree, Delete asks first, "Нет" keeps the records.
        subprocess.run(["xdotool", "windowfocus", "--sync", teacher.window], check=False, timeout=10)
        date = started.strftime("%d_%m_%Y")
        teacher.tab_to("Все записи", pyatspi.ROLE_TABLE_CELL)
        teacher.key("Down")
        wait_for(lambda: getattr(teacher.focus(), "name", None) == date, 3, "the date %s in the tree" % date)
        teacher.key("Delete")
        box = teacher.wait_dialog(5, "the question after Delete")
        question = [n.name for n in tree.walk(box.acc) if n.role == pyatspi.ROLE_LABEL]
        checks.expect(any(("за " + date) in q for q in question), "the question names no date: %r" % question)
        teacher.answer_box("Нет")
        checks.expect(os.path.isdir(folder), "\"Нет\" deleted the records")
    finally:
        teacher.stop()


def test_keyboard(scratch):
    checks = Checks()
    speech = Speech(scratch)
    tick = int(os.environ.get("ORVIK_TICK_MS", "1000"))
    run_timeout = 60 + tick * 1200 / 1000.0
    trainer = Program(scratch, "OrvikOGE_Eng", title=MAIN_TITLE)
    try:
        started = walk_wizard(trainer, checks, ctrl_tab=True)
        # Task 1 preparation: Ctrl+Tab shows no other page.
        wait_for(lambda: not trainer.shows(pyatspi.ROLE_LABEL, "Be ready for the test in"), 15, "task 1 preparation")
        expect_ctrl_tab_changes_nothing(trainer, checks, "during the task 1 preparation")

        # Task 1 answer: the speech goes into the microphone; "End Answer" with Return, "Да" from
        # the keyboard.
        wait_for(lambda: trainer.shows(pyatspi.ROLE_PUSH_BUTTON, "End Answer"), run_timeout, "the task 1 answer")
        speech.start()
        answer_shown = time.monotonic()
        trainer.tab_to("End Answer")
        time.sleep(max(0.0, 1.5 - (time.monotonic() - answer_shown)))
        ended_early = {1: end_answer(trainer, checks, "Return", 1)}
        if ended_early[1]:
            checks.expect(trainer.shows(pyatspi.ROLE_LABEL, "Task 2"), "no header \"Task 2\" after the ended answer")

        # Task 3: the plan takes no typing.
        wait_for(lambda: trainer.shows(pyatspi.ROLE_LABEL, "Remember to say:"), run_timeout, "task 3 preparation")
        editable = [n for n in trainer.nodes() if n.role == pyatspi.ROLE_TEXT and n.has(pyatspi.STATE_EDITABLE)]
        checks.expect(not editable, "task 3: text that can be typed into:\n    %s" % describe_all(editable))
        # Every text the Tab key stops at gets a few letters; none may take them.
        before = sorted(trainer.text_of(n) or "" for n in trainer.nodes() if n.role == pyatspi.ROLE_TEXT)
        typed_into = []
        for _ in range(10):
            node = trainer.focus()
            if node is not None and node.role == pyatspi.ROLE_TEXT and not any(same_node(node, t) for t in typed_into):
                trainer.type("xyz")
                typed_into.append(node)
            trainer.key("Tab")
            time.sleep(0.1)
        after = sorted(trainer.text_of(n) or "" for n in trainer.nodes() if n.role == pyatspi.ROLE_TEXT)
        print("task 3: typed into %d text(s) the focus reached" % len(typed_into), flush=True)
        if trainer.shows(pyatspi.ROLE_LABEL, "Remember to say:"):
            checks.expect(before == after, "task 3: typing changed a text; now:\n    %s"
                          % "\n    ".join(repr(t) for t in sorted(set(after) - set(before))))

        # Task 3 answer: ended with F8, wherever the focus is.
        wait_for(lambda: trainer.shows(pyatspi.ROLE_PUSH_BUTTON, "End Answer"), run_timeout, "the task 3 answer")
        time.sleep(1.5)
        ended_early[3] = end_answer(trainer, checks, "F8", 3)
        wait_for(lambda: finish_shows(trainer), run_timeout, "the finish page")
        speech.stop()
    finally:
        speech.stop()
        trainer.stop()

    folder = scratch.student_folder(started)
    lengths = {}
    for k in (1, 2, 3):
        path = os.path.join(folder, "Answer%d.wav" % k)
        if not checks.expect(os.path.isfile(path), "no answer %s" % path):
            continue
        rms, lengths[k] = wav_rms_and_length(path)
        print("Answer%d.wav: %.1f s, RMS %.0f" % (k, lengths[k], rms), flush=True)
        checks.expect(rms > 300, "Answer%d.wav holds no sound (RMS %.0f)" % (k, rms))
    full = 120 * tick / 1000.0
    for k in (1, 3):
        if k in lengths and ended_early.get(k):
            checks.expect(lengths[k] < 0.8 * full, "answer %d was not ended early: %.1f s of %.1f" % (k, lengths[k], full))
    return checks


def main(argv):
    if len(argv) != 4 or argv[1] not in ("names", "keyboard"):
        print(__doc__, file=sys.stderr)
        return 2
    for tool in ("xdotool", "espeak-ng", "paplay"):
        if shutil.which(tool) is None:
            print("skipped: %s is missing" % tool)
            return SKIP
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS") or not os.environ.get("DISPLAY"):
        print("needs the rig's display and accessibility bus (fixtures xvfb, atspi)", file=sys.stderr)
        return 2
    scratch = Scratch(argv[2], argv[3])
    try:
        checks = (test_names if argv[1] == "names" else test_keyboard)(scratch)
    except Failed as error:
        print("FAIL: %s" % error, flush=True)
        return 1
    finally:
        if os.environ.get("ORVIK_KEEP_SCRATCH"):
            print("scratch kept in " + scratch.dir)
        else:
            scratch.remove()
    if checks.report():
        print("\n%d failure(s):\n%s" % (len(checks.failures), "\n".join("- " + f for f in checks.failures)))
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
