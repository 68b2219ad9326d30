#!/usr/bin/env python3
"""Writes a plausible demo log (a few days of journeys around Zurich, each mode used) to the
file given, for screenshots and for trying the window by hand."""
import math
import random
import sys
from datetime import datetime, timedelta

random.seed(7)
out = []
start = datetime(2024, 6, 1, 8, 0, 0)
lat0, lon0 = 47.3769, 8.5417
journeys = [  # (mode, minutes, speed km/h, heading degrees)
    (1, 45, 14, 30), (3, 80, 60, 120), (2, 50, 5, 250), (4, 60, 35, 300), (3, 120, 80, 200),
    (1, 30, 16, 80), (2, 40, 4, 10), (4, 70, 40, 160)]
t = start
for j, (mode, minutes, kmh, heading) in enumerate(journeys, start=1):
    lat, lon, alt = lat0 + random.uniform(-0.05, 0.05), lon0 + random.uniform(-0.05, 0.05), 410
    h = math.radians(heading)
    for s in range(0, minutes * 60):
        v = max(0.0, kmh * (1 + 0.35 * math.sin(s / 97.0)) + random.uniform(-3, 3))
        h += random.uniform(-0.02, 0.02)
        d = v / 3.6 / 111320.0
        lat += d * math.cos(h)
        lon += d * math.sin(h) / math.cos(math.radians(lat))
        alt = max(380, alt + random.uniform(-0.5, 0.55))
        out.append(f"{t:%Y/%m/%d %H:%M:%S},{lon:.6f},E,{lat:.6f},N,{alt:.0f},{v:.1f},{mode},{j},,,")
        t += timedelta(seconds=1)
    t += timedelta(hours=random.randint(3, 20))
with open(sys.argv[1], "w", newline="") as f:
    f.write("\r\n".join(out) + "\r\n")
