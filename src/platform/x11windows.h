#pragma once

#include <QString>

// Other programs' windows on the X server: finding the player's window and sending it keys.
// A connection of its own is opened on first use; without an X server every call finds
// nothing and sends nothing.
namespace X11Windows {

// Whether an X server answers.
bool Available();

// The top-level window titled exactly `title` that the process `pid` made (its _NET_WM_PID),
// looked for among the managed windows, the root's children (shown or not, and those no window
// manager handles) and, without a manager's list, through the frames; 0 if none. Another
// program's window with the same title is never returned.
quint32 FindWindowOfProcess(const QString &title, qint64 pid);

// Whether the window manager is done placing the window: it has framed it and shows the frame,
// or it never handles the window (override-redirect), or no window manager runs. Taking a
// managed window over before that leaves it unmapped or wrongly sized.
bool IsSettled(quint32 window);

// Makes `window` a child of `parent` at `x`, `y` with the given size, and shows it. True when it
// is there afterwards (a window manager may still be letting go of it: callers check again).
bool PlaceInside(quint32 window, quint32 parent, int x, int y, int width, int height);
// Whether `window` is a shown child of `parent` of the given size.
bool IsPlacedInside(quint32 window, quint32 parent, int width, int height);

// The process (_NET_WM_PID) of the window that holds the keyboard focus, or of the nearest
// window above it that names one; 0 when nothing has the focus or no window says.
qint64 FocusedWindowProcess();

// Delivers a key press and then its release of the Latin-1 letter `letter` to the window, as
// events sent to it (not through the keyboard). False when there is no server or no such key.
bool SendKey(quint32 window, char letter);

} // namespace X11Windows
