#pragma once

#include "ui/logwindow.h"
#include "ui/mainwindow.h"

#include <QMessageBox>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// The main window and its log window started in a temporary home folder, with every message
// box recorded and answered (OK, or `answer` for questions) instead of shown.
class WindowUnderTest
{
public:
    WindowUnderTest();
    ~WindowUnderTest();

    // Starts a fresh window (ending one that runs); `installDir` defaults to build/bin.
    void start(const QString &installDir = QString());
    void stop();

    QString home() const { return m_root.filePath("users/alice"); }
    QString path(const QString &relative) const { return m_root.filePath(relative); }

    std::unique_ptr<TlogFrm> log;
    std::unique_ptr<TForm1> form;
    QStringList messages;
    QMessageBox::StandardButton answer = QMessageBox::Yes;

private:
    QTemporaryDir m_root;
};
