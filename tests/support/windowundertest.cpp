/*
 * Makes the temporary home, routes every message box to a recorder, and builds or tears down the
 * main and log windows.
 */
#include "windowundertest.h"

#include "testsupport.h"
#include "ui/messages.h"

#include <QDir>

WindowUnderTest::WindowUnderTest()
{
    QDir().mkpath(home());
    // Every text is recorded; only confirmations get `answer`, and all other kinds get OK.
    Messages::SetHandler([this](Messages::Kind kind, const QString &text) {
        messages << text;
        return kind == Messages::Kind::Confirm ? answer : QMessageBox::Ok;
    });
}

WindowUnderTest::~WindowUnderTest()
{
    stop();
    Messages::SetHandler({});
}

void WindowUnderTest::start(const QString &installDir)
{
    stop();
    messages.clear();
    log = std::make_unique<TlogFrm>();
    form = std::make_unique<TForm1>(installDir.isEmpty() ? TestSupport::binDir() : installDir, home(), log.get());
}

void WindowUnderTest::stop()
{
    // The main form is destroyed first, since it was given the log window's pointer.
    form.reset();
    log.reset();
}
