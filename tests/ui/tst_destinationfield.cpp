/*
 * Tests DestinationField on its own, on a bare QLineEdit, with every outside effect turned into a
 * list. The message handler records each text and returns m_answer, apply records the folder and
 * reports success, and browse records its title and picks nothing. init() builds these hooks
 * afresh for each row. cleanup() drops the field before the edit box it was built on, then clears
 * the handler. Resolve is checked as a plain function of text, home and data folder.
 */
#include "base/paths.h"
#include "ui/destinationfield.h"
#include "widgets/messages.h"
#include "testsupport.h"

#include <QtTest>
#include <QtWidgets/QLineEdit>

// The destination field on its own, on a plain edit box: what a typed text stands for, and
// Enter with a folder that is there, missing (made whole on Yes), or impossible.
class TestDestinationField : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QLineEdit> m_edit;
    // Reset in cleanup() before m_edit, since the field was given that edit box.
    std::unique_ptr<DestinationField> m_field;
    QStringList m_shown, m_applied, m_browsed;
    QMessageBox::StandardButton m_answer = QMessageBox::Yes;

    // With no name, this is the temporary root itself, where rejected entries fall back to.
    QString root(const QString &name = QString()) const { return m_dir->filePath(name); }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(root("home")));
        QVERIFY(TestSupport::setUpPaths(root("home")));
        m_shown.clear();
        m_applied.clear();
        m_browsed.clear();
        Messages::SetHandler([this](Messages::Kind, const QString &text, const QString &) {
            m_shown << text;
            return m_answer;
        });
        m_edit = std::make_unique<QLineEdit>();
        m_field = std::make_unique<DestinationField>(m_edit.get());
        m_field->apply = [this](const QString &folder) {
            m_applied << folder;
            return true;
        };
        m_field->browse = [this](const QString &title) {
            m_browsed << title;
            // An empty choice, so a browse never changes the field.
            return QString();
        };
    }
    void cleanup()
    {
        m_field.reset();
        m_edit.reset();
        Messages::SetHandler({});
    }

    void resolve_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folder");
        QTest::newRow("relative") << "Clips" << "/data/Clips";
        // With home "/home/al", "~" and "~/..." expand there, while "~bob/x" stays as typed and is
        // not made relative.
        QTest::newRow("home") << "~" << "/home/al";
        QTest::newRow("below home") << "~/Films" << "/home/al/Films";
        QTest::newRow("another user's home is not expanded") << "~bob/x" << "~bob/x";
        QTest::newRow("absolute") << "/srv/out" << "/srv/out";
    }
    void resolve()
    {
        QFETCH(QString, text);
        QTEST(DestinationField::Resolve(text, "/home/al", "/data"), "folder");
    }

    void enter_data()
    {
        QTest::addColumn<QString>("typed"); // under the temporary root
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<bool>("made");
        const QString create = "Create a new folder? ";
        const QString invalid = "Destination folder is not valid.\r\n\r\nPlease input another folder.";
        QTest::newRow("there already") << "home" << true << QStringList{} << true << true;
        QTest::newRow("missing, made") << "new" << true << QStringList{create} << true << true;
        QTest::newRow("nested, made whole") << "a/b/c" << true << QStringList{create} << true << true;
        QTest::newRow("nested, declined") << "a/b/c" << false << QStringList{create} << false << false;
        // "file" is a plain file made in enter(). Creating "file/x" fails after Yes, so the
        // invalid text follows the question and the browser opens.
        QTest::newRow("a file in the way") << "file/x" << true << QStringList{create, invalid} << false << false;
    }
    void enter()
    {
        QFETCH(QString, typed);
        QFETCH(bool, yes);
        QFETCH(QStringList, shown);
        QFETCH(bool, applied);
        QFETCH(bool, made);
        QFile file(root("file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        m_answer = yes ? QMessageBox::Yes : QMessageBox::No;
        m_edit->setText(root());
        m_field->mouseUp(); // what a rejected text goes back to
        const QString folder = root(typed);
        m_edit->setText(folder);
        m_field->enter();
        QCOMPARE(m_shown, shown);
        QCOMPARE(m_applied, applied ? QStringList{folder} : QStringList{});
        QCOMPARE(QFileInfo(folder).isDir(), made);
        // Applied text stays; a declined or impossible one returns to root(), the text mouseUp()
        // recorded.
        QCOMPARE(m_edit->text(), applied ? folder : root());
        // Only an impossible folder sends the user to the folder browser.
        QCOMPARE(m_browsed.size(), shown.size() == 2 ? 1 : 0);
    }
};

QTEST_MAIN(TestDestinationField)
#include "tst_destinationfield.moc"
