# Worked example: the factor of safety of a section against the seismic coefficient, as a plot.
import sys

import matplotlib

matplotlib.use("Agg")  # files only, no window
import matplotlib.pyplot as plt

import keltora

path = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/keltora/examples/embankment.SDW"
section = keltora.read(path)

coefficients = [0.00, 0.05, 0.10, 0.15, 0.20, 0.25]
factors = []
for kh in coefficients:
    section.conditions.seismicCoefficient = kh
    result = section.calculate()
    factors.append(result.f)
    print(f"kh = {kh:.2f}  F = {result.f:.3f}  {result.verdict}")

fig, ax = plt.subplots(figsize=(6, 4))
ax.plot(coefficients, factors, marker="o", label="F")
ax.axhline(section.conditions.allowableSafetyFactor, color="red", linestyle="--",
           label="allowable F")
ax.set_xlabel("seismic coefficient kh")
ax.set_ylabel("factor of safety F")
ax.grid(True)
ax.legend()
fig.savefig("seismic.png", dpi=100)
