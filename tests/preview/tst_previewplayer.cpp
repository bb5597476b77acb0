// SPDX-License-Identifier: GPL-3.0-or-later
// The player's window as the desktop sees it while the preview takes it, under a window manager:
// it leaves the root only for the panel, is never shown at the top level nor handed to the
// window manager, and a window of another process titled "Preview", shown or not, is never taken.
// needs: x11

#include "desktop.h"
#include "testsupport.h"
#include "x11display.h"

#include "base/toolsettings.h"
#include "preview/previewcommand.h"
#include "preview/previewplayer.h"

#include <QSignalSpy>
#include <QtTest>
#include <QtWidgets/QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

// What happens at the top level, seen through a connection of our own that listens to the root:
// every window shown there and every window taken away from it, with where it went.
class RootWatch
{
public:
    RootWatch()
    {
        m_c = xcb_connect(nullptr, nullptr);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_c, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_c);
    }
    ~RootWatch() { xcb_disconnect(m_c); }

    xcb_connection_t *connection() const { return m_c; }
    quint32 root() const { return m_root; }

    // Reads every event sent so far.
    void take()
    {
        free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
        while (xcb_generic_event_t *e = xcb_poll_for_event(m_c)) {
            const int type = e->response_type & 0x7f;
            if (type == XCB_MAP_NOTIFY) {
                const auto *m = reinterpret_cast<xcb_map_notify_event_t *>(e);
                if (m->event == m_root)
                    shownAtTop << m->window;
            } else if (type == XCB_REPARENT_NOTIFY) {
                const auto *r = reinterpret_cast<xcb_reparent_notify_event_t *>(e);
                if (r->event == m_root && r->parent != m_root)
                    movedTo.insert(r->window, r->parent);
            }
            free(e);
        }
    }

    QList<quint32> shownAtTop;
    QMultiHash<quint32, quint32> movedTo;

private:
    xcb_connection_t *m_c;
    quint32 m_root;
};

quint32 internAtom(xcb_connection_t *c, const char *name)
{
    auto *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const quint32 a = r ? r->atom : 0;
    free(r);
    return a;
}

// A window titled "Preview" made the way a player could make its own, claiming to belong to
// the process `pid` (any client may set a window's _NET_WM_PID).
quint32 makeForeignPreview(xcb_connection_t *c, quint32 root, bool overrideRedirect, bool shown, qint64 pid)
{
    const quint32 w = xcb_generate_id(c);
    const uint32_t values[] = {uint32_t(overrideRedirect)};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root, 700, 500, 320, 240, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, values);
    const QByteArray title("Preview");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, title.size(), title.data());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, internAtom(c, "_NET_WM_NAME"), internAtom(c, "UTF8_STRING"), 8,
                        title.size(), title.data());
    const uint32_t claimed = uint32_t(pid);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, internAtom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &claimed);
    if (shown)
        xcb_map_window(c, w);
    xcb_flush(c);
    return w;
}

// A window with a panel of the preview's size, shown, as the main window holds its player.
struct Host
{
    Host()
    {
        window.resize(400, 300);
        panel.setGeometry(20, 20, 263, 196);
        window.show();
    }
    QWidget window;
    QWidget panel{&window};
};

} // namespace

class TestPreviewPlayer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void neverShownOutsideThePanel();
    void takesOnlyItsOwnWindow_data();
    void takesOnlyItsOwnWindow();
    void endsAPlayerItDidNotTake();

private:
    Desktop::WindowManager m_wm;
    X11Display m_x;
    QTemporaryDir m_home;
};

void TestPreviewPlayer::initTestCase()
{
    QVERIFY2(m_x.isOpen(), "no X server");
    QVERIFY2(m_wm.start(), "openbox is needed");
    QVERIFY(TestSupport::setUpPaths(m_home.path()));
}

