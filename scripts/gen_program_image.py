#!/usr/bin/env python3
"""Writes link/program_image.cpp, the program image the driver uploads to the instrument.

The image is fixed except for the body of the program section at address 0030: its first and last
twelve words and its most frequent words are the tool's own, the rest are instruction-like 24-bit
words drawn once from a fixed seed and then nudged until the section's check record holds. Every
figure of the image is asserted from the finished lines before anything is written, so a change
here that breaks one of them stops the script instead of producing a wrong image.

Usage: python3 scripts/gen_program_image.py [output]   (default: link/program_image.cpp)
"""

import collections
import pathlib
import random
import sys

SEED = 58  # fixed: the image must come out the same on every run

OPEN_ESCAPE = "\x1b\x1bi"
CLOSE_ESCAPE = "\x1b\x1bo"
DATA_HEADER = "@DA"      # words of 4 hex digits
PROGRAM_HEADER = "@PA"   # words of 6 hex digits
CHECK_PREFIX = "#123"
CHECK_DIGITS = 8
ADDRESS_DIGITS = 4
WORD_DIGITS = {DATA_HEADER: 4, PROGRAM_HEADER: 6}
SUM_MODULUS = 1 << 32

LINE_COUNT = 620
TOTAL_BYTES = 3605
LINES_BY_LENGTH = {3: 7, 4: 62, 6: 546, 12: 5}
DISTINCT_TEXTS = 216

PROGRAM_ADDRESS = 0x0030
PROGRAM_WORDS = 498
PROGRAM_ZERO_WORDS = 4
PROGRAM_HEAD = ["3C0003", "3C0004", "3C0501", "400000", "93FFF0", "93FFB0",
                "47F7F0", "93FFE0", "340008", "34000A", "340015", "340017"]
PROGRAM_TAIL = ["0C0020", "0A001F", "01400A", "0F02FF", "0D005F", "22E11F",
                "0D001A", "180AF1", "267A0F", "381D32", "0C0020", "0A001F"]
# The five words the program uses most, with their counts; every other word is rarer.
PROGRAM_FREQUENT = {"01400A": 25, "0F02FF": 22, "0D005F": 22, "0C0020": 21, "0A001F": 20}
RARER_THAN = 20
# The frequent words mostly come as the tool's usual run of five, as at the end of the section.
FREQUENT_RUN = ["0C0020", "0A001F", "01400A", "0F02FF", "0D005F"]

# Header, address, words, and the check record each section must end with.
SECTIONS = [
    (DATA_HEADER, 0x2000, ["0000"] * 25, "#12300002000"),
    (DATA_HEADER, 0x0000, ["0000"], "#12300000000"),
    (PROGRAM_HEADER, PROGRAM_ADDRESS, None, "#1235F3B9A00"),
    (DATA_HEADER, 0x2020, ["0000"] * 31, "#12300002020"),
    (PROGRAM_HEADER, 0x0000, ["18030F"] + ["0A001F"] * 47, "#12301EE08C0"),
]
PROGRAM_SECTION = 2
PROGRAM_FIRST_LINE = 35  # the first word of the program section

# Instruction-like words: an opcode byte and a 16-bit operand of one of four shapes, each shape a
# range of operands (register numbers and short immediates, near addresses, negative offsets,
# anything).
OPERAND_RANGES = {
    "short": (0x0000, 0x00FF),
    "near": (0x0000, 0x0FFF),
    "back": (0xFF00, 0xFFFF),
    "wide": (0x0000, 0xFFFF),
}
# (opcode, operand shape, weight)
OPCODES = [
    (0x01, "wide", 2), (0x0A, "short", 3), (0x0C, "short", 3), (0x0D, "short", 4),
    (0x0F, "near", 3), (0x18, "wide", 3), (0x22, "wide", 3), (0x26, "wide", 3),
    (0x2C, "near", 2), (0x34, "short", 6), (0x38, "wide", 3), (0x3C, "near", 6),
    (0x40, "wide", 5), (0x44, "near", 3), (0x47, "wide", 5), (0x4E, "short", 3),
    (0x54, "wide", 3), (0x5A, "near", 3), (0x60, "wide", 3), (0x6C, "short", 2),
    (0x7A, "near", 2), (0x84, "wide", 3), (0x93, "back", 7), (0x97, "back", 4),
]
# Words used more than once are drawn from a few common ones, none reaching the frequent five.
COMMON_WORDS = 40
MOST_REPEATS = 9


