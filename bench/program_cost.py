#!/usr/bin/env python3
"""The program's own instructions in a callgrind profile of rovanta-sim.

    bench/program_cost.py CALLGRIND_OUT [CALLGRIND_OUT_OF_THE_SAME_WITHOUT_LINES LINES]

Counts what runs in the program's code (program/, and its lambdas wherever
the standard library's thunks hold them), with what it calls (the standard
library, the core's text conversions, the event loop) but without what it
asks of the window system (world/, ports/): every call from outside into the
program, less every call from the program out to the window system. Given a
second profile of the same run without its chat lines and their number, gives
the cost of one line.
"""
import re
import sys

PROGRAM_CLASSES = ("Announcements AnsweringMachine BlockPoster Capture ClientOps ColourCommand "
                   "IdleClock IdleModes LogWindow MessageLog Outbox PaneChatScan Program "
                   "SettingPanels SettingsKeeper SettingsStore").split()
PROGRAM_NAME = re.compile(r"rovanta::(%s)::" % "|".join(PROGRAM_CLASSES))


def parse(path):
    """Functions (id -> (file, name)) and call edges ((caller, callee) -> inclusive Ir)."""
    names, files = {}, {}
    fn_file = {}
    edges = {}
    cur_fl = cur_fn = None
    cfn = None
    pending_call = False

    def resolve(table, value):
        m = re.match(r"\((\d+)\)(?: (.*))?", value)
        if not m:
            return value
        key, text = m.group(1), m.group(2)
        if text is not None:
            table[key] = text
        return table.get(key, key)

    cfl = None
    defined = {}  # where a function's own costs are given: its file
    with open(path, errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("fl="):
                cur_fl = resolve(files, line[3:])
            elif line.startswith(("fi=", "fe=")):
                resolve(files, line[3:])
            elif line.startswith("fn="):
                cur_fn = resolve(names, line[3:])
                defined[cur_fn] = defined.get(cur_fn) or cur_fl
                cfl = None
            elif line.startswith("cfi=") or line.startswith("cfl="):
                cfl = resolve(files, line[4:])
            elif line.startswith("cfn="):
                cfn = resolve(names, line[4:])
                # A call names the callee's file only where it is not the caller's.
                fn_file.setdefault(cfn, cfl or cur_fl)
            elif line.startswith("calls="):
                pending_call = True
            elif pending_call and line and (line[0].isdigit() or line[0] in "+-*"):
                parts = line.split()
                cost = int(parts[1]) if len(parts) > 1 else 0
                key = (cur_fn, cfn)
                edges[key] = edges.get(key, 0) + cost
                pending_call = False
                cfl = None
    fn_file.update(defined)
    return fn_file, edges


def kind(fn, fn_file):
    path = fn_file.get(fn) or ""
    if "/program/" in path:
        return "program"
    if "/world/" in path or "/ports/" in path:
        return "world"
    if PROGRAM_NAME.search(fn) and "/sim/" not in path:
        return "program"  # a thunk of the standard library holding a program lambda
    return "other"


def own(path):
    fn_file, edges = parse(path)
    total = 0
    for (caller, callee), cost in edges.items():
        a, b = kind(caller, fn_file), kind(callee, fn_file)
        if a != "program" and b == "program":
            total += cost
        elif a == "program" and b == "world":
            total -= cost
    return total


if __name__ == "__main__":
    with_lines = own(sys.argv[1])
    if len(sys.argv) > 3:
        without = own(sys.argv[2])
        lines = int(sys.argv[3])
        print("%.0f" % ((with_lines - without) / lines))
    else:
        print(with_lines)
