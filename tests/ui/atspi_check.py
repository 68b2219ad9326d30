#!/usr/bin/python3
# The window driven through the desktop's accessibility bus (AT-SPI), as a screen reader drives it.
# Not a CTest test: it needs an AT-SPI session and a probe library for the bus (see
# docs/accessibility.md for how to run it). Prints one line per check and ends with
# "N passed, N failed"; exit status 1 when any check failed.
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.environ.get("ATSPI_TOOLS", "tools/atspi"))
import probe  # noqa: E402

results = []


def check(what, ok, detail=""):
    results.append(ok)
    print(("ok   " if ok else "FAIL ") + what + (f" ({detail})" if detail and not ok else ""))


def main():
    log = sys.argv[1]
    app = probe.launch([os.environ["APP"], log], title=r"Geolark GPS Application Software.*")
    win = app.window(r"Geolark GPS Application Software.*")
    box = app.wait_window(role="alert")
    probe.answer_message_box(box, "OK")

    # The title, as the window system shows it: nothing appended.
    tree_text = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True,
                               text=True).stdout
    titles = re.findall(r'"(Geolark GPS Application Software[^"]*)"', tree_text)
    check("title is the caption alone",
          bool(titles) and all(t == "Geolark GPS Application Software 2.1.1.26" for t in titles),
          "; ".join(titles))

    # Controls named by their meaning; combo boxes keep their value apart.
    for role, name in [("combo box", "Speed Over"), ("combo box", "Speed Lower"),
                       ("combo box", "Time Zone"), ("combo box", "Record Interval"),
                       ("combo box", "Setting Com Port"), ("tree", "Journeys"),
                       ("table", "GPS data"), ("push button", "Open file"),
                       ("list", "Photos")]:
        try:
            win.find(role, name, timeout=3)
            check(f"{role} '{name}' found", True)
        except probe.ProbeError as e:
            check(f"{role} '{name}' found", False, str(e).splitlines()[0])

    # No control without a name among the showing ones, no unnamed picture.
    controls = {"push button", "toggle button", "check box", "combo box", "text", "table", "tree",
                "list", "spin button", "date editor", "label", "image"}
    unnamed = []

    def walk(node, depth=0):
        if depth > 12:
            return
        try:
            states = node.states
            role = node.role
        except Exception:
            return
        if "showing" in states and role in controls and not node.name.strip():
            if role not in ("label",) or "focusable" in states:
                unnamed.append(f"{role}#{node.path}")
            elif role == "label" and not node.name:
                unnamed.append(f"empty label#{node.path}")
        if role in ("table", "tree", "list"):
            return
        for child in node.children:
            walk(child, depth + 1)

    walk(win)
    check("every showing control has a name", not unnamed, ", ".join(unnamed[:10]))

    # A screen reader's actions do what a click does.
    grid = win.find("table", "GPS data")
    tree = win.find("tree", "Journeys")
    rows_before = grid.row_count
    items = tree.items()
    tree.expand(items[1]["text"])
    items = tree.items()
    target = [i for i in items if i["level"] == 2][-1]
    tree.select(target["text"], how="table")
    ok = probe.wait_until(lambda: grid.row_count != rows_before, 5)
    check("selecting a journey through AT-SPI shows its records", bool(ok),
          f"{rows_before} rows stay")

    ports = win.find("combo box", "Setting Com Port")
    win.find("check box", "Enable Manual download").do("toggle")
    ok = probe.wait_until(lambda: "enabled" in ports.states, 5)
    check("toggling 'Enable Manual download' enables the port list", bool(ok))

    funnel = win.find(None, "Filtering")
    print("     the funnel is a", funnel.role)
    funnel.do("click")
    ok = probe.wait_until(lambda: "checked" in funnel.states or "pressed" in funnel.states, 5)
    check("the funnel tells it is on", bool(ok), str(funnel.states))

    # Tab leaves the grid; Shift+Tab comes back.
    def focused():
        for node in win.walk():
            try:
                if "focused" in node.states:
                    return node
            except Exception:
                continue
        return None

    grid.cell(0, 1).mouse_click()
    time.sleep(0.3)
    before = focused()
    probe.key("Tab")
    time.sleep(0.3)
    after = focused()
    check("Tab leaves the grid", before is not None and after is not None and
          after.role not in ("table", "table cell"), f"{before} -> {after}")

    # The map page inside the window's web view: its region with the text alternative, its
    # markers and its controls, as the web engine publishes them on the bus.
    win.find("push button", "Google Map").do("click")
    try:
        region = win.find(None, "Map of the journey", timeout=30)
        check("the map page is on the bus as 'Map of the journey'", True)
        check("the map has a text alternative (journey, start, end, photos)",
              all(k in region.description for k in ("Journey from", "Start of the journey",
                                                     "End of the journey", "photo")),
              region.description)
        for role, name in [("push button", r"Start of the journey, .+"),
                           ("push button", r"End of the journey, .+"),
                           ("push button", "Zoom in"), ("push button", "Zoom out"),
                           ("push button", "Whole journey")]:
            try:
                node = region.find(role, name, timeout=5)
                check(f"map {role} '{node.name}' found", True)
            except probe.ProbeError as e:
                check(f"map {role} '{name}' found", False, str(e).splitlines()[0])
        whole = region.find("push button", "Whole journey")
        check("'Whole journey' offers an action", bool(whole.actions), str(whole.actions))
    except probe.ProbeError as e:
        check("the map page is on the bus as 'Map of the journey'", False,
              str(e).splitlines()[0])

    # No invisible top-level frame.
    hidden = [f"{w.role} '{w.name}'" for w in app.windows(visible_only=False)
              if "visible" not in w.states and w.role == "frame"]
    check("no invisible top-level frame", not hidden, ", ".join(hidden))

    if os.environ.get("SHOT"):
        probe.screenshot(os.environ["SHOT"])
    app.close()


try:
    main()
finally:
    print(f"{results.count(True)} passed, {results.count(False)} failed")
sys.exit(0 if results and all(results) else 1)
