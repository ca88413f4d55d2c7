"""Presses a button of the app's window titled argv[1], named argv[2], through the
accessibility tree, as a person's pointer would. For dialogs whose keyboard path differs
between themes (the folder chooser). Runs with Debian's Python, which has the bindings."""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def descendants(node):
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is None:
            continue
        yield child
        yield from descendants(child)


def find_button(title, name):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None:
            continue
        for j in range(app.get_child_count()):
            window = app.get_child_at_index(j)
            if window is None or window.get_name() != title:
                continue
            for node in descendants(window):
                if node.get_role() == Atspi.Role.PUSH_BUTTON and node.get_name() == name:
                    return node
    return None


def main():
    title, name = sys.argv[1], sys.argv[2]
    deadline = time.monotonic() + 15
    while True:
        button = find_button(title, name)
        if button is not None:
            Atspi.Action.do_action(button, 0)
            return 0
        if time.monotonic() > deadline:
            print(f"no button {name!r} in a window titled {title!r}", file=sys.stderr)
            return 1
        time.sleep(0.2)


if __name__ == "__main__":
    sys.exit(main())
