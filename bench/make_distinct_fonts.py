#!/usr/bin/python3
# Writes COUNT distinct small TrueType fonts (own family, full and PostScript names) made from a
# Latin-1 subset of BASE, for the output benchmarks:
#   make_distinct_fonts.py BASE OUTDIR COUNT
import io
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

base, out, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
opts = subset.Options()
opts.name_IDs = ["*"]
opts.name_languages = ["*"]
font = TTFont(base)
sub = subset.Subsetter(opts)
sub.populate(unicodes=range(0x20, 0x100))
sub.subset(font)
buf = io.BytesIO()
font.save(buf)
data = buf.getvalue()
for i in range(count):
    f = TTFont(io.BytesIO(data))
    family = "Glyphmoor Bench %04d" % i
    for rec in f["name"].names:
        if rec.nameID in (1, 16):
            rec.string = family
        elif rec.nameID == 4:
            rec.string = family + " Regular"
        elif rec.nameID == 6:
            rec.string = "GlyphmoorBench%04d-Regular" % i
        elif rec.nameID == 3:
            rec.string = "bench-%d" % i
    f.save("%s/Bench%04d.ttf" % (out, i))