def fmt(value, digits):
    return f"{value:0{digits}X}"


def draw_word(rng):
    opcode, shape, _ = rng.choices(OPCODES, weights=[w for _, _, w in OPCODES])[0]
    lo, hi = OPERAND_RANGES[shape]
    return opcode, shape, (opcode << 16) | rng.randint(lo, hi)


def word_range(opcode, shape):
    lo, hi = OPERAND_RANGES[shape]
    return (opcode << 16) | lo, (opcode << 16) | hi


def program_words():
    """The 498 words of the program section."""
    rng = random.Random(SEED)
    fixed = PROGRAM_HEAD + PROGRAM_TAIL
    middle_count = PROGRAM_WORDS - len(fixed)

    # Frequent words still owed after the head and tail: runs of five, the remainder in shorter
    # runs that keep the run's order.
    owed = {w: n - fixed.count(w) for w, n in PROGRAM_FREQUENT.items()}
    runs = []
    while min(owed.values()) > 0:
        runs.append(list(FREQUENT_RUN))
        for w in FREQUENT_RUN:
            owed[w] -= 1
    while any(owed.values()):
        run = [w for w in FREQUENT_RUN if owed[w] > 0]
        runs.append(run)
        for w in run:
            owed[w] -= 1
    runs += [["000000"]] * PROGRAM_ZERO_WORDS
    frequent_slots = sum(len(r) for r in runs)

    # Texts that already exist anywhere in the image; fresh words must differ from all of them.
    taken = set(fixed) | set(PROGRAM_FREQUENT) | {"000000"}
    for header, _, words, _ in SECTIONS:
        if words is not None and header == PROGRAM_HEADER:
            taken |= set(words)
    fresh_count = DISTINCT_TEXTS - len(fixed_texts_outside_program() | taken)
    other_slots = middle_count - frequent_slots
    assert 0 < fresh_count <= other_slots, (fresh_count, other_slots)

    fresh = []  # [value, opcode, shape]
    while len(fresh) < fresh_count:
        opcode, shape, value = draw_word(rng)
        if fmt(value, 6) not in taken:
            taken.add(fmt(value, 6))
            fresh.append([value, opcode, shape])

    # Repeats: common fresh words and the head's and tail's rarer words.
    reusable = [w for w in dict.fromkeys(fixed) if w not in PROGRAM_FREQUENT]
    common = [fmt(v, 6) for v, _, _ in fresh[:COMMON_WORDS]] + reusable
    counts = collections.Counter(fixed)
    counts.update(fmt(v, 6) for v, _, _ in fresh)
    repeats = []
    while len(repeats) < other_slots - fresh_count:
        w = rng.choice(common)
        if counts[w] < MOST_REPEATS:
            counts[w] += 1
            repeats.append(w)

    # The section must sum to its check record. Only words used once are changed, each to a text
    # not yet in the image, so the counts of words and of distinct texts stay as they are.
    target = int(SECTIONS[PROGRAM_SECTION][3][len(CHECK_PREFIX):], 16) - PROGRAM_ADDRESS
    singles = [f for f in fresh if counts[fmt(f[0], 6)] == 1]
    current = (sum(int(w, 16) for w in fixed) + sum(v for v, _, _ in fresh)
               + sum(int(w, 16) for w in repeats)
               + sum(int(w, 16) for r in runs for w in r))

    def replace(f, value, opcode, shape):
        taken.discard(fmt(f[0], 6))
        taken.add(fmt(value, 6))
        f[:] = [value, opcode, shape]

    # Coarse: move single words to the opcode that best closes the gap.
    order = list(range(len(singles)))
    rng.shuffle(order)
    for i in order:
        gap = target - current
        if abs(gap) <= OPERAND_RANGES["wide"][1]:
            break
        f = singles[i]
        best = None
        for opcode, shape, _ in OPCODES:
            lo, hi = OPERAND_RANGES[shape]
            value = (opcode << 16) | rng.randint(lo, hi)
            if fmt(value, 6) in taken:
                continue
            if best is None or abs(gap - (value - f[0])) < abs(gap - (best[0] - f[0])):
                best = (value, opcode, shape)
        if best and abs(gap - (best[0] - f[0])) < abs(gap):
            current += best[0] - f[0]
            replace(f, *best)
    # Fine: move operands within their shape until the sum is exact.
    for i in order:
        gap = target - current
        if gap == 0:
            break
        f = singles[i]
        lo, hi = word_range(f[1], f[2])
        value = min(max(f[0] + gap, lo), hi)
        step = 1 if value < f[0] else -1
        while fmt(value, 6) in taken and value != f[0]:
            value += step
        current += value - f[0]
        replace(f, value, f[1], f[2])
    assert current == target, f"program section misses its check record by {target - current:X}"

    units = [[fmt(v, 6)] for v, _, _ in fresh] + [[w] for w in repeats] + runs
    rng.shuffle(units)
    middle = [w for unit in units for w in unit]
    assert len(middle) == middle_count
    return PROGRAM_HEAD + middle + PROGRAM_TAIL


