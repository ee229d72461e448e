#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 Tranzora developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks the layering: what each library's files include against its link line.

Each library folder's CMakeLists.txt names the libraries and Qt modules it links. A file
may include headers of its own library, of the libraries it links (directly or through
them) and of the Qt modules among those; nothing else. In particular a library that does
not link Qt Widgets never includes a widget header, whatever the spelling (<QLabel> or
<QtWidgets/QLabel>). No include circle may exist between the project's files, and no
circle between libraries.

    check-layout.py [--graph]     exit 1 and say why on any violation; --graph prints the
                                  library graph and the includes across libraries
"""
import os
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
QT_INCLUDE = Path("/usr/include/x86_64-linux-gnu/qt6")

# Library folders, deepest first so that app/settings wins over app.
FOLDERS = ["app/core", "app/settings", "app/secrets", "app/historyinbox", "app/history",
           "app/historywindow", "app/base", "app/recognition", "app/screenarea", "app/panes",
           "app/launch", "translation", "speech", "localization", "dialogs", "resources", "app"]

LINK_RE = re.compile(r"target_link_libraries\(\s*(\S+)([^)]*)\)", re.S)
INCLUDE_RE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def libraries():
    """folder -> (target, direct tz_ deps, direct Qt modules), and each further library of a
    folder (one that wraps the first, say) -> the folder's first"""
    libs, aliases = {}, {}
    for folder in FOLDERS:
        text = (ROOT / folder / "CMakeLists.txt").read_text()
        targets = re.findall(r"add_library\(\s*(\S+)", text)
        target = targets[0]
        deps, qt = set(), set()
        for m in LINK_RE.finditer(text):
            if m.group(1) not in targets:
                continue
            for token in m.group(2).split():
                # A library may be named inside a generator expression ($<LINK_LIBRARY:...>).
                deps |= {name for name in re.findall(r"\btz_\w+", token)
                         if name not in targets}
                if token.startswith("Qt6::"):
                    qt.add("Qt" + token[5:])
        libs[folder] = (target, deps, qt)
        aliases.update({other: target for other in targets[1:]})
    for folder, (target, deps, qt) in libs.items():
        libs[folder] = (target, {aliases.get(d, d) for d in deps}, qt)
    return libs


def closure(target, by_target):
    seen, todo = set(), [target]
    while todo:
        t = todo.pop()
        for d in by_target[t][1]:
            if d not in seen:
                seen.add(d)
                todo.append(d)
    return seen


QT_MODULE_OF = {}


def qt_module(header):
    """The Qt module a <...> header belongs to, or None for a non-Qt header."""
    if "/" in header:
        first = header.split("/")[0]
        return first if first.startswith("Qt") else None
    if header in QT_MODULE_OF:
        return QT_MODULE_OF[header]
    module = None
    if header.startswith("Q") or header.startswith("q"):
        for d in sorted(QT_INCLUDE.glob("Qt*")):
            if (d / header).exists():
                module = d.name
                break
    QT_MODULE_OF[header] = module
    return module


# Modules that each module brings with it (what linking it makes available).
QT_IMPLIES = {"QtWidgets": {"QtGui", "QtCore"}, "QtGui": {"QtCore"},
              "QtNetwork": {"QtCore"}, "QtPrintSupport": {"QtWidgets", "QtGui", "QtCore"},
              "QtDBus": {"QtCore"}, "QtSql": {"QtCore"}, "QtTest": {"QtCore"},
              "QtCore": set()}


def folder_of(path):
    rel = path.relative_to(ROOT).as_posix()
    for folder in FOLDERS:
        if rel.startswith(folder + "/"):
            return folder
    return None


def main():
    graph_wanted = "--graph" in sys.argv
    libs = libraries()
    by_target = {t: (f, deps, qt) for f, (t, deps, qt) in libs.items()}
    problems = []

    # Library circles.
    for target in by_target:
        if target in closure(target, by_target):
            problems.append(f"library circle through {target}")

    files = [p for f in FOLDERS for p in (ROOT / f).glob("*")
             if p.suffix in (".h", ".cpp", ".in") and folder_of(p) == f]
    file_edges = {}
    cross = set()
    for path in files:
        folder = folder_of(path)
        target, _, _ = libs[folder]
        allowed = closure(target, by_target) | {target}
        qt_allowed = set()
        for t in allowed:
            for module in by_target[t][2]:
                qt_allowed |= {module} | QT_IMPLIES.get(module, set())
        qt_allowed.add("QtCore") if any(by_target[t][2] for t in allowed) else None
        rel = path.relative_to(ROOT).as_posix()
        edges = file_edges.setdefault(rel, set())
        for kind, header in INCLUDE_RE.findall(path.read_text(errors="replace")):
            if kind == '"':
                if header.startswith("ui_"):
                    owner = "resources"
                    dep_rel = None
                else:
                    dep = ROOT / header
                    if not dep.exists():
                        dep = ROOT / (header + ".in")
                    if not dep.exists():
                        continue  # generated next to the source (moc) or a test's own
                    owner = folder_of(dep)
                    dep_rel = dep.relative_to(ROOT).as_posix()
                owner_target = libs[owner][0]
                if owner_target not in allowed:
                    problems.append(f"{rel} includes {header} of {owner_target}, "
                                    f"which {target} does not link")
                if owner_target != target:
                    cross.add((target, owner_target))
                if dep_rel:
                    edges.add(dep_rel)
            else:
                module = qt_module(header)
                if module and module not in qt_allowed:
                    problems.append(f"{rel} includes <{header}> of {module}, which "
                                    f"{target} does not link")

    # File circles: depth-first search with colours.
    colour = {}
    stack = []

    def visit(node):
        colour[node] = 1
        stack.append(node)
        for nxt in sorted(file_edges.get(node, ())):
            if colour.get(nxt) == 1:
                circle = stack[stack.index(nxt):] + [nxt]
                problems.append("include circle: " + " -> ".join(circle))
            elif colour.get(nxt) is None:
                visit(nxt)
        stack.pop()
        colour[node] = 2

    for node in sorted(file_edges):
        if colour.get(node) is None:
            visit(node)

    if graph_wanted:
        print("Libraries and what each may use (direct links):")
        for folder in FOLDERS:
            target, deps, qt = libs[folder]
            print(f"  {target:16} {folder + '/':14} -> "
                  + ", ".join(sorted(deps) + sorted(qt)))
        print("Includes across libraries (from -> to):")
        for a, b in sorted(cross):
            print(f"  {a} -> {b}")
    for p in problems:
        print("layout: " + p, file=sys.stderr)
    if not problems:
        print(f"layout: {len(files)} files in {len(libs)} libraries; every include is "
              "allowed by its library's links; no include circle")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