void TestPreviewPlayer::neverShownOutsideThePanel()
{
    Host host;
    QVERIFY(QTest::qWaitForWindowExposed(&host.window));
    PreviewPlayer player(&host.panel);
    QSignalSpy adopted(&player, &PreviewPlayer::adopted);

    RootWatch watch;
    // Started twice in a row, as a seek does: the second player's window must not show either.
    for (int second : {0, 2}) {
        QVERIFY(player.start(PreviewCommand(AccessToken(), TestSupport::fixture(QStringLiteral("moving_320x240.mp4")), second)));
        const qint64 pid = player.processId();
        // Watched closely from the start to well after the first frame.
        for (int i = 0; i < 60 || !player.isEmbedded(); ++i) {
            QVERIFY2(i < 200, "the player's window was not taken");
            QTest::qWait(20);
            for (quint32 w : m_x.managedWindows())
                QVERIFY2(m_x.pidOf(w) != pid, "the player's window was handed to the window manager");
        }
        watch.take();
        const quint32 w = player.window();
        QCOMPARE(qint64(m_x.pidOf(w)), pid);
        QVERIFY(m_x.isInside(w, quint32(host.window.winId())));
        QVERIFY(m_x.isShown(w));
        for (quint32 shown : std::as_const(watch.shownAtTop))
            QVERIFY2(m_x.pidOf(shown) != pid, "the player's window was shown at the top level");
        QVERIFY2(!watch.shownAtTop.contains(w), "the player's window was shown at the top level");
        QVERIFY(watch.movedTo.contains(w));
        for (quint32 parent : watch.movedTo.values(w))
            QVERIFY2(parent == quint32(host.panel.winId()), "the player's window was taken from the root into something else");
        player.forget();
    }
    QCOMPARE(adopted.size(), 2);
    player.end();
}

void TestPreviewPlayer::takesOnlyItsOwnWindow_data()
{
    QTest::addColumn<bool>("overrideRedirect");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("claimsThePlayer"); // its _NET_WM_PID names the player, not its maker
    QTest::addRow("an ordinary window, shown") << false << true << false;
    QTest::addRow("a window no manager handles, unmapped") << true << false << false;
    QTest::addRow("a window no manager handles, shown") << true << true << false;
    QTest::addRow("unmapped, claiming the player's process") << true << false << true;
    QTest::addRow("an ordinary window claiming the player's process") << false << true << true;
}

void TestPreviewPlayer::takesOnlyItsOwnWindow()
{
    QFETCH(bool, overrideRedirect);
    QFETCH(bool, shown);
    QFETCH(bool, claimsThePlayer);
    RootWatch watch;
    Host host;
    QVERIFY(QTest::qWaitForWindowExposed(&host.window));
    PreviewPlayer player(&host.panel);
    // There before the player's, so the first one a search would meet.
    quint32 foreign = 0;
    if (!claimsThePlayer)
        foreign = makeForeignPreview(watch.connection(), watch.root(), overrideRedirect, shown, getpid());
    QVERIFY(player.start(PreviewCommand(AccessToken(), TestSupport::fixture(QStringLiteral("moving_320x240.mp4")), 0)));
    if (claimsThePlayer)
        foreign = makeForeignPreview(watch.connection(), watch.root(), overrideRedirect, shown, player.processId());
    QVERIFY(m_x.windowsTitled(QStringLiteral("Preview")).contains(foreign));
    QVERIFY(QTest::qWaitFor([&] { return player.isEmbedded(); }, 8000));
    QVERIFY(player.window() != foreign);
    QCOMPARE(qint64(m_x.pidOf(player.window())), player.processId());
    QVERIFY(!m_x.isInside(foreign, quint32(host.window.winId())));
    QCOMPARE(m_x.isShown(foreign), shown);
    player.end();
    xcb_destroy_window(watch.connection(), foreign);
    xcb_flush(watch.connection());
}

// A player whose window does not come within the search would show it on the desktop later:
// it is ended. Held stopped from the start, it cannot make its window in time.
void TestPreviewPlayer::endsAPlayerItDidNotTake()
{
    Host host;
    QVERIFY(QTest::qWaitForWindowExposed(&host.window));
    PreviewPlayer player(&host.panel);
    player.setSearchTries(3);
    QSignalSpy notFound(&player, &PreviewPlayer::notFound);
    QVERIFY(player.start(PreviewCommand(AccessToken(), TestSupport::fixture(QStringLiteral("moving_320x240.mp4")), 0)));
    const qint64 pid = player.processId();
    QVERIFY(pid > 0 && ::kill(pid_t(pid), SIGSTOP) == 0);
    QVERIFY(QTest::qWaitFor([&] { return notFound.size() == 1; }, 5000));
    QVERIFY(!player.isEmbedded());
    QVERIFY2(QTest::qWaitFor([&] { return !player.isRunning(); }, 3000), "the player it gave up on still runs");
    QVERIFY(!TestSupport::ownChildrenNamed(QStringLiteral("viewcore")).contains(pid));
}

QTEST_MAIN(TestPreviewPlayer)
#include "tst_previewplayer.moc"
