#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

struct xcb_connection_t;
class QSocketNotifier;

// The top-level window libmpv draws into (its `wid`), made by us so that nobody sees it before it
// is where it belongs. It is titled "Preview" and carries our process id from the moment it
// exists, but stays unmapped and out of the window manager's hands (override-redirect): the
// program that started us learns its id from our standard output (see Player), moves it into its
// panel and shows it there, the picture never drawn anywhere else first. When nobody has taken it a second after the first frame (the
// tool run on its own, or a program that gave up looking), it shows itself as an ordinary window.
//
// The keys P and Q the program sends to it, and a window manager's close button, are passed on.
class VideoWindow : public QObject
{
public:
    // How long after the first frame the window waits to be taken before it shows itself.
    static constexpr int kAdoptionGrace = 1000;

    VideoWindow(int width, int height);
    ~VideoWindow() override;

    // Connects to the X server and reserves the window's id; false (with the reason) when there
    // is no server to talk to.
    bool open(QString *error);
    // The id libmpv is to draw into; the window itself exists only after create().
    quint32 id() const { return m_window; }
    // Makes the window, unmapped; false (with the reason) when the server refused.
    bool create(QString *error);
    // The first frame is ready: shows the window itself unless it is taken within the grace.
    void frameReady();
    // Moved into another window (the program's panel).
    bool isAdopted() const { return m_adopted; }

    // The key P or Q (either case) arrived; the letter is given in lower case.
    std::function<void(char)> keyPressed;
    // The window manager's close button.
    std::function<void()> closeRequested;

private:
    quint32 atom(const char *name);
    void setText(quint32 property, quint32 type, const QByteArray &text);
    void takeEvents();
    void showOnItsOwn();
    char letterOf(quint8 keycode, quint16 state) const;

    int m_width;
    int m_height;
    xcb_connection_t *m_c = nullptr;
    quint32 m_root = 0;
    quint32 m_window = 0;
    quint32 m_visualBlack = 0;
    bool m_created = false;
    bool m_adopted = false;
    bool m_shown = false;   // shown on its own
    bool m_mapped = false;  // mapped, wherever it is
    quint32 m_deleteAtom = 0;
    QList<quint32> m_keysyms; // the keyboard map: keysymsPerCode entries per key code
    int m_keysymsPerCode = 0;
    int m_minKeycode = 0;
    QSocketNotifier *m_notifier = nullptr;
    QTimer m_grace;
};
