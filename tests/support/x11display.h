#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

struct xcb_connection_t;

// A connection of the test's own to the test X server, for looking at other programs' windows:
// which were made, what they are called, whose they are, what they show.
class X11Display
{
public:
    X11Display();
    ~X11Display();
    X11Display(const X11Display &) = delete;
    X11Display &operator=(const X11Display &) = delete;

    bool isOpen() const { return m_connection != nullptr; }

    // From now on, remembers every window made at the top level (as a child of the root).
    void watchNewWindows();
    // The top-level windows made since watchNewWindows().
    QList<quint32> newWindows();

    // Every window titled exactly `title`, searched through the whole tree (a window manager
    // puts the programs' windows into frames of its own).
    QList<quint32> windowsTitled(const QString &title);
    QString titleOf(quint32 window);
    quint32 pidOf(quint32 window);              // _NET_WM_PID; 0 when missing
    QSize sizeOf(quint32 window);               // empty when the window is gone
    QRect geometryOf(quint32 window);           // in its parent's coordinates; empty when gone
    bool isShown(quint32 window);               // mapped, and every window above it too
    quint32 parentOf(quint32 window);           // 0 when the window is gone
    bool isInside(quint32 window, quint32 ancestor); // ancestor is above window in the tree
    bool hasWindowManager();                    // one that says so on the root window
    QList<quint32> managedWindows();            // the window manager's _NET_CLIENT_LIST
    QImage grab(quint32 window);                // null when the window is gone or unmapped
    // Delivers a key press and its release to the window as events sent to it (not through the
    // keyboard, whose state a test must not leave behind): `keysym` is a Latin-1 letter.
    void sendKey(quint32 window, char keysym, bool shift = false);

private:
    quint32 atom(const char *name);
    quint8 keycodeOf(quint32 keysym);
    QByteArray property(quint32 window, quint32 property, quint32 type);
    void takeEvents();
    void collectTitled(quint32 window, const QString &title, int depth, QList<quint32> *found);

    xcb_connection_t *m_connection = nullptr;
    quint32 m_root = 0;
    QList<quint32> m_created;
};
