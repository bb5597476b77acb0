#pragma once

#include "fakelogind.h"

#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// A desktop session's buses for reading a real program the way a screen reader does: a private
// session bus that starts the accessibility bus on request, and the reader script
// (tests/ui/atspi_read.py) told that bus, so no other session's bus on this display can answer.
class ScreenReaderSession
{
public:
    ScreenReaderSession();
    ~ScreenReaderSession();

    // The first part this machine lacks (the test skips with it), or "" when all are there.
    static QString missingPart();
    // Asks the session bus for the accessibility bus; false, with `error` set, when it does not come.
    bool start(QString *error);

    // `base` for the program (reader = false) or for the reader.
    QProcessEnvironment environment(QProcessEnvironment base, bool reader = false) const;
    // The program's environment on the test's X server: this one's with its own home and
    // runtime folder, and these buses.
    QProcessEnvironment programEnvironment(const QString &home, const QString &runtime) const;
    // What the reader says (atspi_read.py `args`), as JSON.
    QJsonDocument read(const QProcessEnvironment &base, const QStringList &args) const;

private:
    PrivateBus m_bus;
    QString m_connection;
    QString m_a11yBus;
};