def fixed_texts_outside_program():
    texts = {OPEN_ESCAPE, CLOSE_ESCAPE}
    for i, (header, address, words, check) in enumerate(SECTIONS):
        texts |= {header, fmt(address, ADDRESS_DIGITS), check}
        if i != PROGRAM_SECTION:
            texts |= set(words)
    return texts


def build_lines():
    lines = [OPEN_ESCAPE]
    sections = []  # (first line, header, address) for the comments in the output
    for i, (header, address, words, _) in enumerate(SECTIONS):
        if i == PROGRAM_SECTION:
            words = program_words()
        sections.append((len(lines), header, address))
        digits = WORD_DIGITS[header]
        lines += [header, fmt(address, ADDRESS_DIGITS)] + words
        total = (address + sum(int(w, 16) for w in words)) % SUM_MODULUS
        assert all(len(w) == digits for w in words)
        lines.append(CHECK_PREFIX + fmt(total, CHECK_DIGITS))
    lines.append(CLOSE_ESCAPE)
    return lines, sections


def is_hex(text):
    return len(text) > 0 and all(c in "0123456789ABCDEF" for c in text)


def assert_figures(lines):
    """Every figure of the image, read back from the lines alone."""
    assert len(lines) == LINE_COUNT, len(lines)
    assert lines[0] == OPEN_ESCAPE and lines[-1] == CLOSE_ESCAPE
    for text in lines[1:-1]:
        assert all(0x20 < ord(c) < 0x7F for c in text), repr(text)
    lengths = collections.Counter(len(t) for t in lines)
    assert dict(lengths) == LINES_BY_LENGTH, lengths
    assert sum(len(t) for t in lines) == TOTAL_BYTES
    assert len(set(lines)) == DISTINCT_TEXTS, len(set(lines))

    # Parse the sections as the instrument would and check each against its record.
    i = 1
    found = []
    while lines[i] != CLOSE_ESCAPE:
        header = lines[i]
        assert header in WORD_DIGITS, (i, header)
        address = lines[i + 1]
        assert len(address) == ADDRESS_DIGITS and is_hex(address), (i + 1, address)
        j = i + 2
        words = []
        while not lines[j].startswith(CHECK_PREFIX):
            assert len(lines[j]) == WORD_DIGITS[header] and is_hex(lines[j]), (j, lines[j])
            words.append(lines[j])
            j += 1
        check = lines[j]
        assert len(check) == len(CHECK_PREFIX) + CHECK_DIGITS and is_hex(check[len(CHECK_PREFIX):])
        total = (int(address, 16) + sum(int(w, 16) for w in words)) % SUM_MODULUS
        assert int(check[len(CHECK_PREFIX):], 16) == total, (j, check)
        found.append((header, int(address, 16), words, check))
        i = j + 1
    assert i == len(lines) - 1
    assert len(found) == len(SECTIONS)
    for (header, address, words, check), (want_header, want_address, want_words, want_check) in zip(
            found, SECTIONS):
        assert (header, address, check) == (want_header, want_address, want_check)
        if want_words is not None:
            assert words == want_words

    words = found[PROGRAM_SECTION][2]
    assert lines[PROGRAM_FIRST_LINE:PROGRAM_FIRST_LINE + PROGRAM_WORDS] == words
    assert len(words) == PROGRAM_WORDS
    assert words[:len(PROGRAM_HEAD)] == PROGRAM_HEAD
    assert words[-len(PROGRAM_TAIL):] == PROGRAM_TAIL
    assert sum(1 for w in words if int(w, 16) != 0) == PROGRAM_WORDS - PROGRAM_ZERO_WORDS
    assert words.count("000000") == PROGRAM_ZERO_WORDS
    counts = collections.Counter(words)
    for w, n in counts.items():
        assert n == PROGRAM_FREQUENT.get(w, n) and (w in PROGRAM_FREQUENT or n < RARER_THAN), (w, n)
    assert all(counts[w] == n for w, n in PROGRAM_FREQUENT.items())


