#pragma once

#include "platform/suspendguard.h"

#include <QObject>
#include <memory>

// Keeps the computer from shutting down or sleeping while a conversion runs. The window tells it
// when a conversion starts and when it stops, by whatever path it stops; telling it twice does
// nothing. It lets go when it is destroyed, and it reports what it does for the log window.
class ConversionGuard : public QObject
{
    Q_OBJECT
public:
    // With the system's guard (logind, or the guard that holds nothing where there is none).
    explicit ConversionGuard(QObject *parent = nullptr);
    explicit ConversionGuard(std::unique_ptr<SuspendGuard> guard, QObject *parent = nullptr);
    ~ConversionGuard() override;

    void conversionStarted();
    void conversionStopped();
    bool isConverting() const { return m_converting; }
    bool isHeld() const { return m_guard->isHeld(); }

    // The warnings shown when the session is asked to end, or the system to sleep, during a
    // conversion; the guard carries both so that a desktop listing it shows the user why.
    static QString shutdownRefusedText();
    static QString sleepRefusedText();
    static QString inhibitReason();

signals:
    // A note for the log window, with its own line breaks.
    void logText(const QString &text);
    // The system is going to sleep anyway (whether a conversion runs or not).
    void sleepAnnounced();

private:
    std::unique_ptr<SuspendGuard> m_guard;
    bool m_converting = false;
};
