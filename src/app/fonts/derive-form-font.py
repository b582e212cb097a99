#!/usr/bin/python3
"""Derives the form's font, "Kandil Tahoma", from the Tahoma-metric font of the Wine fonts package.

The form is laid out for Tahoma at 11 pixels. The Wine font keeps Tahoma's metrics, but its
"İ" (Idotaccent) is a bare stem without the serifs of "I" that still takes the advance of "I",
so every "İ" is followed by a gap ("İ letişim"). The derived font draws "İ" as the "I" with the
dot accent centred over it, in the outlines and in the embedded bitmaps that are drawn at small
sizes, and kerns it as "I". The family is renamed so that it never stands in for a real Tahoma.

The Wine font also asks for its typographic line metrics (USE_TYPO_METRICS), whose ascender
ends below the marks of "İ", "Ü" and "Ğ", and its bitmap sizes give line metrics as short.
Widgets place and clip a line by the font's ascent, so the marks were cut. The derived font
has Windows' line metrics for Tahoma everywhere: the Windows ascent and descent for the
outlines, and at each bitmap size the extent that Windows reads from the VDMX table, never
less than the size's tallest and deepest bitmap.

    derive-form-font.py SOURCE.ttf TARGET.ttf
"""

import sys

from fontTools.ttLib import TTFont
from fontTools.ttLib.tables import _g_l_y_f
from fontTools.ttLib.tables.otTables import PairValueRecord

FAMILY = "Kandil Tahoma"
POSTSCRIPT_FAMILY = "KandilTahoma"
NOTICE = (
    " Modified for Kandil: the capital I with dot above is drawn as the I with the dot accent"
    " centred over it, the line metrics hold every accented letter, and the family is renamed."
)
# The glyph's flag that gives a composite the metrics of this component (advance, side bearing).
USE_MY_METRICS = 0x0200
# OS/2 fsSelection: the typographic line metrics are the font's line metrics.
USE_TYPO_METRICS = 1 << 7


def rebuild_outline(font):
    """Idotaccent := the "I" with the dot accent centred over its ink, at the old dot's height."""
    glyf = font["glyf"]
    old = glyf["Idotaccent"]
    coordinates, ends, _ = old.getCoordinates(glyf)
    first_contour = coordinates[: ends[0] + 1]
    second_contour = coordinates[ends[0] + 1 :]
    # The dot is the contour that lies higher up.
    old_dot = max(first_contour, second_contour, key=lambda points: min(y for _, y in points))
    dot_bottom = min(y for _, y in old_dot)

    stem = glyf["I"]
    stem.recalcBounds(glyf)
    accent = glyf["dotaccent"]
    accent.recalcBounds(glyf)
    dx = round((stem.xMin + stem.xMax) / 2 - (accent.xMin + accent.xMax) / 2)
    dy = dot_bottom - accent.yMin

    def component(name, x, y, flags):
        part = _g_l_y_f.GlyphComponent()
        part.glyphName = name
        part.x, part.y = x, y
        part.flags = flags
        return part

    glyph = _g_l_y_f.Glyph()
    glyph.numberOfContours = -1
    glyph.components = [component("I", 0, 0, USE_MY_METRICS), component("dotaccent", dx, dy, 0)]
    glyf["Idotaccent"] = glyph
    glyph.recalcBounds(glyf)
    font["hmtx"]["Idotaccent"] = font["hmtx"]["I"]


def bitmap_rows(bitmap):
    metrics = bitmap.metrics
    bits = "".join(format(byte, "08b") for byte in bitmap.imageData)
    return [bits[row * metrics.width : (row + 1) * metrics.width] for row in range(metrics.height)]


def set_bitmap_rows(bitmap, rows):
    bits = "".join(rows)
    bits += "0" * (-len(bits) % 8)
    bitmap.imageData = bytes(int(bits[at : at + 8], 2) for at in range(0, len(bits), 8))


