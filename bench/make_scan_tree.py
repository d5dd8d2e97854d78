#!/usr/bin/python3
"""Builds a tree of COUNT distinct font files for the benchmarks.

Usage: make_scan_tree.py OUTDIR COUNT [PER_FOLDER]

Every file is one of the sfnt fonts of Debian's font packages (tools/setup.sh installs them)
with its names made its own: family, full name, unique identifier and PostScript name get the
file's number (" V00042", "V00042"), so every file has other bytes and another face, and Qt,
FreeType and the page cache cannot share anything between two files, unlike hard links of the
same few hundred fonts. Uses fontTools (Debian's python3-fonttools); only the name table is
rebuilt, the other tables are copied as they are. PER_FOLDER files go into each folder
(default 100). Writes OUTDIR/.complete-COUNT-PER_FOLDER at the end; the same output every run.
"""
import multiprocessing
import os
import sys

from fontTools.ttLib import TTFont

SOURCE_ROOTS = ["/usr/share/fonts/truetype", "/usr/share/fonts/opentype"]
NAME_IDS = (1, 3, 4, 6, 16)


def sources():
    found = []
    for root in SOURCE_ROOTS:
        for folder, _dirs, files in os.walk(root):
            for f in files:
                if f.lower().endswith((".ttf", ".otf")):
                    found.append(os.path.join(folder, f))
    found.sort()
    return found


def target(outdir, i, per_folder, src):
    return os.path.join(outdir, "d%04d" % (i // per_folder), "f%05d-%s" % (i, os.path.basename(src)))


def make_one(args):
    outdir, i, per_folder, src = args
    out = target(outdir, i, per_folder, src)
    if os.path.exists(out):
        return True
    try:
        font = TTFont(src, lazy=True)
        names = font["name"]
        for rec in names.names:
            if rec.nameID not in NAME_IDS:
                continue
            try:
                text = rec.toUnicode()
            except UnicodeDecodeError:
                continue
            suffix = ("V%05d" if rec.nameID == 6 else " V%05d") % i
            rec.string = text + suffix
        tmp = out + ".tmp"
        font.save(tmp, reorderTables=False)
        font.close()
        os.replace(tmp, out)
        return True
    except Exception as exc:  # a source fontTools cannot rewrite: left out
        sys.stderr.write("%s: %s\n" % (src, exc))
        return False


def main():
    if len(sys.argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    outdir, count = sys.argv[1], int(sys.argv[2])
    per_folder = int(sys.argv[3]) if len(sys.argv) > 3 else 100
    src = sources()
    if not src:
        sys.stderr.write("no sfnt fonts under %s\n" % ", ".join(SOURCE_ROOTS))
        return 1
    for d in range((count + per_folder - 1) // per_folder):
        os.makedirs(os.path.join(outdir, "d%04d" % d), exist_ok=True)
    jobs = [(outdir, i, per_folder, src[i % len(src)]) for i in range(count)]
    with multiprocessing.Pool() as pool:
        ok = sum(pool.imap_unordered(make_one, jobs, chunksize=16))
    with open(os.path.join(outdir, ".complete-%d-%d" % (count, per_folder)), "w") as stamp:
        stamp.write("%d files from %d sources\n" % (ok, len(src)))
    print("tree: %d distinct files in %s (%d source fonts)" % (ok, outdir, len(src)))
    return 0 if ok == count else 1


if __name__ == "__main__":
    sys.exit(main())
