#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads a running program's widgets the way a screen reader does (AT-SPI) and prints JSON.

  atspi_read.py tree PID        the program's windows: role, name, description, states,
                                labelled-by names and children of every object
  atspi_read.py walk PID N      presses Tab N times (xdotool) and after each press prints the
                                focused object (role and name)
  atspi_read.py tabto PID NAME N  presses Tab (at most N times) until NAME has the focus;
                                prints whether it got there
  atspi_read.py rows PID        the number of rows of every table
  atspi_read.py cells PID       the names of the cells of every table, row by row
  atspi_read.py press PID NAME  presses the enabled button NAME through its action, without any
                                input event; prints whether there was one to press

The accessibility bus is the one in AT_SPI_BUS_ADDRESS.
"""
import json
import subprocess
import sys
import time

import pyatspi


def find_app(pid, timeout=20.0):
    end = time.time() + timeout
    while time.time() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == pid and app.childCount > 0:
                    return app
            except Exception:
                pass
        time.sleep(0.2)
    sys.exit("no accessible application with process id %d" % pid)


def node(acc, depth=0):
    states = acc.getState().getStates()
    labels = []
    for rel in acc.getRelationSet():
        if rel.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            labels += [rel.getTarget(i).name for i in range(rel.getNTargets())]
    out = {
        "role": acc.getRoleName(),
        "name": acc.name or "",
        "description": acc.description or "",
        "states": sorted(pyatspi.stateToString(s) for s in states),
        "labelledBy": labels,
        "children": [],
    }
    if depth < 40:
        for i in range(acc.childCount):
            child = acc.getChildAtIndex(i)
            if child is not None:
                out["children"].append(node(child, depth + 1))
    return out


def all_nodes(acc):
    yield acc
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            yield from all_nodes(child)


def focused(app):
    for acc in all_nodes(app):
        st = acc.getState()
        if st.contains(pyatspi.STATE_FOCUSED) and acc.getRoleName() not in ("table cell", "frame", "application"):
            return {"role": acc.getRoleName(), "name": acc.name or ""}
    return {"role": "", "name": ""}


def main():
    command, pid = sys.argv[1], int(sys.argv[2])
    app = find_app(pid)
    if command == "tree":
        print(json.dumps([node(app.getChildAtIndex(i)) for i in range(app.childCount)]))
    elif command == "walk":
        steps = [focused(app)]
        for _ in range(int(sys.argv[3])):
            subprocess.run(["xdotool", "key", "Tab"], check=True)
            time.sleep(0.25)
            steps.append(focused(app))
        print(json.dumps(steps))
    elif command == "tabto":
        name, presses = sys.argv[3], int(sys.argv[4])
        for _ in range(presses):
            if focused(app)["name"] == name:
                break
            subprocess.run(["xdotool", "key", "Tab"], check=True)
            time.sleep(0.25)
        print(json.dumps([focused(app)["name"] == name]))
    elif command == "rows":
        rows = []
        for acc in all_nodes(app):
            if acc.getRoleName() in ("table", "tree table", "tree"):
                try:
                    rows.append(acc.queryTable().nRows)
                except NotImplementedError:
                    pass
        print(json.dumps(rows))
    elif command == "cells":
        cells = []
        for acc in all_nodes(app):
            if acc.getRoleName() in ("table", "tree table", "tree"):
                try:
                    table = acc.queryTable()
                except NotImplementedError:
                    continue
                for r in range(table.nRows):
                    cells.append([(table.getAccessibleAt(r, c).name or "") for c in range(table.nColumns)])
        print(json.dumps(cells))
    elif command == "press":
        name = sys.argv[3]
        for acc in all_nodes(app):
            if acc.getRoleName() == "push button" and acc.name == name \
                    and acc.getState().contains(pyatspi.STATE_ENABLED):
                acc.queryAction().doAction(0)
                print(json.dumps([True]))
                return
        print(json.dumps([False]))
    else:
        sys.exit("unknown command " + command)


if __name__ == "__main__":
    main()
