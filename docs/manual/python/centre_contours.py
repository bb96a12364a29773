# Worked example: contours of the lowest factor of safety at each circle centre of the first grid.
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np

import keltora

path = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/keltora/examples/embankment.SDW"
result = keltora.read(path).calculate()

grid = result.centre_minima[0]  # x, y: the centres; f, r: the lowest F there and its radius
f = np.ma.masked_invalid(grid["f"])  # centres without a stored mass are NaN
fig, ax = plt.subplots(figsize=(6, 5))
contours = ax.contourf(grid["x"], grid["y"], f, levels=12, cmap="viridis")
fig.colorbar(contours, label="lowest F at the centre")
cx, cy, r = result.circle
ax.plot(cx, cy, "r*", markersize=12, label=f"critical circle, F = {result.f:.3f}")
ax.set_xlabel("centre x (m)")
ax.set_ylabel("centre y (m)")
ax.set_aspect("equal")
ax.legend()
fig.savefig("contours.png", dpi=100)
print(f"{f.count()} centres, lowest F {f.min():.3f} at ({cx:.2f}, {cy:.2f}), R = {r:.2f}")
