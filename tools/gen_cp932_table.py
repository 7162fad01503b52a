#!/usr/bin/env python3
"""Writes src/text/cp932_tables.inc: the code page 932 tables of src/text/cp932.cpp.

Python's "cp932" codec decodes every pair as Windows does (NEC and IBM extensions
included), but where a character has several codes it does not always encode it
as Windows does. So the decoding is taken from the codec and the encoding is
derived here: among the pairs that decode to one character, the one Windows
writes is the best ranked (JIS X 0208 rows, then NEC row 13, then the IBM
extensions, then the NEC-selected IBM extensions); every other pair is
"non-standard" and keeps a reserved code point of its own.

Nine characters that no pair decodes to are written one way, as glibc's CP932
converter writes them: the JIS forms of look-alikes that input methods and other
programs on Linux commonly give (LOOK_ALIKES). Decoding never yields them, so
every byte sequence still decodes and encodes back to itself.

Usage: tools/gen_cp932_table.py [OUTPUT]   (default: src/text/cp932_tables.inc)
"""
import collections
import os
import sys

NON_STANDARD = 0xFFFF  # decode-table mark; U+FFFF is a noncharacter no pair maps to


# Character -> the code page 932 code it is written with, one way only.
LOOK_ALIKES = {
    0x301C: 0x8160,  # WAVE DASH -> the bytes of FULLWIDTH TILDE
    0x2016: 0x8161,  # DOUBLE VERTICAL LINE -> PARALLEL TO
    0x2212: 0x817C,  # MINUS SIGN -> FULLWIDTH HYPHEN-MINUS
    0x00A2: 0x8191,  # CENT SIGN -> FULLWIDTH CENT SIGN
    0x00A3: 0x8192,  # POUND SIGN -> FULLWIDTH POUND SIGN
    0x00AC: 0x81CA,  # NOT SIGN -> FULLWIDTH NOT SIGN
    0x2014: 0x815C,  # EM DASH -> HORIZONTAL BAR
    0x00A5: 0x5C,    # YEN SIGN -> the backslash byte, which Japanese fonts draw as a yen sign
    0x203E: 0x7E,    # OVERLINE -> the tilde byte, drawn as an overline
}


def is_lead(b):
    return 0x81 <= b <= 0x9F or 0xE0 <= b <= 0xFC


def is_trail(b):
    return 0x40 <= b <= 0xFC and b != 0x7F


def lead_index(b):
    return b - 0x81 if b <= 0x9F else b - 0xE0 + 31


def rank(code):
    """Windows' preference among codes of one character; lower wins."""
    lead = code >> 8
    if 0x81 <= lead <= 0x84 or 0x88 <= lead <= 0x9F or 0xE0 <= lead <= 0xEA:
        return 0  # JIS X 0208
    if lead == 0x87:
        return 1  # NEC row 13
    if 0xFA <= lead <= 0xFC:
        return 2  # IBM extensions
    if 0xED <= lead <= 0xEE:
        return 3  # NEC-selected IBM extensions
    return 4  # user area F040-F9FC: every code there is unique


def decode_pairs():
    pairs = {}
    for lead in range(0x100):
        if not is_lead(lead):
            continue
        for trail in range(0x100):
            if not is_trail(trail):
                continue
            try:
                text = bytes([lead, trail]).decode("cp932")
            except UnicodeDecodeError:
                continue
            assert len(text) == 1, (hex(lead), hex(trail), text)
            pairs[lead << 8 | trail] = ord(text)
    return pairs


