#pragma once

#include <QString>
#include <QStringList>

// Other programs' windows on the X server: taking the player's window in and sending it keys.
// A connection of its own is opened on first use; without an X server every call finds
// nothing and sends nothing.
namespace X11Windows {

// Whether an X server answers.
bool Available();

// The displays (":0", ":1" ...) of the X servers of this account that listen on this machine,
// found by their sockets in `socketFolder`, in number order; an X server need not be the one
// DISPLAY names (XWayland running while DISPLAY is unset).
QStringList OwnDisplays(const QString &socketFolder = QStringLiteral("/tmp/.X11-unix"));

// Whether the window manager is done placing the window: it has framed it and shows the frame,
// or it never handles the window (override-redirect), or no window manager runs. Taking a
// managed window over before that leaves it unmapped or wrongly sized.
bool IsSettled(quint32 window);

// Makes `window` a child of `parent` at `x`, `y` with the given size, and shows it. True when it
// is there afterwards (a window manager may still be letting go of it: callers check again).
bool PlaceInside(quint32 window, quint32 parent, int x, int y, int width, int height);
// Whether `window` is a shown child of `parent` of the given size.
bool IsPlacedInside(quint32 window, quint32 parent, int width, int height);

// Whether the keyboard focus is on `window` or on a window inside it.
bool HoldsFocus(quint32 window);

// Delivers a key press and then its release of the Latin-1 letter `letter` to the window, as
// events sent to it (not through the keyboard). False when there is no server or no such key.
bool SendKey(quint32 window, char letter);

} // namespace X11Windows
