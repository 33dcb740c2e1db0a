#!/usr/bin/env python3
"""Runs every command of the README and of docs/guide.md, so that none of them goes stale.

A command is a line of a code block (indented, or fenced without the tag `synopsis` or `text`)
that starts with pelmora-sim, pelmora, mpirun or `bash scripts/`, after an optional `$ ` prompt
and an optional `cd DIR && `, which runs it in DIR;
a line ending in a backslash goes on on the next, and a `# comment` at its end is dropped. In a
block with `$ ` prompts only the prompted lines are commands; the rest is their output.

The commands of a document run in order in one temporary folder that holds layouts/, tests/data/
and bench/ of the source, and run/ as scripts/run.sh makes it, with run/session.txt, a short
recorded session; so their outputs land there. To stay fast the test changes them, and says so for each:
--balls above 2000 becomes 2000 and --check-balls above 2000 becomes 2000, an exact run without
--phases gets --phases 100..102, and tune gets --phases 100..102 and a --budget of at most 150000.
A `> FILE` at the end sends the report into FILE, as the shell would. It skips, naming each: the window program (but for --help and --version), and the scripts that
install, build or run the whole suite. Every command must exit with 0 (the shipped layouts
pass check, their rails told for information).

Usage: commands_test.py SOURCE_DIR PELMORA PELMORA_SIM [PELMORA_SIM_MPI]
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

PREFIXES = ("pelmora-sim ", "pelmora-sim-mpi ", "pelmora ", "mpirun ", "bash scripts/")
CD = re.compile(r"^cd \S+ && ")
# Scripts that are not run here, and why.
SKIPPED_SCRIPTS = {
    "run.sh": "installs packages, builds and opens the window",
    "install-deps.sh": "installs packages",
    "install.sh": "builds and installs the Debian package",
    "test.sh": "is the whole CI (this test is part of it)",
    "lint.sh": "a stage of scripts/test.sh",
    "sanitize.sh": "a stage of scripts/test.sh",
    "tsan.sh": "a stage of scripts/test.sh",
    "fuzz.sh": "a stage of scripts/test.sh",
    "make_gallery.sh": "draws the whole gallery at full size (minutes)",
    "cluster_speed.sh": "a timing of minutes",
    "live_pacing.sh": "opens windows under Xvfb",
}
SESSION = "seed 7\ndown space\nframe\nup space\nframe 200\ndown esc\nframe\n"
MAX_BALLS = 2000
PHASES = "100..102"
BUDGET = 150000


def commands(markdown):
    """The commands of a document, in order, with the line each starts on."""
    found = []
    lines = markdown.splitlines()
    i = 0
    while i < len(lines):
        line = lines[i]
        block = []
        if line.lstrip().startswith("```"):
            tag = line.lstrip()[3:].strip()
            i += 1
            start = i
            while i < len(lines) and not lines[i].lstrip().startswith("```"):
                i += 1
            if tag not in ("synopsis", "text"):
                block = [(start + k + 1, text.strip()) for k, text in enumerate(lines[start:i])]
            i += 1
        elif line.startswith("    ") and (i == 0 or not lines[i - 1].strip()):
            # An indented block, also one inside a list item: its lines as far as they stay indented.
            while i < len(lines) and (lines[i].startswith("    ") or not lines[i].strip()):
                block.append((i + 1, lines[i].strip()))
                i += 1
        else:
            i += 1
            continue
        prompted = any(text.startswith("$ ") for _, text in block)
        k = 0
        while k < len(block):
            at, text = block[k]
            k += 1
            if prompted:
                if not text.startswith("$ "):
                    continue
                text = text[2:]
            if not CD.sub("", text).startswith(PREFIXES):
                continue
            while text.endswith("\\") and k < len(block):
                text = text[:-1] + " " + block[k][1].strip()
                k += 1
            found.append((at, text))
    return found


def words_of(text):
    """The command's words, and the folder it runs in (a leading `cd DIR &&`)."""
    words = shlex.split(text, comments=True)
    if len(words) > 3 and words[0] == "cd" and words[2] == "&&":
        return words[3:], words[1]
    return words, "."


def program_at(words):
    """The index of our program in the words (after mpirun's own options)."""
    for k, w in enumerate(words):
        if w in ("pelmora", "pelmora-sim", "pelmora-sim-mpi"):
            return k
    return None