def rebuild_bitmaps(font):
    """In every strike that has Idotaccent: the "I" bitmap with a dot of the stem's width above it."""
    if "EBDT" not in font:
        return
    for strike in font["EBDT"].strikeData:
        if "Idotaccent" not in strike or "I" not in strike:
            continue
        stem, old = strike["I"], strike["Idotaccent"]
        for bitmap in (stem, old):
            if not hasattr(bitmap, "metrics"):
                bitmap.decompile()
        if type(stem) is not type(old):
            raise SystemExit("the strike's I and Idotaccent are stored in different formats")
        stem_rows = bitmap_rows(stem)
        # The old glyph's height above the I holds the dot and the gap under it.
        rise = max(old.metrics.height - stem.metrics.height, 2)
        dot_row = stem_rows[len(stem_rows) // 2]
        rows = [dot_row] + ["0" * stem.metrics.width] * (rise - 1) + stem_rows
        old.metrics.width = stem.metrics.width
        old.metrics.height = len(rows)
        old.metrics.BearingX = stem.metrics.BearingX
        old.metrics.BearingY = stem.metrics.BearingY + rise
        old.metrics.Advance = stem.metrics.Advance
        set_bitmap_rows(old, rows)


def windows_line_metrics(font):
    """Every engine reads one line box, Windows' one: the typographic metrics become the Windows ones."""
    os2 = font["OS/2"]
    os2.fsSelection &= ~USE_TYPO_METRICS
    os2.sTypoAscender = os2.usWinAscent
    os2.sTypoDescender = -os2.usWinDescent
    os2.sTypoLineGap = 0
    hhea = font["hhea"]
    hhea.ascent, hhea.descent, hhea.lineGap = os2.usWinAscent, -os2.usWinDescent, 0


def vdmx_extent(font, ppem):
    """(yMax, yMin) that Windows reads for this size at the 1:1 aspect ratio, or None."""
    if "VDMX" not in font:
        return None
    vdmx = font["VDMX"]
    for ratio, group in zip(vdmx.ratRanges, vdmx.groups):
        if ratio["xRatio"] in (0, 1) and ratio["yStartRatio"] <= 1 <= ratio["yEndRatio"] and ppem in group:
            return group[ppem]
    return None


def bitmap_line_metrics(font):
    """Each bitmap size's line metrics hold its tallest and deepest bitmap and Windows' extent."""
    if "EBLC" not in font:
        return
    for size, strike in zip(font["EBLC"].strikes, font["EBDT"].strikeData):
        table = size.bitmapSizeTable
        tops, bottoms = [table.hori.ascender], [table.hori.descender]
        for bitmap in strike.values():
            if not hasattr(bitmap, "metrics"):
                bitmap.decompile()
            metrics = bitmap.metrics
            top = getattr(metrics, "BearingY", None)
            top = metrics.horiBearingY if top is None else top
            tops.append(top)
            bottoms.append(top - metrics.height)
        extent = vdmx_extent(font, table.ppemY)
        if extent:
            tops.append(extent[0])
            bottoms.append(extent[1])
        table.hori.ascender, table.hori.descender = max(tops), min(bottoms)


def glyph_id(font, name):
    return font.getGlyphID(name)


def kern_as_i(font):
    """Idotaccent takes the kerning pairs of "I", as first and as second glyph."""
    if "GPOS" not in font:
        return
    for lookup in font["GPOS"].table.LookupList.Lookup:
        if lookup.LookupType != 2:
            continue
        for table in lookup.SubTable:
            if table.Format != 1:
                continue
            glyphs = table.Coverage.glyphs
            for pair_set in table.PairSet:
                records = pair_set.PairValueRecord
                for record in list(records):
                    if record.SecondGlyph == "I" and not any(r.SecondGlyph == "Idotaccent" for r in records):
                        copy = PairValueRecord()
                        copy.SecondGlyph = "Idotaccent"
                        copy.Value1 = record.Value1
                        if hasattr(record, "Value2"):
                            copy.Value2 = record.Value2
                        records.append(copy)
                records.sort(key=lambda r: glyph_id(font, r.SecondGlyph))
                pair_set.PairValueCount = len(records)
            if "I" not in glyphs or "Idotaccent" in glyphs:
                continue
            pairs = dict(zip(glyphs, table.PairSet))
            pairs["Idotaccent"] = pairs["I"]
            ordered = sorted(pairs, key=lambda name: glyph_id(font, name))
            table.Coverage.glyphs = ordered
            table.PairSet = [pairs[name] for name in ordered]
            table.PairSetCount = len(ordered)


def rename(font):
    names = font["name"]
    subfamily = names.getDebugName(2) or "Regular"
    bold = subfamily.lower() == "bold"
    full = FAMILY + (" Bold" if bold else "")
    postscript = POSTSCRIPT_FAMILY + ("-Bold" if bold else "")
    # Localised and typographic names would still say "Tahoma": the family's names are set anew.
    names.names = [record for record in names.names if record.nameID not in (1, 2, 3, 4, 6, 16, 17)]
    copyright_text = names.getDebugName(0) or ""
    for platform in ((3, 1, 0x409), (1, 0, 0)):
        names.setName(copyright_text + NOTICE, 0, *platform)
        names.setName(FAMILY, 1, *platform)
        names.setName("Bold" if bold else "Regular", 2, *platform)
        names.setName(full, 3, *platform)
        names.setName(full, 4, *platform)
        names.setName(postscript, 6, *platform)
    # The FontForge BDF properties name the old family again.
    if "BDF " in font:
        del font["BDF "]


def main(source, target):
    # No time stamp from the build: the same source gives the same file.
    font = TTFont(source, recalcTimestamp=False)
    rebuild_outline(font)
    rebuild_bitmaps(font)
    kern_as_i(font)
    windows_line_metrics(font)
    bitmap_line_metrics(font)
    rename(font)
    font.save(target)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    main(sys.argv[1], sys.argv[2])
