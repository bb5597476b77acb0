#pragma once

#include "base/paths.h"
#include "jobs/joblist.h"
#include "jobs/rename.h"
#include "jobs/runcontroller.h"
#include "platform/conversionguard.h"
#include "profiles/profilestore.h"
#include "ui/destinationfield.h"
#include "ui/logwindow.h"
#include "ui/mainwindow.h"
#include "widgets/messages.h"
#include "widgets/picturebutton.h"
#include "jobrows.h"
#include "testsupport.h"

#include <QtTest>
#include <QtWidgets/QTreeView>
#include <memory>

// A main window started in a temporary home folder: its message boxes are answered by script,
// its folder browser and desktop opener are recorded, and rows go straight into its list.
struct FormFixture
{
    struct Shown
    {
        Messages::Kind kind;
        QString text;
        QString details; // under "Show Details..."
    };

    std::unique_ptr<QTemporaryDir> root;
    QString home;
    std::unique_ptr<TlogFrm> log;
    std::unique_ptr<TForm1> form;

    QList<Shown> messages;
    QList<QMessageBox::StandardButton> answers; // for Yes/No boxes, in order; No once used up
    QStringList browseTitles;
    QString browseAnswer; // what the folder browser returns ("" = cancelled)
    QList<QUrl> opened;
    bool openSucceeds = true;
    // The shutdown and sleep guard the window gets: one that holds nothing unless a test brings
    // its own, so no test takes an inhibitor on this machine's system bus.
    std::function<std::unique_ptr<ConversionGuard>()> guard = [] {
        return std::make_unique<ConversionGuard>(std::make_unique<NoSuspendGuard>(QStringLiteral("a test window")));
    };

    // A fresh temporary folder for the next start: a new home, nothing left by earlier tests.
    void renew()
    {
        root = std::make_unique<QTemporaryDir>();
        home = root->filePath(QStringLiteral("users/alice"));
        QDir().mkpath(home);
    }
    QString path(const QString &name = QString()) const { return name.isEmpty() ? root->path() : root->filePath(name); }

    // Where the window keeps the user's files, known before it starts.
    QString profileDir() const { return home + QStringLiteral("/Documents/VANTREL/Clipwright/profile"); }

    // Starts the window in the current temporary folder (a fresh one the first time), from
    // `installDir` (build/bin unless given).
    void start(const QString &installDir = QString())
    {
        if (!root)
            renew();
        messages.clear();
        answers.clear();
        browseTitles.clear();
        opened.clear();
        Messages::SetHandler([this](Messages::Kind kind, const QString &text, const QString &details) {
            messages.append({kind, text, details});
            if (kind != Messages::Kind::Confirm)
                return QMessageBox::Ok;
            return answers.isEmpty() ? QMessageBox::No : answers.takeFirst();
        });
        log = std::make_unique<TlogFrm>();
        QVERIFY(TestSupport::setUpPaths(home, installDir));
        form = std::make_unique<TForm1>(log.get());
        form->runner()->setGuard(guard());
        form->browseForFolder = [this](const QString &title) {
            browseTitles << title;
            return browseAnswer;
        };
        form->openUrl = [this](const QUrl &url) {
            opened << url;
            return openSucceeds;
        };
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

    void stop()
    {
        form.reset();
        log.reset();
        Messages::SetHandler({});
    }

    QStringList messageTexts() const
    {
        QStringList texts;
        for (const Shown &m : messages)
            texts << m.text;
        return texts;
    }

    JobList *jobs() const { return form->jobs(); }

    // Adds files as a drop or the Add button does, and waits until the add has ended.
    void addFiles(const QStringList &names, int timeoutMs = 120000)
    {
        form->AddFiles(names);
        QTRY_VERIFY_WITH_TIMEOUT(!form->addingFiles(), timeoutMs);
    }

    // A row for `source` whose output is `outputFile`, with the given profile and bit rates.
    int addRow(const QString &source, const QString &outputFile, const QString &duration = QStringLiteral("00:00:04"),
               const QString &profile = FactoryProfileNames().at(0))
    {
        const int at = jobs()->append(TestSupport::jobRow(source, outputFile, duration, profile));
        form->listview->show();
        return at;
    }

    void select(const QList<int> &rows)
    {
        form->selection()->clearSelection();
        for (int r : rows)
            form->selection()->select(jobs()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // A folder below the temporary root, made if needed.
    QString folder(const QString &name) const
    {
        const QString folder = path(name);
        QDir().mkpath(folder);
        return folder;
    }

    // Presses `button`; `whileOpen` runs inside the modal loop of the dialog it opens, which is
    // closed as Cancel if it is still open afterwards. False if no such dialog came.
    template <class Dialog>
    bool openDialog(QAbstractButton *button, const std::function<void(Dialog *)> &whileOpen)
    {
        bool ran = false;
        // Owned here, so it cannot fire into a later opening when this one shows no dialog.
        QTimer inside;
        inside.setSingleShot(true);
        QObject::connect(&inside, &QTimer::timeout, form.get(), [&] {
            auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            ran = true;
            QTRY_VERIFY(dialog->isActiveWindow());
            whileOpen(dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
        inside.start(0);
        button->click();
        return ran;
    }

    static void touch(const QString &path)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
};
