#include "widgets/messages.h"

#include <QtTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

// The real box, as a user sees it: details sit behind their own button and change nothing else.
class TestMessages : public QObject
{
    Q_OBJECT
private:
    struct Seen
    {
        QString text, details;
        QStringList buttons;
    };

    // Shows a box and reads it from the screen before answering it with its first button.
    Seen showAndRead(Messages::Kind kind, const QString &text, const QString &details)
    {
        Seen seen;
        QTimer::singleShot(0, this, [&seen] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen.text = box->text();
            seen.details = box->detailedText();
            for (QAbstractButton *b : box->buttons())
                seen.buttons << b->text();
            box->done(QMessageBox::Yes);
        });
        Messages::Show(kind, nullptr, text, details);
        return seen;
    }

private slots:
    void detailsBehindTheirButton_data()
    {
        QTest::addColumn<QString>("details");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("with details") << "Error: the input file 'a.mp4' is empty (0 bytes)"
                                      << QStringList{"&Yes", "Show Details..."};
        QTest::newRow("without") << QString() << QStringList{"&Yes"};
    }
    void detailsBehindTheirButton()
    {
        QFETCH(QString, details);
        QFETCH(QStringList, buttons);
        const QString text = "Video or audio file: \"/a.mp4\"  is not valid and fails to load. ";
        const Seen seen = showAndRead(Messages::Kind::Information, text, details);
        QCOMPARE(seen.text, text);
        QCOMPARE(seen.details, details);
        QStringList shown = seen.buttons;
        shown.sort();
        buttons.sort();
        QCOMPARE(shown, buttons);
    }
};

QTEST_MAIN(TestMessages)
#include "tst_messages.moc"
