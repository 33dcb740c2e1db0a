#!/usr/bin/env python3
"""Checks the documented options against the programs' own definitions, so that neither can drift.

The definitions: pelmora-sim's are its CLI11 options, read back from each sub-command's --help
(which CLI11 makes from them); pelmora-sim-mpi runs the same parser; pelmora's are the options that
parseOptions in app/options.cpp compares its arguments with, and its --help must list exactly
those. The documents: the manual pages in packaging/ and the synopses of docs/guide.md (fenced
blocks tagged `synopsis`). Each fails for an option it names that the program does not have, and
its synopses fail for an option of the program that they do not name.

Usage: options_test.py SOURCE_DIR PELMORA_SIM PELMORA
"""
import re
import subprocess
import sys
from pathlib import Path

LONG = re.compile(r"(?<![\w-])--[a-z][a-z0-9-]*")
# Options of mpirun and srun that the cluster's documents name beside ours.
LAUNCHERS = {"--bind-to", "--oversubscribe", "--map-by", "--cpu-bind", "--cpus-per-task", "--ntasks-per-node",
             "--nodes", "--job-name", "--time", "--np"}

problems = []


def problem(text):
    problems.append(text)


def run(*argv):
    done = subprocess.run(argv, capture_output=True, text=True, timeout=30)
    if done.returncode != 0:
        problem(f"{' '.join(argv)}: exit {done.returncode}: {done.stderr.strip()}")
    return done.stdout


def help_options(text):
    """The options a CLI11 help lists: its lines that start with an option, long names only."""
    found = set()
    for line in text.splitlines():
        m = re.match(r"^\s{1,8}((?:-\w,\s*)?--[\w-]+(?:,\s*--[\w-]+)*)", line)
        if m:
            found |= set(LONG.findall(m.group(1)))
    return found


def sim_definitions(sim):
    top = run(sim, "--help")
    subs = []
    section = False
    for line in top.splitlines():
        if re.match(r"^\s*subcommands:", line, re.I):
            section = True
            continue
        if section:
            m = re.match(r"^\s{1,8}([a-z][\w-]*)\s", line + " ")
            if m:
                subs.append(m.group(1))
            elif line.strip() and not line.startswith(" "):
                section = False
    if len(subs) < 6:
        problem(f"pelmora-sim --help: found the sub-commands {subs}, expected at least six")
    defs = {"": help_options(top)}
    for sub in subs:
        defs[sub] = help_options(run(sim, sub, "--help"))
    return defs


def pelmora_definitions(source, pelmora):
    code = (source / "app/options.cpp").read_text()
    defined = set(re.findall(r'strcmp\(a, "(--[\w-]+)"\)', code))
    if len(defined) < 5:
        problem(f"app/options.cpp: found only the options {sorted(defined)}")
    text = run(pelmora, "--help")
    usage = text.split("\n\n")[0]
    for opt in sorted(defined - set(LONG.findall(usage))):
        problem(f"pelmora --help: {opt} is an option but its usage lines do not name it")
    for opt in sorted(set(LONG.findall(text)) - defined):
        problem(f"pelmora --help: names {opt}, which pelmora does not have")
    return defined


def roff_text(text):
    text = re.sub(r"\\f[BIRP]|\\f\(..|\\&|\\\(..", "", text)
    return text.replace("\\-", "-")


def roff_sections(path):
    sections = {}
    name = ""
    for line in roff_text(path.read_text()).splitlines():
        if line.startswith(".SH"):
            name = line[3:].strip().strip('"')
            continue
        sections.setdefault(name, []).append(line)
    return {k: "\n".join(v) for k, v in sections.items()}


def synopsis_entries(lines, programs):
    """(program, sub-command, options) for each synopsis line and its continuation lines."""
    entries = []
    current = None
    for line in lines:
        words = line.split()
        if not words:
            continue
        if words[0] in programs:
            prog = words[0]
            sub = words[1] if len(words) > 1 and re.fullmatch(r"[a-z][\w-]*", words[1]) else ""
            current = [prog, sub, set()]
            entries.append(current)
        elif not line[0].isspace():
            current = None  # another program's line (mpirun, srun): not ours to check here
        if current is not None:
            current[2] |= set(LONG.findall(line))
    return entries


def check_synopses(where, entries, defs_of):
    named = {}
    for prog, sub, opts in entries:
        defined = defs_of(prog, sub)
        if defined is None:
            problem(f"{where}: {prog} {sub}: no such command")
            continue
        for opt in sorted(opts - defined):
            problem(f"{where}: {prog} {sub}: {opt} is documented but {prog} {sub} has no such option")
        named.setdefault((prog, sub), set()).update(opts)
    return named


