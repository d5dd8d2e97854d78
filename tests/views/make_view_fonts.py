#!/usr/bin/python3
"""Writes renamed copies of a font for the face-resolution tests.

Usage: make_view_fonts.py SOURCE.ttf OUT.ttf FAMILY VENDOR

The copy gets FAMILY as its family (name ID 1), "Regular" as its style, "FAMILY Regular" as its
full name and VENDOR as its OS/2 vendor ID (fontconfig's foundry); typographic names are dropped.
"""
import sys

from fontTools.ttLib import TTFont

src, out, family, vendor = sys.argv[1:5]
font = TTFont(src)
name = font["name"]
for rec in list(name.names):
    if rec.nameID in (16, 17, 21, 22):
        name.names.remove(rec)
sub = "Regular"
for pid, eid, lid in ((3, 1, 0x409), (1, 0, 0)):
    name.setName(family, 1, pid, eid, lid)
    name.setName(sub, 2, pid, eid, lid)
    name.setName(family + " " + sub, 4, pid, eid, lid)
    name.setName(family.replace(" ", "") + "-" + sub, 6, pid, eid, lid)
    name.setName(family + ";" + vendor, 3, pid, eid, lid)
font["OS/2"].achVendID = vendor
font.save(out)
