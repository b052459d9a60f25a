#!/usr/bin/python3
"""Drives the patch box through the desktop's accessibility bus (AT-SPI).

  a11y_flow.py tree PID   prints the main window's accessible tree as counts
  a11y_flow.py bus PID    the apply flow by accessible actions
  a11y_flow.py keys PID   the same flow by keys only (xdotool key), checked on the bus

The flow: the tab "鬼剑士", the first tile's switch on, apply, the
completion dialog's text. Every wait polls a condition with a time limit.
Lines "RESULT key=value" are what the calling test reads; the exit code is 0
when the flow went through.
"""
import collections
import subprocess
import sys
import time

import pyatspi

LIMIT = 20.0


class FlowError(Exception):
    pass


def wait(what, condition, limit=LIMIT):
    end = time.monotonic() + limit
    while True:
        try:
            value = condition()
        except Exception:  # an object went away while we looked: look again
            value = None
        if value:
            return value
        if time.monotonic() > end:
            raise FlowError("timed out waiting for " + what)
        time.sleep(0.1)


def has(acc, state):
    return acc.getState().contains(state)


def showing(acc):
    return has(acc, pyatspi.STATE_SHOWING)


def walk(acc, only_showing=True):
    yield acc
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is None or (only_showing and not showing(child)):
            continue
        yield from walk(child, only_showing)


def find(root, role, name=None):
    for acc in walk(root):
        if acc.getRole() == role and (name is None or acc.name == name):
            return acc
    return None


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def top_window(pid, role, name):
    app = application(pid)
    if app is None:
        return None
    for window in app:
        if window is not None and window.getRole() == role and window.name == name and showing(window):
            return window
    return None


def main_window(pid):
    return wait("the main window on the bus", lambda: top_window(pid, pyatspi.ROLE_FRAME, "KZDNFBox"))


def act(acc, *names):
    action = acc.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in names:
            action.doAction(i)
            return
    raise FlowError("%s '%s' has none of the actions %s" % (acc.getRoleName(), acc.name, names))


def top_left(items):
    def place(acc):
        e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return (e.y, e.x)
    return min(items, key=place) if items else None


def tiles(window):
    grid = find(window, pyatspi.ROLE_LIST, "补丁库")
    if grid is None:
        return None, []
    items = [grid.getChildAtIndex(i) for i in range(grid.childCount)]
    return grid, [i for i in items if i is not None and showing(i) and i.getRole() == pyatspi.ROLE_LIST_ITEM]


def first_tile_ready(window):
    """The first tile of a settled grid (enabled, named, with its switch)."""
    grid, items = tiles(window)
    if grid is None or not has(grid, pyatspi.STATE_SENSITIVE):
        return None
    first = top_left(items)
    if first is None or not first.name or switch_of(first) is None:
        return None
    return first


def switch_of(tile):
    return find(tile, pyatspi.ROLE_CHECK_BOX)


def switch_is_on(window, name):
    """The tile named `name` shows its switch checked."""
    _, items = tiles(window)
    for tile in items:
        switch = switch_of(tile)
        if tile.name == name and switch is not None and has(switch, pyatspi.STATE_CHECKED):
            return True
    return False


def tab_selected(window, name):
    tab = find(window, pyatspi.ROLE_PAGE_TAB, name)
    return tab is not None and has(tab, pyatspi.STATE_SELECTED)


def completion_text(pid):
    dialog = wait("the completion dialog", lambda: top_window(pid, pyatspi.ROLE_DIALOG, "下载成功"), 40)
    return dialog.description


def tree(pid):
    window = main_window(pid)
    wait("the first tiles", lambda: first_tile_ready(window))
    roles = collections.Counter()
    named = 0
    total = 0
    for acc in walk(window, only_showing=False):
        total += 1
        roles[acc.getRoleName()] += 1
        named += 1 if acc.name else 0
    print("RESULT objects=%d" % total)
    print("RESULT named=%d" % named)
    print("RESULT roles=" + ", ".join("%s %d" % (r, n) for r, n in roles.most_common()))
    unnamed = collections.Counter(a.getRoleName() for a in walk(window, only_showing=False)
                                  if not a.name and actionable(a))
    print("RESULT unnamed_actionable=" + ", ".join("%s %d" % (r, n) for r, n in unnamed.most_common()))


def actionable(acc):
    try:
        action = acc.queryAction()
    except NotImplementedError:
        return False
    return any(action.getName(i) in ("Press", "Toggle") for i in range(action.nActions))


