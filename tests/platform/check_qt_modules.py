#!/usr/bin/env python3
"""The libraries below the user interface use Qt Core (and Network or Xml)
but never Qt Gui or Qt Widgets: neither on their link lines nor through a
symbol of those modules.

Arguments: a file with one line per library, "name|archive|link libraries"
(the link libraries separated by ";"), then the shared objects of the
forbidden modules.
"""
import subprocess
import sys


def symbols(args):
    out = subprocess.run(["nm", "-P"] + args, check=True, capture_output=True, text=True).stdout
    # Dynamic symbols carry their version ("...@@Qt_6"), references do not.
    return {line.split()[0].split("@")[0] for line in out.splitlines() if line and not line.endswith(":")}


def main():
    listing, forbidden = sys.argv[1], sys.argv[2:]
    exported = set()
    for module in forbidden:
        exported |= symbols(["-D", "--defined-only", module])
    failures = []
    with open(listing, encoding="utf-8") as f:
        libraries = [line.rstrip("\n").split("|") for line in f if line.strip()]
    for name, archive, links in libraries:
        for link in filter(None, links.split(";")):
            if "Qt6::Gui" in link or "Qt6::Widgets" in link or "Qt6Gui" in link or "Qt6Widgets" in link:
                failures.append(f"{name} links {link}")
        used = exported & symbols(["-u", archive])
        if used:
            failures.append(f"{name} uses {len(used)} symbols of Qt Gui or Widgets, e.g. {sorted(used)[0]}")
        print(f"{name}: {links or 'nothing'}")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
