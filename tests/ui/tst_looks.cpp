#include "formfixture.h"

#include "widgets/imagepanel.h"

#include <QMimeData>
#include <QtTest>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QTreeView>

// Looks that help: the profile list shows whole names (its popup and its hint), and the list
// lights up while files are dragged over it.
class TestLooks : public QObject
{
    Q_OBJECT
private:
    FormFixture m_w;

    // Sends a drag that carries `mime` into `target`, then lets it leave or drops it.
    static void drag(QWidget *target, QMimeData *mime, QEvent::Type end, const std::function<void()> &whileOver)
    {
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        whileOver();
        if (end == QEvent::DragLeave) {
            QDragLeaveEvent leave;
            QApplication::sendEvent(target, &leave);
        } else {
            QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &drop);
        }
    }
    bool lit() const { return m_w.form->listview->property("dropTarget").toBool(); }

private slots:
    void init()
    {
        m_w.renew();
        m_w.start();
    }
    void cleanup() { m_w.stop(); }

    // The popup is wide enough for the longest name, one added later included; the box's hint
    // is the whole chosen name.
    void profileNamesWhole()
    {
        QComboBox *box = m_w.form->profileBox;
        const QString longName = QStringLiteral("A profile of my own with a really rather long name for the phone (*.mp4)");
        box->addItem(longName);
        const QFontMetrics metrics(box->view()->font());
        for (int i = 0; i < box->count(); ++i)
            QVERIFY2(box->view()->minimumWidth() >= metrics.horizontalAdvance(box->itemText(i)), qPrintable(box->itemText(i)));
        QVERIFY(metrics.horizontalAdvance(longName) > box->width()); // the box alone would cut it
        QCOMPARE(box->toolTip(), box->currentText());
        box->setCurrentIndex(box->count() - 1);
        QCOMPARE(box->toolTip(), longName);
    }

    // Files dragged over the list or its empty panel light it; other drags do not; leaving or
    // dropping puts the light out.
    void dropHighlight_data()
    {
        QTest::addColumn<bool>("files");
        QTest::addColumn<bool>("onPanel");
        QTest::addColumn<int>("end");
        QTest::newRow("files over the empty panel, left") << true << true << int(QEvent::DragLeave);
        QTest::newRow("files over the list, dropped") << true << false << int(QEvent::Drop);
        QTest::newRow("text over the list") << false << false << int(QEvent::DragLeave);
    }
    void dropHighlight()
    {
        QFETCH(bool, files);
        QFETCH(bool, onPanel);
        QFETCH(int, end);
        TForm1 &f = *m_w.form;
        if (!onPanel)
            f.listview->show();
        QWidget *target = onPanel ? static_cast<QWidget *>(f.listPanel) : f.listview->viewport();
        QMimeData mime;
        if (files)
            mime.setUrls({QUrl::fromLocalFile(TestSupport::fixture("audio_only.mp3"))});
        else
            mime.setText(QStringLiteral("just text"));
        QVERIFY(!lit());
        drag(target, &mime, QEvent::Type(end), [&] {
            QCOMPARE(lit(), files);
            if (files) {
                // The frame is seen: the panel's border pixels take the drop colour.
                const QImage shot = f.listPanel->grab().toImage();
                QCOMPARE(QColor(shot.pixel(1, shot.height() / 2)), QColor(0xf2, 0xb7, 0x05));
            }
        });
        QVERIFY(!lit());
        QTRY_VERIFY_WITH_TIMEOUT(!f.addingFiles(), 60000); // a dropped file is added as ever
    }
};

QTEST_MAIN(TestLooks)
#include "tst_looks.moc"