def flow_by_bus(pid):
    window = main_window(pid)
    wait("the first tiles", lambda: first_tile_ready(window))
    tab = wait("the tab 鬼剑士", lambda: find(window, pyatspi.ROLE_PAGE_TAB, "鬼剑士"))
    act(tab, "Toggle", "Press")
    wait("the tab 鬼剑士 selected", lambda: tab_selected(window, "鬼剑士"))
    first = wait("the first tile of 鬼剑士", lambda: first_tile_ready(window))
    name = first.name
    print("RESULT tile=" + name)
    act(switch_of(first), "Toggle", "Press")
    wait("the switch of " + name + " on", lambda: switch_is_on(window, name))
    start = wait("the apply button", lambda: find(window, pyatspi.ROLE_PUSH_BUTTON, "下载NPK文件"))
    act(start, "Press")
    print("RESULT message=" + completion_text(pid).replace("\n", " "))


def focused(window):
    for acc in walk(window):
        if has(acc, pyatspi.STATE_FOCUSED):
            return acc
    return None


class Keys:
    def __init__(self, window):
        self.window = window
        self.pressed = []

    def press(self, key):
        subprocess.run(["xdotool", "key", "--clearmodifiers", key], check=True)
        self.pressed.append(key)

    def until(self, what, condition, key, most):
        """Presses `key` until the focused object meets `condition`, at most `most` times."""
        for _ in range(most + 1):
            now = self.focus()
            if now is not None and condition(now):
                return now
            self.press(key)
            self.wait_focus_moved(now)
        raise FlowError("%s not reached with %s" % (what, key))

    def focus(self):
        return wait("a focused control", lambda: focused(self.window), 5)

    def wait_focus_moved(self, before):
        wait("the focus to move", lambda: focused(self.window) not in (None, before), 5)


def flow_by_keys(pid, window_id):
    window = main_window(pid)
    wait("the first tiles", lambda: first_tile_ready(window))
    subprocess.run(["xdotool", "windowactivate", "--sync", window_id], check=True)
    keys = Keys(window)
    is_tab = lambda acc: acc.getRole() == pyatspi.ROLE_PAGE_TAB
    keys.until("the tab row", is_tab, "shift+Tab", 20)
    keys.until("the tab 鬼剑士", lambda acc: is_tab(acc) and acc.name == "鬼剑士", "Right", 16)
    keys.press("space")
    wait("the tab 鬼剑士 selected", lambda: tab_selected(window, "鬼剑士"))
    first = wait("the first tile of 鬼剑士", lambda: first_tile_ready(window))
    name = first.name
    print("RESULT tile=" + name)
    keys.until("the first tile", lambda acc: acc.getRole() == pyatspi.ROLE_LIST_ITEM and acc.name == name,
               "Tab", 10)
    keys.press("space")
    wait("the switch of " + name + " on", lambda: switch_is_on(window, name))
    keys.until("the apply button", lambda acc: acc.name == "下载NPK文件", "Tab", 12)
    keys.press("Return")
    print("RESULT message=" + completion_text(pid).replace("\n", " "))
    print("RESULT keys=" + " ".join(keys.pressed))


def dump(pid):
    """The showing part of the program's tree, for a failure's output."""
    app = application(pid)
    if app is None:
        print("no application with pid %d on the bus" % pid)
        return

    def show(acc, depth):
        states = [pyatspi.stateToString(s) for s in acc.getState().getStates()
                  if s in (pyatspi.STATE_FOCUSED, pyatspi.STATE_CHECKED, pyatspi.STATE_SELECTED,
                           pyatspi.STATE_SENSITIVE)]
        print("%s%s '%s' %s" % ("  " * depth, acc.getRoleName(), acc.name, " ".join(states)))
        for i in range(acc.childCount):
            child = acc.getChildAtIndex(i)
            if child is not None and showing(child):
                show(child, depth + 1)

    for window in app:
        if window is not None:
            show(window, 0)


def run(argv):
    mode, pid = argv[1], int(argv[2])
    if mode == "tree":
        tree(pid)
    elif mode == "bus":
        flow_by_bus(pid)
    elif mode == "keys":
        flow_by_keys(pid, argv[3])
    else:
        raise FlowError("unknown mode " + mode)


if __name__ == "__main__":
    try:
        run(sys.argv)
    except FlowError as e:
        print("FAILED " + str(e))
        dump(int(sys.argv[2]))
        sys.exit(1)
