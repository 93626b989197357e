#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the benchmark program: the largest program BASIC allows.

65,529 lines numbered 1 to 65,529, CR LF after each, every line at most 255
bytes and beginning with a digit. The lines mix remarks, assignments with
blanks around their operators, PRINT with string literals, IF...THEN...ELSE,
ON...GOTO lists, GOSUB, DATA, FOR...NEXT and RETURN. About 30,000 distinct
line numbers are jumped to, spread over the whole program.

The same seed always gives the same bytes (Python's random module is stable
across versions for random(), randrange() and choice() with a given seed).

Usage: generate.py OUTPUT [--seed N] [--lines N] [--targets N]
"""

import argparse
import random
import sys

LINES = 65529
TARGETS = 30000
MAX_LINE = 255

# Words for names, literals and remarks. None of them holds a keyword that
# the reference scanner looks for (THEN GOTO ELSE GOSUB RESUME RUN), nor IF,
# REM, DATA or RETURN, so every reference and every remark in the program is
# one the generator meant.
WORDS = (
    "ALPHA BRAVO CHARLIE DELTA ECHO HOTEL INDIA KILO LIMA MIKE OSCAR PAPA "
    "QUEBEC SIERRA TANGO VICTOR WHISKY YANKEE ZULU TOTAL COUNT VALUE SCORE "
    "LEVEL PLAYER MONSTER TREASURE DOOR KEY LAMP SWORD GOLD SILVER MAP "
    "NORTH SOUTH EAST WEST LOOK TAKE DROP OPEN CLOSE LIGHT DARK HELLO WORLD"
).split()
NAMES = ["A", "B", "C", "X", "Y", "Z", "N", "K", "T", "S", "P", "Q",
         "A1", "B2", "X9", "SC", "LV", "HP", "MP", "GD", "NM$", "A$", "B$", "K$"]
NUMERIC = [n for n in NAMES if not n.endswith("$")]
STRINGS = [n for n in NAMES if n.endswith("$")]
LOOPVARS = ["I", "J", "L", "M"]
OPS = ["+", "-", "*", "/", "^"]
RELS = ["=", "<", ">", "<=", ">=", "<>"]

FORBIDDEN = ("THEN", "GOTO", "ELSE", "GOSUB", "RESUME", "RUN")
for w in WORDS + NAMES:
    assert not any(k in w for k in FORBIDDEN + ("IF", "REM", "DATA", "RETURN")), w


class Targets:
    """Hands out jump targets: every one of the chosen numbers once, in a
    shuffled order, before any is repeated."""

    def __init__(self, rng, count, lines):
        self.rng = rng
        self.all = rng.sample(range(1, lines + 1), count)
        self.unused = list(self.all)
        rng.shuffle(self.unused)

    def pick(self):
        if self.unused:
            return self.unused.pop()
        return self.rng.choice(self.all)


def expr(rng, depth=0):
    """A numeric expression with a blank on each side of its operators."""
    if depth > 1 or rng.random() < 0.4:
        if rng.random() < 0.5:
            return rng.choice(NUMERIC)
        return str(rng.randrange(0, 1000))
    return "%s %s %s" % (expr(rng, depth + 1), rng.choice(OPS), expr(rng, depth + 1))


def words(rng, lo, hi):
    return " ".join(rng.choice(WORDS) for _ in range(rng.randrange(lo, hi + 1)))


def literal(rng):
    return '"%s"' % words(rng, 1, 5)


def condition(rng):
    return "%s %s %s" % (rng.choice(NUMERIC), rng.choice(RELS), expr(rng, 1))


def statement(rng, targets):
    """One statement that can stand anywhere on a line."""
    r = rng.random()
    if r < 0.40:
        return "%s = %s" % (rng.choice(NUMERIC), expr(rng))
    if r < 0.55:
        return "%s = %s" % (rng.choice(STRINGS), literal(rng))
    if r < 0.80:
        parts = [literal(rng)]
        for _ in range(rng.randrange(0, 3)):
            parts.append(rng.choice(NUMERIC) if rng.random() < 0.6 else literal(rng))
        return "PRINT " + " ; ".join(parts)
    if r < 0.90:
        return "GOSUB %d" % targets.pick()
    v = rng.choice(LOOPVARS)
    return "FOR %s = 1 TO %d : %s = %s + %s : NEXT %s" % (
        v, rng.randrange(2, 50), rng.choice(NUMERIC), rng.choice(NUMERIC), v, v)


def statements(rng, targets, lo, hi):
    return " : ".join(statement(rng, targets) for _ in range(rng.randrange(lo, hi + 1)))


def body(rng, targets):
    """The statement text of one line."""
    r = rng.random()
    if r < 0.12:
        return "REM " + words(rng, 1, 8)
    if r < 0.16:
        return "' " + words(rng, 1, 6)
    if r < 0.22:
        return "%s : REM %s" % (statements(rng, targets, 1, 2), words(rng, 1, 4))
    if r < 0.40:
        # IF ... THEN n ELSE m, or IF ... THEN statements ELSE GOTO n
        if rng.random() < 0.6:
            return "IF %s THEN %d ELSE %d" % (condition(rng), targets.pick(), targets.pick())
        return "IF %s THEN %s ELSE GOTO %d" % (
            condition(rng), statement(rng, targets), targets.pick())
    if r < 0.47:
        n = rng.randrange(2, 7)
        return "ON %s GOTO %s" % (rng.choice(NUMERIC),
                                  ", ".join(str(targets.pick()) for _ in range(n)))
    if r < 0.51:
        return "ON %s GOSUB %s" % (rng.choice(NUMERIC),
                                   ",".join(str(targets.pick()) for _ in range(rng.randrange(2, 4))))
    if r < 0.54:
        return "GOTO %d" % targets.pick()
    if r < 0.58:
        return "RETURN"
    if r < 0.64:
        items = []
        for _ in range(rng.randrange(3, 12)):
            items.append(str(rng.randrange(0, 10000)) if rng.random() < 0.7 else literal(rng))
        return "DATA " + ", ".join(items)
    if r < 0.67:
        # A long line: many statements, up to the length limit.
        return statements(rng, targets, 6, 12)
    return statements(rng, targets, 1, 4)


def line_text(rng, targets, number):
    prefix = "%d%s" % (number, " " * (1 if rng.random() < 0.9 else rng.randrange(2, 4)))
    for _ in range(20):
        text = prefix + body(rng, targets)
        if len(text) <= MAX_LINE:
            return text
    return prefix + "RETURN"


def generate(seed, lines, target_count):
    rng = random.Random(seed)
    targets = Targets(rng, target_count, lines)
    out = []
    for number in range(1, lines + 1):
        text = line_text(rng, targets, number)
        assert len(text) <= MAX_LINE and text[0].isdigit()
        out.append(text)
    return out, targets


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("output")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--lines", type=int, default=LINES)
    ap.add_argument("--targets", type=int, default=TARGETS)
    args = ap.parse_args()
    lines, targets = generate(args.seed, args.lines, args.targets)
    if targets.unused:
        sys.exit("generate.py: too few jump slots for %d targets" % args.targets)
    data = "".join(t + "\r\n" for t in lines).encode("ascii")
    with open(args.output, "wb") as f:
        f.write(data)
    print("%s: %d lines, %d bytes, %d distinct jump targets, seed %d"
          % (args.output, len(lines), len(data), args.targets, args.seed))


if __name__ == "__main__":
    main()