def identifier(text):
    if text == OPEN_ESCAPE:
        return "OPEN_ESCAPE"
    if text == CLOSE_ESCAPE:
        return "CLOSE_ESCAPE"
    if text == DATA_HEADER:
        return "DATA_HEADER"
    if text == PROGRAM_HEADER:
        return "PROGRAM_HEADER"
    if text.startswith(CHECK_PREFIX):
        return "CHECK_" + text[len(CHECK_PREFIX):]
    return f"H{len(text)}_{text}"


def definition(text):
    name = identifier(text)
    if text in (OPEN_ESCAPE, CLOSE_ESCAPE):
        # Spelt out so that the two control bytes cannot turn into a printable escape on the way.
        return f"constexpr char {name}[] = {{ESC, ESC, '{text[-1]}', '\\0'}};"
    return f'constexpr char {name}[] = "{text}";'


def render(lines, sections):
    starts = {first: (header, address) for first, header, address in sections}
    texts = list(dict.fromkeys(lines))
    out = [
        "// Generated by scripts/gen_program_image.py from a fixed seed; do not edit by hand.",
        "// Change the script and run it again: it checks every figure of the image before writing.",
        "//",
        "// The instrument's program image: opening escape, data at 2000, data at 0000, the program at",
        "// 0030, data at 2020, the program at 0000, closing escape.",
        '#include "link/program_image.h"',
        "",
        "#include <cstddef>",
        "#include <cstdint>",
        "",
        "namespace kl58 {",
        "namespace {",
        "",
        "constexpr char ESC = 0x1B;",
        "",
        "// Each distinct text once; lines with the same text point at the same bytes.",
    ]
    out += [definition(t) for t in texts]
    out += [
        "",
        "// The line is the text without its terminator, which never goes out.",
        "template <std::size_t N>",
        "constexpr ProgramLine Line(const char (&text)[N]) {",
        "    static_assert(N > 1 && N - 1 <= UINT8_MAX);",
        "    return {text, static_cast<uint8_t>(N - 1)};",
        "}",
        "",
        "}  // namespace",
        "",
        "constinit const ProgramLine ProgramImage[PROGRAM_LINE_COUNT] = {",
    ]
    for index, text in enumerate(lines):
        if index in starts:
            header, address = starts[index]
            kind = "data" if header == DATA_HEADER else "program"
            out.append(f"    // {kind} at {fmt(address, ADDRESS_DIGITS)}")
        out.append(f"    Line({identifier(text)}),  // {index}")
    out += ["};", "", "}  // namespace kl58", ""]
    return "\n".join(out)


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    target = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else root / "link" / "program_image.cpp"
    lines, sections = build_lines()
    assert_figures(lines)
    assert len({identifier(t) for t in set(lines)}) == DISTINCT_TEXTS
    target.write_text(render(lines, sections), encoding="ascii")


if __name__ == "__main__":
    main()