def require_all(where, named, key, defined, exempt=frozenset()):
    for opt in sorted(defined - named.get(key, set()) - exempt):
        problem(f"{where}: {' '.join(k for k in key if k)}: {opt} is an option but no synopsis names it")


def main():
    source = Path(sys.argv[1])
    sim = sys.argv[2]
    pelmora = sys.argv[3]
    sim_defs = sim_definitions(sim)
    pel_defs = pelmora_definitions(source, pelmora)
    every_sim = set().union(*sim_defs.values())

    def defs_of(prog, sub):
        if prog == "pelmora":
            return pel_defs | {"--help", "--version"} if sub == "" else None
        if prog == "pelmora-sim":
            return sim_defs.get(sub)
        return None

    # pelmora.6: its synopsis and its OPTIONS name exactly pelmora's options; the rest of the page
    # may name pelmora-sim's too (it points to them).
    page = source / "packaging/pelmora.6"
    sec = roff_sections(page)
    syn = set(LONG.findall(sec.get("SYNOPSIS", "")))
    for opt in sorted(syn - pel_defs):
        problem(f"{page.name} SYNOPSIS: {opt}: pelmora has no such option")
    for opt in sorted(pel_defs - syn):
        problem(f"{page.name} SYNOPSIS: {opt} is an option of pelmora but is not there")
    opts = set(LONG.findall(sec.get("OPTIONS", "")))
    for opt in sorted(pel_defs - opts):
        problem(f"{page.name} OPTIONS: {opt} is an option of pelmora but is not described")
    for opt in sorted(set(LONG.findall(roff_text(page.read_text()))) - pel_defs - every_sim):
        problem(f"{page.name}: names {opt}, which neither pelmora nor pelmora-sim has")

    # pelmora-sim.1: one synopsis entry per sub-command, each naming exactly its options.
    page = source / "packaging/pelmora-sim.1"
    sec = roff_sections(page)
    lines = []
    for chunk in sec.get("SYNOPSIS", "").split(".br"):
        words = re.sub(r"^\.\w+\s*", "", chunk, flags=re.M).replace('"', " ").split()
        lines.append(" ".join(words))
    named = check_synopses(page.name + " SYNOPSIS", synopsis_entries(lines, {"pelmora-sim"}), defs_of)
    for sub, defined in sim_defs.items():
        require_all(page.name + " SYNOPSIS", named, ("pelmora-sim", sub), defined, {"--help"} if sub else set())
    for opt in sorted(set(LONG.findall(roff_text(page.read_text()))) - every_sim - pel_defs):
        problem(f"{page.name}: names {opt}, which pelmora-sim does not have")

    # pelmora-sim-mpi.1: pelmora-sim's options, and those of the launchers.
    page = source / "packaging/pelmora-sim-mpi.1"
    for opt in sorted(set(LONG.findall(roff_text(page.read_text()))) - every_sim - LAUNCHERS):
        problem(f"{page.name}: names {opt}, which pelmora-sim-mpi does not have")

    # The guide's synopses name every option of every program and sub-command, and no other.
    guide = source / "docs/guide.md"
    blocks = re.findall(r"^```synopsis\n(.*?)^```", guide.read_text(), re.M | re.S)
    if not blocks:
        problem("docs/guide.md: no synopsis blocks")
    lines = [line for b in blocks for line in b.splitlines()]
    named = check_synopses("docs/guide.md", synopsis_entries(lines, {"pelmora", "pelmora-sim"}), defs_of)
    require_all("docs/guide.md", named, ("pelmora", ""), pel_defs | {"--help", "--version"})
    for sub, defined in sim_defs.items():
        require_all("docs/guide.md", named, ("pelmora-sim", sub), defined, {"--help"} if sub else set())
    for line in lines:
        if line.split()[:1] in (["mpirun"], ["srun"]):
            for opt in sorted(set(LONG.findall(line)) - every_sim - LAUNCHERS):
                problem(f"docs/guide.md: {line.strip()}: {opt} is no option of the launcher or of ours")

    for p in problems:
        print(p)
    counts = ", ".join(f"{k or 'pelmora-sim'} {len(v)}" for k, v in sim_defs.items())
    print(f"options: pelmora {len(pel_defs)}, {counts}; {len(problems)} problem(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