def build():
    pairs = decode_pairs()
    codes_of = collections.defaultdict(list)
    for code, cp in pairs.items():
        codes_of[cp].append(code)

    canonical = {}  # code point -> its code (a byte below 0x100, or lead << 8 | trail)
    non_standard = set()
    for cp, codes in codes_of.items():
        codes.sort(key=lambda c: (rank(c), c))
        if len(codes) > 1:
            assert rank(codes[0]) < rank(codes[1]), ("tie", hex(cp), [hex(c) for c in codes])
        canonical[cp] = codes[0]
        non_standard.update(codes[1:])
    for b in range(0xA1, 0xE0):
        cp = ord(bytes([b]).decode("cp932"))
        assert cp == 0xFF61 + b - 0xA1 and cp not in canonical
        canonical[cp] = b

    for cp, code in LOOK_ALIKES.items():
        # One way only: no pair decodes to the character, and its bytes stay those of their own character.
        assert cp not in canonical, hex(cp)
        assert code < 0x80 or canonical[pairs[code]] == code, hex(code)
        canonical[cp] = code

    # What Windows is known to do; a codec that disagrees must not slip through.
    assert pairs[0x815F] == 0xFF3C and pairs[0x8160] == 0xFF5E and pairs[0x8140] == 0x3000
    assert pairs[0xF040] == 0xE000 and pairs[0xF9FC] == 0xE757
    assert canonical[0x2170] == 0xFA40 and 0xEEEF in non_standard
    assert canonical[0x2235] == 0x81E6 and {0x879A, 0xFA5B} <= non_standard
    assert canonical[0xFFE2] == 0x81CA
    assert canonical[0x2160] == 0x8754 and 0xFA4A in non_standard
    assert canonical[0x2252] == 0x81E0 and 0x8790 in non_standard
    assert all(cp <= 0xFFFF and cp != NON_STANDARD for cp in pairs.values())
    return pairs, canonical, non_standard


def rows(values, per_line, width):
    fmt = "0x%0" + str(width) + "X"
    out = []
    for i in range(0, len(values), per_line):
        out.append("    " + ", ".join(fmt % v for v in values[i:i + per_line]) + ",")
    return "\n".join(out)


def render(pairs, canonical, non_standard):
    decode = [0] * (60 * 256)
    for code, cp in pairs.items():
        decode[lead_index(code >> 8) * 256 + (code & 0xFF)] = NON_STANDARD if code in non_standard else cp

    high_bytes = sorted({cp >> 8 for cp in canonical})
    block_of = [0] * 256
    blocks = [[0] * 256]  # block 0: nothing encodable
    for high in high_bytes:
        block_of[high] = len(blocks)
        block = [0] * 256
        for low in range(256):
            block[low] = canonical.get(high << 8 | low, 0)
        blocks.append(block)

    out = []
    out.append("// Code page 932 tables, generated by tools/gen_cp932_table.py; do not edit.")
    out.append("// %d mapped pairs, %d of them non-standard; %d encodable characters besides ASCII,"
               % (len(pairs), len(non_standard), len(canonical)))
    out.append("// %d of them look-alikes written one way (%s)."
               % (len(LOOK_ALIKES), " ".join("U+%04X" % cp for cp in sorted(LOOK_ALIKES))))
    out.append("")
    out.append("// Pair (lead, trail) -> code point; [leadIndex(lead)][trail]. 0: the pair maps to nothing;")
    out.append("// kNonStandardMark: the pair keeps a reserved code point.")
    out.append("inline constexpr std::uint16_t kNonStandardMark = 0x%04X;" % NON_STANDARD)
    out.append("alignas(64) inline constexpr std::uint16_t kPairToUnicode[60][256] = {")
    for lead in list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD)):
        row = decode[lead_index(lead) * 256:(lead_index(lead) + 1) * 256]
        out.append("  {  // lead 0x%02X" % lead)
        out.append(rows(row, 16, 4))
        out.append("  },")
    out.append("};")
    out.append("")
    out.append("// Code point -> the bytes Windows writes for it: kEncodeBlocks[kEncodeBlockOf[cp >> 8]][cp & 0xFF]")
    out.append("// is a single byte (below 0x100) or lead << 8 | trail; 0: not encodable. ASCII is not in the table.")
    out.append("inline constexpr std::uint8_t kEncodeBlockOf[256] = {")
    out.append(rows(block_of, 16, 2))
    out.append("};")
    out.append("alignas(64) inline constexpr std::uint16_t kEncodeBlocks[%d][256] = {" % len(blocks))
    for i, block in enumerate(blocks):
        high = "none" if i == 0 else "U+%02Xxx" % high_bytes[i - 1]
        out.append("  {  // %s" % high)
        out.append(rows(block, 16, 4))
        out.append("  },")
    out.append("};")
    out.append("")
    out.append("// The non-standard pairs, sorted, with the character each stands for (shown in a box).")
    out.append("inline constexpr std::uint16_t kNonStandardPairs[%d][2] = {" % len(non_standard))
    for code in sorted(non_standard):
        out.append("  {0x%04X, 0x%04X}," % (code, pairs[code]))
    out.append("};")
    return "\n".join(out) + "\n"


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "src", "text", "cp932_tables.inc")
    text = render(*build())
    with open(target, "w", encoding="ascii", newline="\n") as f:
        f.write(text)


if __name__ == "__main__":
    main()
