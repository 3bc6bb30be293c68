#!/usr/bin/python3
"""Closes an X window the way a window manager's close button does: a
WM_DELETE_WINDOW client message. xdotool of Debian 12 has no windowclose.

Usage: xclose.py WINDOW_ID   (decimal or 0x hex; uses $DISPLAY)
"""
import sys

from Xlib import X, display, protocol


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: xclose.py WINDOW_ID\n")
        return 2
    d = display.Display()
    window = d.create_resource_object("window", int(sys.argv[1], 0))
    protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    if delete not in (window.get_wm_protocols() or []):
        sys.stderr.write("window does not take WM_DELETE_WINDOW\n")
        return 1
    event = protocol.event.ClientMessage(
        window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(event, event_mask=X.NoEventMask)
    d.sync()
    return 0


if __name__ == "__main__":
    sys.exit(main())
