#!/usr/bin/env python3
"""The folder graph of src/ and server/, checked against the layer order.

Reads every #include "..." line of src/ and server/, maps each file to its folder (a
subsystem under src/, one of the platform back ends, or server), prints the folders, the
arrows between them with their counts (header and .cpp includes apart) and exits 1 when an
arrow runs up against LAYERS below:

  - a header may include only folders of a lower layer (no exceptions);
  - a .cpp may also include a higher folder when the arrow is in CPP_EXCEPTIONS, with its
    reason;
  - server/ includes nothing of src/ (the game links the server, never the other way);
  - the arrows of NOT_ASKED are refused whatever the order says, except those in KEPT
    or still in PENDING.

Folders on one layer sit beside each other: neither includes the other.

  scripts/layers.py            the table and the verdict
  scripts/layers.py --mermaid  the graph as a Mermaid diagram (docs/ARCHITECTURE.md)

Python 3 standard library only.
"""
import collections
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Bottom to top. The single source of the order; docs/ARCHITECTURE.md explains it.
LAYERS = [
    ["platform"],  # the engine: interfaces, headless implementations, scene tree
    ["base", "platform/net", "platform/sdl", "platform/notify"],  # vocabulary; back ends
    ["profile"],
    ["gamedata"],
    ["backend"],
    ["social"],
    ["ui"],
    ["round"],
    ["results"],
    ["tutorial"],
    ["economy"],
    ["autoplay"],
    ["app"],  # the composition root: may include everything, server/ too
]
# Folders that include nothing outside themselves.
ISOLATED = {"server"}

# Upward .cpp arrows the design asks for: subsystems that build on each other both ways
# at the level of their implementations, never of their headers. (from, to): why.
CPP_EXCEPTIONS = {
    ("profile", "gamedata"): "the profile's rules read the static data and the globals",
    ("profile", "backend"): "the profile saves and loads through the transaction queue",
    ("profile", "social"): "the profile keeps the social games and their bot challenges",
    ("profile", "round"): "the profile hands power-ups to the running round",
    ("profile", "ui"): "the profile's notices are localized texts",
    ("gamedata", "backend"): "the static data arrives as a backend object",
    ("backend", "round"): "the start-up and the deep links start rounds",
    ("social", "ui"): "social texts and notifications are localized",
    ("ui", "economy"): "the menus open the shop and the slot machine",
    ("ui", "round"): "the menus start rounds",
    ("ui", "results"): "the menus come back from the results",
    ("ui", "tutorial"): "the menus show the tutorial's hints",
    ("round", "economy"): "the shop is also open inside a round",
}

