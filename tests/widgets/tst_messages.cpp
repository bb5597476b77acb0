#include "base/clocktext.h"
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

    // The error display takes the error it is given, so it is safe anywhere, not only inside a
    // catch block (where a bare rethrow would end the program when there is none).
    void caughtErrorShown_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("none") << 0 << QStringList{};
        QTest::newRow("a conversion error") << 1 << QStringList{"'12x' is not a valid integer value"};
        QTest::newRow("another error") << 2 << QStringList{"disk full"};
    }
    void caughtErrorShown()
    {
        QFETCH(int, which);
        QFETCH(QStringList, shown);
        QStringList seen;
        Messages::SetHandler([&seen](Messages::Kind kind, const QString &text, const QString &) {
            if (kind == Messages::Kind::Error)
                seen << text;
            return QMessageBox::Ok;
        });
        const std::exception_ptr errors[] = {nullptr, std::make_exception_ptr(EConvertError("12x")),
                                             std::make_exception_ptr(std::runtime_error("disk full"))};
        Messages::ShowCaughtError(errors[which]);
        Messages::SetHandler(nullptr);
        QCOMPARE(seen, shown);
    }
};

QTEST_MAIN(TestMessages)
#include "tst_messages.moc"
