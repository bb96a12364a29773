# Worked example: a block's strength changed, the section calculated and written back.
import sys

import keltora

path = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/keltora/examples/embankment.SDW"
section = keltora.read(path)

block = section.blocks[0]  # the model's own field names
print(f"before: c = {block.baseCohesion} kN/m2, phi = {block.frictionAngle} deg, "
      f"F = {section.calculate().f:.3f}")

block.baseCohesion = 15.0
block.frictionAngle = 28.0
result = section.calculate()
print(f"after:  c = {block.baseCohesion} kN/m2, phi = {block.frictionAngle} deg, "
      f"F = {result.f:.3f} {result.verdict}")

# Written through the safe save (CP932, CR LF; the old file stays if the save fails).
section.write("embankment_stronger.SDW")
print(keltora.read("embankment_stronger.SDW").blocks[0].baseCohesion)
