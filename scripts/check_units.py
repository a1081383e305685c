#!/usr/bin/env python3
"""Fails when two units of the source tree need each other.

A unit is a header and the .cpp file of the same name beside it (Game.h and
Game.cpp), or a file without such a partner on its own. Unit A needs unit B
when a file of A includes a header of B, and through a chain of such needs
A needs every unit it reaches. Two units that reach each other are one unit
in two places: neither builds, reads or tests without the other. This script
lists every such group with one chain around it, each link with the line that
makes it, and exits 1; with none it exits 0.

Quoted includes are resolved as the compiler does with the build's include
folders: first beside the including file, then in every folder of the tree
(the build adds each layer's folder, so headers are included by their bare
names). An include that resolves nowhere in the tree (Qt's, the standard
library's, a generated file) is not a need between units. A name that two
folders of the tree hold is reported, since the build would take either.

    scripts/check_units.py [ROOT]        (ROOT: default src/ beside this script)
"""

import os
import re
import sys
from collections import deque

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")


def source_files(root):
    for folder, subfolders, names in os.walk(root):
        subfolders.sort()
        for name in sorted(names):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(folder, name)


def unit_of(path, root):
    return os.path.splitext(os.path.relpath(path, root))[0]


def resolve(name, including, folders):
    """The files of the tree that #include "name" in `including` may mean."""
    beside = os.path.normpath(os.path.join(os.path.dirname(including), name))
    if os.path.isfile(beside):
        return [beside]
    found = []
    for folder in folders:
        candidate = os.path.normpath(os.path.join(folder, name))
        if os.path.isfile(candidate):
            found.append(candidate)
    return found


def strongly_connected(nodes, edges):
    """Tarjan's algorithm, without recursion: the groups of nodes that reach each other."""
    index, low, on_stack, stack, groups = {}, {}, set(), [], []
    counter = 0
    for start in nodes:
        if start in index:
            continue
        work = [(start, iter(sorted(edges.get(start, ()))))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, successors = work[-1]
            advanced = False
            for successor in successors:
                if successor not in index:
                    index[successor] = low[successor] = counter
                    counter += 1
                    stack.append(successor)
                    on_stack.add(successor)
                    work.append((successor, iter(sorted(edges.get(successor, ())))))
                    advanced = True
                    break
                if successor in on_stack:
                    low[node] = min(low[node], index[successor])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == node:
                        break
                groups.append(sorted(group))
    return groups


def shortest_cycle(start, group, edges):
    """The shortest chain of needs from start back to start within the group."""
    members = set(group)
    came_from = {}
    queue = deque([start])
    while queue:
        node = queue.popleft()
        for successor in sorted(edges.get(node, ())):
            if successor not in members:
                continue
            if successor == start:
                chain = [node]
                while chain[-1] != start:
                    chain.append(came_from[chain[-1]])
                chain.reverse()
                return chain + [start]
            if successor not in came_from:
                came_from[successor] = node
                queue.append(successor)
    return [start, start]


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(here, "..", "src"))
    if not os.path.isdir(root):
        print(f"check_units: {root}: not a folder", file=sys.stderr)
        return 2

    files = list(source_files(root))
    folders = sorted({os.path.dirname(f) for f in files})
    units = sorted({unit_of(f, root) for f in files})
    edges = {}  # unit -> the units it needs
    evidence = {}  # (unit, unit) -> 'file:line includes "name"'
    problems = 0
    for path in files:
        unit = unit_of(path, root)
        with open(path, encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                name = match.group(1)
                targets = resolve(name, path, folders)
                where = f"{os.path.relpath(path, root)}:{number}"
                if len(targets) > 1:
                    shown = ", ".join(os.path.relpath(t, root) for t in targets)
                    print(f'{where}: error: "{name}" is ambiguous: {shown}')
                    problems += 1
                    continue
                if not targets:
                    continue
                needed = unit_of(targets[0], root)
                if needed == unit:
                    continue
                edges.setdefault(unit, set()).add(needed)
                evidence.setdefault((unit, needed), f'{where} includes "{name}"')

    for group in strongly_connected(units, edges):
        if len(group) < 2:
            continue
        problems += 1
        chain = shortest_cycle(group[0], group, edges)
        print(f"error: these units need each other: {', '.join(group)}")
        print(f"  chain: {' -> '.join(chain)}")
        for a, b in zip(chain, chain[1:]):
            print(f"    {a} -> {b}: {evidence[(a, b)]}")

    if problems:
        return 1
    print(f"check_units: {len(units)} units under {root}, none needs one that needs it")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