def shrink(words):
    """The command made fast, and what was changed."""
    changes = []
    words = list(words)
    p = program_at(words)
    sub = words[p + 1] if p is not None and p + 1 < len(words) else ""
    for flag in ("--balls", "--check-balls"):
        if flag in words:
            k = words.index(flag)
            if k + 1 < len(words) and words[k + 1].isdigit() and int(words[k + 1]) > MAX_BALLS:
                changes.append(f"{flag} {words[k + 1]} -> {MAX_BALLS}")
                words[k + 1] = str(MAX_BALLS)
    if ("--exact" in words or sub == "tune") and "--phases" not in words:
        words += ["--phases", PHASES]
        changes.append(f"--phases {PHASES} added")
    if sub == "tune":
        if "--budget" in words:
            k = words.index("--budget")
            if int(words[k + 1]) > BUDGET:
                changes.append(f"--budget {words[k + 1]} -> {BUDGET}")
                words[k + 1] = str(BUDGET)
        else:
            words += ["--budget", str(BUDGET)]
            changes.append(f"--budget {BUDGET} added")
    return words, changes


def skip_reason(words, have_mpi):
    if words[0] == "bash" and len(words) > 1:
        name = Path(words[1]).name
        return SKIPPED_SCRIPTS.get(name)
    p = program_at(words)
    if p is None:
        return None
    if words[p] == "pelmora" and not set(words[p + 1:]) & {"--help", "-h", "--version"}:
        return "opens the window"
    if words[0] == "mpirun" and not have_mpi:
        return "pelmora-sim-mpi is not built here (no MPI)"
    return None


def prepare(folder, source):
    for part in ("layouts", "bench"):
        (folder / part).symlink_to(source / part)
    (folder / "tests").mkdir()
    (folder / "tests/data").symlink_to(source / "tests/data")
    (folder / "docs/gallery").mkdir(parents=True)
    (folder / "run/Graph/function").mkdir(parents=True)
    for sprite in ("ball.png", "shooter.png"):
        shutil.copy(source / "assets" / sprite, folder / "run/Graph/function" / sprite)
    shutil.copy(source / "layouts/default.dat", folder / "run/nailData.dat")
    (folder / "run/session.txt").write_text(SESSION)


def main():
    source = Path(sys.argv[1]).resolve()
    programs = [Path(p).resolve() for p in sys.argv[2:]]
    have_mpi = any(p.name == "pelmora-sim-mpi" for p in programs)
    env = dict(os.environ)
    env["PATH"] = os.pathsep.join(sorted({str(p.parent) for p in programs})) + os.pathsep + env["PATH"]
    env.update(OMPI_ALLOW_RUN_AS_ROOT="1", OMPI_ALLOW_RUN_AS_ROOT_CONFIRM="1", OMPI_MCA_rmaps_base_oversubscribe="1")
    failures = 0
    ran = skipped = 0
    for doc in ("README.md", "docs/guide.md"):
        with tempfile.TemporaryDirectory(prefix="pelmora-docs-") as tmp:
            folder = Path(tmp)
            prepare(folder, source)
            for at, text in commands((source / doc).read_text()):
                words, inside = words_of(text)
                where = f"{doc}:{at}"
                why = skip_reason(words, have_mpi)
                if why:
                    print(f"{where}: skipped ({why}): {text}")
                    skipped += 1
                    continue
                words, changes = shrink(words)
                began = time.monotonic()
                stdout = subprocess.PIPE
                if ">" in words:  # a redirect of the report into a file, as the shell would
                    k = words.index(">")
                    stdout = open(folder / words[k + 1], "w")
                    words = words[:k] + words[k + 2:]
                done = subprocess.run(words, cwd=folder / inside, env=env, stdout=stdout, stderr=subprocess.PIPE, text=True,
                                      timeout=120)
                if stdout is not subprocess.PIPE:
                    stdout.close()
                seconds = time.monotonic() - began
                note = f" [{'; '.join(changes)}]" if changes else ""
                ran += 1
                if done.returncode == 0:
                    print(f"{where}: ok in {seconds:.1f} s{note}: {text}")
                else:
                    failures += 1
                    print(f"{where}: FAILED with exit {done.returncode}{note}: {' '.join(words)}\n{done.stderr}")
    print(f"docs commands: {ran} run, {skipped} skipped (named above), {failures} failed")
    return 1 if failures or ran == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
