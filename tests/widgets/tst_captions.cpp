// SPDX-License-Identifier: GPL-3.0-or-later
// needs: x11
#include "app/application.h"
#include "ui/aboutwindow.h"
#include "ui/logwindow.h"
#include "widgets/messages.h"
#include "testsupport.h"

#include <QtTest>
#include <QtWidgets/QPushButton>

#include <xcb/xcb.h>

namespace {

// A text property of a window as the window manager reads it; "(none)" when it is not set.
QString windowProperty(QWidget *w, const char *name)
{
    // Reads over the application's own xcb connection, so the value is what the X server holds,
    // not what Qt keeps for the widget.
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11->connection();
    // only_if_exists is 0, so a name the server has not seen yet still gets an atom.
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    // Asks for up to 1024 32-bit units, that is 4096 bytes, of any type, starting at offset 0.
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, xcb_window_t(w->winId()), atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    // The atom reply is allocated by xcb and is freed once its atom has been used.
    free(atom);
    QString value = QStringLiteral("(none)");
    // An unset property comes back with type XCB_NONE and leaves "(none)", as does a null reply.
    if (reply && reply->type != XCB_NONE)
        value = QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(reply)),
                                  xcb_get_property_value_length(reply));
    free(reply);
    return value;
}

// Both title properties, which must agree.
QString xTitle(QWidget *w)
{
    const QString net = windowProperty(w, "_NET_WM_NAME");
    const QString old = windowProperty(w, "WM_NAME");
    // When the two properties agree, one value is returned, so a single comparison checks both;
    // otherwise both are joined, for example "LOG / (none)", which fails with both visible.
    return net == old ? net : net + " / " + old;
}

} // namespace

// Captions of the message boxes and windows, read from the X server under the program's own
// application object: exactly as given, with no program name added, an empty one empty.
class TestCaptions : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_root;

private slots:
    void initTestCase()
    {
        QVERIFY(TestSupport::setUpPaths(m_root.filePath("home")));
    }

    void messageBoxes_data()
    {
        QTest::addColumn<Messages::Kind>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("icon");
        // buttons and icon are kept as ints, so they compare with the box's values cast the same
        // way.
        QTest::newRow("plain") << Messages::Kind::Plain << "Clipwright" << int(QMessageBox::Ok) << int(QMessageBox::NoIcon);
        QTest::newRow("confirmation") << Messages::Kind::Confirm << "Clipwright"
                                      << int(QMessageBox::Yes | QMessageBox::No) << int(QMessageBox::Question);
        QTest::newRow("rejected file") << Messages::Kind::Information << "Clipwright" << int(QMessageBox::Yes)
                                       << int(QMessageBox::Information);
        QTest::newRow("guards") << Messages::Kind::Warning << "System Message" << int(QMessageBox::Ok)
                                << int(QMessageBox::Warning);
        QTest::newRow("error") << Messages::Kind::Error << "Clipwright" << int(QMessageBox::Ok) << int(QMessageBox::Critical);
        // An empty caption must still be set on both properties, as an empty string; an unset one
        // would read "(none)".
        QTest::newRow("empty caption") << Messages::Kind::Untitled << "" << int(QMessageBox::Ok) << int(QMessageBox::NoIcon);
    }
    void messageBoxes()
    {
        QFETCH(Messages::Kind, kind);
        QFETCH(QString, title);
        QFETCH(int, buttons);
        QFETCH(int, icon);
        // The owner sits at a known place, so the position of the box can be checked against it.
        QWidget owner;
        owner.setGeometry(100, 80, 300, 200);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));

        QString seenTitle;
        int seenButtons = -1;
        int seenIcon = -1;
        QPoint seenPos;
        // Messages::Show blocks in the box's own event loop, so a timer polls every 50 ms until an
        // exposed modal message box appears, reads it, and closes it.
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !QTest::qWaitForWindowExposed(box))
                return;
            poll.stop();
            QTest::qWait(100); // anything Qt would still change comes before this
            seenTitle = xTitle(box);
            seenButtons = int(box->standardButtons());
            seenIcon = int(box->icon());
            seenPos = box->pos();
            // done(0) ends the box's loop, so Show returns and the comparisons below run.
            box->done(0);
        });
        poll.start(50);
        Messages::Show(kind, &owner, "text");
        QCOMPARE(seenTitle, title);
        QCOMPARE(seenButtons, buttons);
        QCOMPARE(seenIcon, icon);
        // Only these two kinds are checked for position: the owner's corner (100, 80) moved by
        // (310, 150), that is (410, 230).
        if (kind == Messages::Kind::Confirm || kind == Messages::Kind::Information)
            QCOMPARE(seenPos, QPoint(100 + 310, 80 + 150));
    }

    void windows()
    {
        TlogFrm log;
        log.show();
        QVERIFY(QTest::qWaitForWindowExposed(&log));
        QCOMPARE(xTitle(&log), QString("LOG"));

        // The about window is given a link opener that reports success without opening anything.
        TaboutFrm about([](const QUrl &) { return true; });
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QCOMPARE(xTitle(&about), QString("About - Clipwright"));
    }
};

int main(int argc, char *argv[])
{
    // main is written out instead of using QTEST_MAIN, so that the program's TApplication is the
    // application object the captions are read under.
    TApplication app(argc, argv);
    TestCaptions test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_captions.moc"