# Arrows the design does not ask for: refused whatever the order says, except those in
# KEPT (found to be needed after all, with why) and those still in PENDING (with what
# would remove them).
NOT_ASKED = {
    ("backend", "ui"), ("backend", "economy"), ("round", "tutorial"), ("social", "economy"),
    ("round", "social"), ("backend", "social"), ("profile", "economy"), ("results", "economy"),
}
KEPT = {
    ("round", "social"): "a social round is a turn of a social Game: NewGame takes the Game, "
    "FinishGame records the score in its match; social/ lies below round/ (ui/'s headers "
    "name the match list, round/'s headers the ui's screens), so this arrow points down",
}
PENDING = {
    ("backend", "ui"): "Login, Main, Initialization and StartupScene open menus, dialogs "
    "and popups; they belong behind events of Main, or in app/",
    ("round", "tutorial"): "GameController makes the Tutorial, the widgets make the hint "
    "overlays; a factory owned by round/ would do",
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
BACK_ENDS = {"net", "sdl", "notify"}


def folder_of(rel):
    """The graph node of a file given relative to ROOT ('src/round/X.h' -> 'round')."""
    parts = rel.split("/")
    if parts[0] == "server":
        return "server"
    parts = parts[1:]
    if parts[0] == "platform" and len(parts) > 2 and parts[1] in BACK_ENDS:
        return "platform/" + parts[1]
    return parts[0]


def resolve(including, target):
    """The file an include names, relative to ROOT, or None (a system header)."""
    for base in (os.path.dirname(including), "src", ""):
        candidate = os.path.normpath(os.path.join(base, target))
        if os.path.isfile(os.path.join(ROOT, candidate)):
            return candidate
    return None


def scan():
    """{(from, to, kind): [files]} for every include across folders; kind 'h' or 'cpp'."""
    arrows = collections.defaultdict(list)
    files = collections.Counter()
    for top in ("src", "server"):
        for directory, _, names in os.walk(os.path.join(ROOT, top)):
            for name in sorted(names):
                if not name.endswith((".h", ".cpp")):
                    continue
                rel = os.path.relpath(os.path.join(directory, name), ROOT)
                source = folder_of(rel)
                files[source] += 1
                kind = "h" if name.endswith(".h") else "cpp"
                with open(os.path.join(ROOT, rel), encoding="utf-8", errors="replace") as f:
                    for line in f:
                        m = INCLUDE.match(line)
                        target = m and resolve(rel, m.group(1))
                        if target and folder_of(target) != source:
                            arrows[(source, folder_of(target), kind)].append(rel)
    return files, arrows


def rank_of(folder):
    for rank, layer in enumerate(LAYERS):
        if folder in layer:
            return rank
    return None


def verdict(source, target, kind):
    """'down', 'exception', 'pending' or a reason the arrow is refused."""
    if (source, target) in NOT_ASKED:
        if (source, target) in KEPT:
            return "kept"
        return "pending" if (source, target) in PENDING else f"{source} -> {target} is not asked for"
    if source in ISOLATED or target in ISOLATED:
        return "down" if source == "app" else f"{source} may not include {target}"
    low, high = rank_of(target), rank_of(source)
    if low is None or high is None:
        return f"{source if high is None else target} is on no layer"
    if low < high:
        return "down"
    if kind == "cpp" and (source, target) in CPP_EXCEPTIONS:
        return "exception"
    side = "beside" if low == high else "up to"
    return f"{kind} of {source} {side} {target}" + ("" if kind == "h" else " (not an exception)")


def mermaid(arrows):
    """The subsystem graph: solid arrows follow the order, dotted ones are the listed .cpp
    exceptions. Arrows into platform and base are left out: every folder has them."""
    lines = ["flowchart BT", "    %% every folder also includes platform and base"]
    pairs = collections.Counter()
    for (source, target, _), where in arrows.items():
        if target not in ("platform", "base"):
            pairs[(source, target)] += len(where)
    for (source, target), count in sorted(pairs.items()):
        style = "-.->" if verdict(source, target, "cpp") in ("exception", "pending", "kept") else "-->"
        lines.append(f'    {source.replace("/", "_")}["{source}"] {style}|{count}| '
                     f'{target.replace("/", "_")}["{target}"]')
    return "\n".join(lines)


def main(argv):
    files, arrows = scan()
    if "--mermaid" in argv:
        print(mermaid(arrows))
        return 0
    print("Layers, bottom to top:")
    for rank, layer in enumerate(LAYERS):
        print(f"  {rank:2} " + ", ".join(f"{f} ({files[f]} files)" for f in layer if f in files))
    print("  isolated: " + ", ".join(f"{f} ({files[f]} files)" for f in sorted(ISOLATED)))
    print("\nArrows (from -> to: header includes, .cpp includes):")
    pairs = sorted({(s, t) for s, t, _ in arrows}, key=lambda p: (-(rank_of(p[0]) or 0), p))
    failures, used = [], set()
    for source, target in pairs:
        h, cpp = arrows.get((source, target, "h"), []), arrows.get((source, target, "cpp"), [])
        marks = []
        for kind, where in (("h", h), ("cpp", cpp)):
            if not where:
                continue
            v = verdict(source, target, kind)
            if v == "exception":
                used.add((source, target))
                marks.append("exception: " + CPP_EXCEPTIONS[(source, target)])
            elif v == "kept":
                used.add((source, target))
                marks.append("KEPT: " + KEPT[(source, target)])
            elif v == "pending":
                used.add((source, target))
                marks.append("PENDING: " + PENDING[(source, target)])
            elif v != "down":
                marks.append("REFUSED")
                failures.append((v, sorted(set(where))))
        note = "  [" + "; ".join(marks) + "]" if marks else ""
        print(f"  {source:>16} -> {target:<16} {len(h):3} {len(cpp):4}{note}")
    for stale in sorted((set(CPP_EXCEPTIONS) | set(PENDING) | set(KEPT)) - used):
        print(f"\nnote: the exception {stale[0]} -> {stale[1]} is no longer used; remove it")
    if failures:
        print("\nArrows against the layer order:")
        for reason, where in failures:
            print(f"  {reason}:")
            for rel in where:
                print(f"      {rel}")
        return 1
    print("\nlayers: every arrow follows the order")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
