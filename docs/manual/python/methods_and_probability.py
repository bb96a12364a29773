# Worked example: every method on the critical circle, then the probability of failure with
# the random soil values of the section's settings file, as a histogram of F.
import sys

import matplotlib.pyplot as plt
import numpy as np

import keltora

path = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/keltora/examples/embankment.SDW"
section = keltora.read(path)

table = section.compare()  # the section's own search first, then every method on its circle
print("circle: centre ({:.3f}, {:.3f}) R = {:.3f}".format(*table["circle"]))
for row in table["methods"]:
    shown = f"{row['f']:.3f}" if row["f"] is not None else row["reason"]
    print(f"  {row['name']}: {shown}")

# The settings beside the section (embankment.kel.json); 2,000 samples are enough for a look.
run = section.probability(samples=2000, mode="surface")
stats = run.statistics
print(f"mean F = {stats['mean']:.3f}, sd = {stats['sd']:.3f}, "
      f"P(F < {run.allowable:.2f}) = {run.pf:.4f}, beta = {stats['beta_lognormal']:.2f}")

f = run.f[~np.isnan(run.f)]
plt.hist(f, bins=40, color="steelblue")
plt.axvline(run.allowable, color="red", label=f"Fa = {run.allowable:.2f}")
plt.xlabel("F")
plt.ylabel("samples")
plt.legend()
plt.savefig("probability.png", dpi=100)
