#!/usr/bin/python3
"""Takes the README's window screenshots under Xvfb, driving the window through its accessibility
bus. Run inside an AT-SPI session (see docs/accessibility.md):

  APP=build/src/ui/geolark ATSPI_SCREEN=1600x1000x24 ATSPI_TOOLS=<probe folder> \\
    <session.sh> /usr/bin/python3 scripts/screenshots.py OUTDIR

Writes OUTDIR/window-german.png (the German window at its designed size), window-resized.png
(the window at 1560 x 960 with a wider tree) and chart-speed-days.png (the speed chart of a log
over several days)."""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.environ.get("ATSPI_TOOLS", "tools/atspi"))
import probe  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
TITLE = r"Geolark GPS Application Software.*"


def crop(shot, out, width, height):
    subprocess.run(["convert", shot, "-crop", f"{width}x{height}+0+0", "+repage", out], check=True)


def run(log, settings, env, shot, size, steps=None):
    config = os.path.join(os.environ["XDG_CONFIG_HOME"], "Geolark")
    os.makedirs(config, exist_ok=True)
    ini = os.path.join(config, "Geolark GPS Application Software.ini")
    with open(ini, "w") as f:
        f.write("[General]\n" + "".join(f"{k}={v}\n" for k, v in settings.items()))
    old = dict(os.environ)
    os.environ.update(env)
    try:
        app = probe.launch([os.environ["APP"], log], title=TITLE)
    finally:
        os.environ.clear()
        os.environ.update(old)
    win = app.window(TITLE)
    probe.answer_message_box(app.wait_window(role="alert"), "OK")
    if steps:
        steps(app, win)
    time.sleep(1.5)
    full = shot + ".full.png"
    probe.screenshot(full)
    crop(full, shot, *size)
    os.remove(full)
    app.close()


def main():
    out = os.path.abspath(sys.argv[1])
    os.makedirs(out, exist_ok=True)
    work = tempfile.mkdtemp()
    log = os.path.join(work, "demo.nav")
    subprocess.run([sys.executable, os.path.join(HERE, "demo-log.py"), log], check=True)
    german = {"LANG": "de_DE.UTF-8", "LC_ALL": "de_DE.UTF-8", "LANGUAGE": "de"}

    # The German window at its designed size.
    run(log, {}, german, os.path.join(out, "window-german.png"), (1012, 716))

    # The window made larger, the tree widened by its splitter.
    run(log, {"WindowSize": '"1560,960"', "SplitterSizes": '"330,829"',
             "PhotoSplitterSizes": '"1163,393"'}, {},
        os.path.join(out, "window-resized.png"), (1560, 960))

    # The speed chart of the whole log (several days): the map page pass fills the charts.
    def chart(app, win):
        tree = win.find("tree", "Journeys")
        tree.select("All")
        win.find("push button", "Google Map").do("click")
        time.sleep(8)
        if os.environ.get("MAP_SHOT"):
            probe.screenshot(os.environ["MAP_SHOT"])
        win.find("push button", "Speed").do("click")

    run(log, {}, {}, os.path.join(out, "chart-speed-days.png"), (1012, 716), chart)


main()
