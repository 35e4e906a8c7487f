#!/usr/bin/env python3
"""Writes the seeds of the fuzz targets that come from outside the program:
compiled resources, sounds, fonts, bitmaps and typed text. Deterministic:
the same build and system files give the same bytes.

    tests/fuzz/seeds/make_seeds.py BUILD_DIR

BUILD_DIR is a normal build (its compiled resource sections are read).
Seeds the program writes itself come from write_seeds.cpp."""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
CORPUS = os.path.join(HERE, "..", "corpus")


def put(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# --- compiled resource sections (three-level directory, little-endian) ---

def key(section, field):
    if field & 0x80000000:
        at = field & 0x7FFFFFFF
        n = struct.unpack_from("<H", section, at)[0]
        return "".join(chr(c) for c in struct.unpack_from("<%dH" % n, section, at + 2))
    return field


def entries(path):
    section = open(path, "rb").read()
    out = []

    def directory(at, level, path_keys):
        named, ids = struct.unpack_from("<HH", section, at + 12)
        for i in range(named + ids):
            k, target = struct.unpack_from("<II", section, at + 16 + 8 * i)
            keys = path_keys + [key(section, k)]
            if level < 2:
                directory(target & 0x7FFFFFFF, level + 1, keys)
            else:
                offset, size = struct.unpack_from("<II", section, target)
                out.append((keys[0], keys[1], keys[2], section[offset:offset + size]))

    directory(0, 0, [])
    return out


def find(items, rtype, rid):
    for t, n, _lang, data in items:
        if t == rtype and n == rid:
            return data
    return None


def resource_seeds(build):
    program = entries(os.path.join(build, "resources/vennar_program_resources_rsrc/vennar_program_resources.rsrc"))
    lexopak_path = os.path.join(build, "resources/lexopak_rsrc/lexopak.rsrc")
    lexopak = entries(lexopak_path)
    interface = entries(os.path.join(build, "tests/platform_menu_module_rsrc/platform_menu_module.rsrc"))

    # String tables: blocks of 16 counted UTF-16 strings, and STRZ lists.
    blocks = [(n, d) for t, n, _l, d in program + lexopak if t == 6]
    for i, (n, d) in enumerate(blocks[:6]):
        put("string_tables", "block_%d_%d" % (i, n), b"\x00" + d)
    for n in (502, 503, 4):
        d = find(program, "STRZ", n)
        if d:
            put("string_tables", "strz_%d" % n, b"\x01" + d)

    # File-type lists: the STRZ lists of the file dialogs.
    for n in (610, 615, 620, 625, 640):
        d = find(program, "STRZ", n) or find(lexopak, "STRZ", n)
        if d:
            put("file_type_lists", "list_%d" % n, d)

    # Cursors: an image of a cursor group; icons: an image and its group.
    for n in (1001, 1002):
        group = find(program, 12, n)
        image_id = struct.unpack_from("<H", group, 6 + 12)[0]
        put("cursor_icon_resources", "cursor_%d" % n, b"\x00" + find(program, 1, image_id))
    for t, n, _l, group in interface:
        if t != 14:
            continue
        image_id = struct.unpack_from("<H", group, 6 + 12)[0]
        image = find(interface, 3, image_id)
        put("cursor_icon_resources", "icon_%d" % n, b"\x01" + image)
        put("cursor_icon_resources", "icon_group_%d" % n, b"\x02" + bytes([len(group)]) + group + image)

    # Language modules: the section of the language module, as it is linked.
    put("language_module", "lexopak.rsrc", open(lexopak_path, "rb").read())


# --- sounds ---

def wave_bytes(channels, width, rate, frames):
    with tempfile.NamedTemporaryFile(suffix=".wav") as f:
        w = wave.open(f.name, "wb")
        w.setnchannels(channels)
        w.setsampwidth(width)
        w.setframerate(rate)
        w.writeframes(frames)
        w.close()
        return open(f.name, "rb").read()


def sound_seeds():
    shutil.copy(os.path.join(SOURCE, "resources/sounds/shred.wav"), os.path.join(CORPUS, "wave_sound", "shred.wav"))
    ramp8 = bytes((i * 7) & 0xFF for i in range(400))
    put("wave_sound", "mono_8bit.wav", wave_bytes(1, 1, 8000, ramp8))
    ramp16 = b"".join(struct.pack("<hh", (i * 331) % 30000 - 15000, -(i * 97) % 20000) for i in range(300))
    put("wave_sound", "stereo_16bit.wav", wave_bytes(2, 2, 22050, ramp16))


# --- fonts ---

def be16(b, at):
    return struct.unpack_from(">H", b, at)[0]


def be32(b, at):
    return struct.unpack_from(">I", b, at)[0]


def truetype_subset(path, glyphs):
    """The first glyphs of a TrueType font, with the tables a printer needs
    and a cmap of the characters that map to them."""
    font = open(path, "rb").read()
    tables = {}
    for i in range(be16(font, 4)):
        tag, _sum, offset, length = struct.unpack_from(">4sIII", font, 12 + 16 * i)
        tables[tag.decode("latin-1")] = font[offset:offset + length]
    head = bytearray(tables["head"])
    long_loca = be16(head, 50) != 0
    loca = tables["loca"]
    offsets = [be32(loca, 4 * g) if long_loca else 2 * be16(loca, 2 * g) for g in range(glyphs + 1)]
    glyf = tables["glyf"][:offsets[glyphs]]
    struct.pack_into(">H", head, 50, 1)
    new_loca = b"".join(struct.pack(">I", o) for o in offsets)
    maxp = bytearray(tables["maxp"])
    struct.pack_into(">H", maxp, 4, glyphs)
    hhea = bytearray(tables["hhea"])
    metrics = min(be16(hhea, 34), glyphs)
    struct.pack_into(">H", hhea, 34, metrics)
    hmtx = tables["hmtx"][:4 * metrics]
    # A format 4 cmap of the characters 0x20 to 0x7E whose glyphs are kept.
    cmap_old = tables["cmap"]
    mapping = {}
    for i in range(be16(cmap_old, 2)):
        platform, encoding, offset = struct.unpack_from(">HHI", cmap_old, 4 + 8 * i)
        if platform == 3 and encoding == 1 and be16(cmap_old, offset) == 4:
            sub = cmap_old[offset:]
            segs = be16(sub, 6) // 2
            ends = [be16(sub, 14 + 2 * s) for s in range(segs)]
            starts = [be16(sub, 16 + 2 * segs + 2 * s) for s in range(segs)]
            deltas = [be16(sub, 16 + 4 * segs + 2 * s) for s in range(segs)]
            ranges = [be16(sub, 16 + 6 * segs + 2 * s) for s in range(segs)]
            for c in range(0x20, 0x7F):
                for s in range(segs):
                    if starts[s] <= c <= ends[s]:
                        if ranges[s] == 0:
                            g = (c + deltas[s]) & 0xFFFF
                        else:
                            at = 16 + 6 * segs + 2 * s + ranges[s] + 2 * (c - starts[s])
                            g = be16(sub, at)
                            g = (g + deltas[s]) & 0xFFFF if g else 0
                        if 0 < g < glyphs:
                            mapping[c] = g
                        break
    chars = sorted(mapping)
    segs = len(chars) + 1
    sub = struct.pack(">HHHHHHH", 4, 0, 0, 2 * segs, 0, 0, 0)
    sub += b"".join(struct.pack(">H", c) for c in chars) + b"\xff\xff" + b"\0\0"
    sub += b"".join(struct.pack(">H", c) for c in chars) + b"\xff\xff"
    sub += b"".join(struct.pack(">H", (mapping[c] - c) & 0xFFFF) for c in chars) + b"\x00\x01"
    sub += b"\0\0" * segs
    sub = sub[:2] + struct.pack(">H", len(sub)) + sub[4:]
    cmap = struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub
    post = struct.pack(">IIhhIIIII", 0x00030000, 0, 0, 0, 0, 0, 0, 0, 0)
    kept = {"cmap": cmap, "glyf": glyf, "head": bytes(head), "hhea": bytes(hhea), "hmtx": hmtx, "loca": new_loca,
            "maxp": bytes(maxp), "post": post}
    for tag in ("cvt ", "fpgm", "prep", "name", "OS/2"):
        if tag in tables:
            kept[tag] = tables[tag]
    tags = sorted(kept)
    out = struct.pack(">IHHHH", 0x00010000, len(tags), 128, 3, len(tags) * 16 - 128)
    offset = 12 + 16 * len(tags)
    body = b""
    for tag in tags:
        data = kept[tag]
        out += struct.pack(">4sIII", tag.encode("latin-1"), 0, offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    return out + body


def font_seeds():
    fonts = "/usr/share/fonts"
    for source, name in (("X11/Type1/StandardSymbolsPS.pfb", "symbols.pfb"),
                         ("opentype/urw-base35/D050000L.otf", "dingbats.otf")):
        shutil.copy(os.path.join(fonts, source), os.path.join(CORPUS, "font_download", name))
    put("font_download", "sans_subset.ttf", truetype_subset(os.path.join(fonts, "truetype/dejavu/DejaVuSans.ttf"), 120))


# --- bitmaps ---

def bitmap(args):
    with tempfile.TemporaryDirectory() as d:
        out = os.path.join(d, "out.bmp")
        subprocess.run(["convert", "-size", "21x13", "xc:white", "-fill", "red", "-draw", "rectangle 2,2 9,8",
                        "-fill", "blue", "-draw", "circle 15,6 18,9"] + args + ["BMP3:" + out], check=True)
        return open(out, "rb").read()[14:]  # without the file header


def bitmap_seeds():
    # The selector byte in front picks the destination's depth, size and direction.
    kinds = [
        ("mono", ["-monochrome"], 0x00),
        ("four_bit", ["-colors", "16", "-type", "Palette"], 0x25),
        ("eight_bit", ["-colors", "200", "-type", "Palette"], 0x4A),
        ("rle8", ["-colors", "200", "-type", "Palette", "-compress", "RLE"], 0x8F),
        ("true_colour", ["-type", "TrueColor"], 0x33),
    ]
    for name, args, selector in kinds:
        put("dib_conversion", name, bytes([selector]) + bitmap(args))


# --- typed text ---

def text_seeds():
    # Unit byte, mode byte, then what a user types into the field.
    typed = [
        (0, 0, "1.5\""), (2, 0, "2p6"), (3, 1, "3 * 12pt"), (0, 0, "1.5 + 2p6"), (1, 0, "12.7 mm"),
        (6, 0, "3c4"), (10, 2, "50%"), (14, 0, "-45\xb0"), (16, 0, "-2147483648"), (0x21, 4, "+0.25in - 1p"),
        (7, 0, "2,54cm"), (9, 0, "12q"), (8, 0, "7ag"), (0, 0, "12/25/2026"), (0, 0, "25.12.2026"),
        (0, 0, "10:45:07 PM"), (0, 0, "2026-02-29"), (0, 0, "December 31, 1999"), (12, 5, "=3/4\" "),
    ]
    for i, (unit, mode, text) in enumerate(typed):
        put("typed_values", "typed_%02d" % i, bytes([unit, mode]) + text.encode("cp1252"))
    # The import stream: a text as a filter reads it, in paragraphs.
    readme = open(os.path.join(SOURCE, "tools/rc/README.md"), "rb").read()[:3000].replace(b"\n", b"\r")
    put("import_stream", "paragraphs", bytes([0, 8, 16, 128]) + readme)
    put("import_stream", "one_long_record", bytes([1, 1, 2, 255]) + readme.replace(b"\r", b" ")[:1500])


# --- names from outside ---

def name_seeds():
    def utf16(text):
        return text.encode("utf-16-le") + b"\0\0"

    # A second start's message as the sender writes it: magic "NVHO", its
    # process id and the text's length in bytes, then the UTF-16 text.
    def hand_over(text):
        body = utf16(text)
        return struct.pack("<III", 0x4F48564E, 4242, len(body)) + body

    d = "/tmp/vennar-fuzz-names/"  # the folder the target makes
    put("command_line", "hand_over_socket", b"\x00" + hand_over("vennar %sdoc1.qxd %snotes.txt" % (d, d)))
    put("command_line", "hand_over_print", b"\x00" + hand_over('"/usr/bin/vennar" /P "%sdoc with space.qxd"' % d))
    put("command_line", "shared_text", b"\x01" + utf16('vennar "%ssub folder/doc2.qxd" %sphoto.tif /D ignored' % (d, d)))
    put("command_line", "command_line", ("\x02vennar %sdoc1.qxd %snotes.txt missing.qxd /p" % (d, d)).encode())
    put("command_line", "dropped_list", ('\x06%sphoto.tif "%sdoc with space.qxd" %snotes.txt ' % (d, d, d)).encode())
    put("command_line", "dropped_names", ("\x03%sdoc1.qxd\n%sphoto.tif\n%ssub folder/doc2.qxd\nnotes.txt" % (d, d, d)).encode())
    put("clipboard_text", "lines", b"Plain text copied from an editor\r\nsecond line\r\n")
    put("clipboard_text", "accents", "Caf\u00e9 cr\u00e8me \u2014 \u201cquoted\u201d \u20ac5\n\u00c5ngstr\u00f6m".encode("utf-8"))
    put("clipboard_text", "wide", "\u65e5\u672c\u8a9e \U0001F600 \tTab\n".encode("utf-8"))


def main():
    build = sys.argv[1]
    os.makedirs(os.path.join(CORPUS, "wave_sound"), exist_ok=True)
    os.makedirs(os.path.join(CORPUS, "font_download"), exist_ok=True)
    resource_seeds(build)
    sound_seeds()
    font_seeds()
    bitmap_seeds()
    text_seeds()
    name_seeds()


if __name__ == "__main__":
    main()
