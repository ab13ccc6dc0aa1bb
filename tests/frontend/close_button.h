// The window's close button as a window manager presses it: the
// WM_DELETE_WINDOW message to the window that asks for it.
#pragma once
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

// Searches depth first and tests w before its children, so a parent that lists delete_window is
// returned ahead of anything inside it. The result is 0 when no window lists it.
inline Window find_closable_window(Display* d, Window w, Atom delete_window) {
    Atom* protocols = nullptr;
    int count = 0;
    if (XGetWMProtocols(d, w, &protocols, &count)) {
        bool closable = false;
        for (int i = 0; i < count; ++i) closable |= protocols[i] == delete_window;
        XFree(protocols);
        if (closable) return w;
    }
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &n)) {
        for (unsigned int i = 0; i < n && !found; ++i) found = find_closable_window(d, children[i], delete_window);
        if (children) XFree(children);
    }
    return found;
}

// True means a window was found and the message sent, not that the program has closed. False
// covers both a display that cannot be opened and no matching window.
inline bool press_close_button(const std::string& display) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return false;
    Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False), delete_window = XInternAtom(d, "WM_DELETE_WINDOW", False);
    Window w = find_closable_window(d, DefaultRootWindow(d), delete_window);
    if (w) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = protocols;
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(delete_window);
        e.xclient.data.l[1] = CurrentTime;
        // With an empty event mask the X server delivers the event to the client that created the
        // window, so the program gets it without having selected anything.
        XSendEvent(d, w, False, NoEventMask, &e);
        XFlush(d);
    }
    XCloseDisplay(d);
    return w != 0;
}
