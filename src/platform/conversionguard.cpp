/*
 * Turns the window's start and stop of a conversion into holding and releasing a SuspendGuard,
 * which it owns. It passes the guard's outcomes on as log notes and as a sleep signal.
 * m_converting makes repeated starts or stops do nothing, so the guard is asked to hold once per
 * conversion, and the destructor releases a conversion still marked running.
 */
#include "platform/conversionguard.h"

namespace {
const QString Running = QStringLiteral("Clipwright  2.58.12 is running!");
}

ConversionGuard::ConversionGuard(QObject *parent)
    : ConversionGuard(CreateSuspendGuard(), parent)
{
}

ConversionGuard::ConversionGuard(std::unique_ptr<SuspendGuard> guard, QObject *parent)
    : QObject(parent), m_guard(std::move(guard))
{
    connect(m_guard.get(), &SuspendGuard::taken, this, [this] {
        emit logText(QStringLiteral("\nShutdown and sleep guard taken.\n"));
    });
    connect(m_guard.get(), &SuspendGuard::failed, this, [this](const QString &why) {
        emit logText(QStringLiteral("\nShutdown and sleep guard not taken: %1\n").arg(why));
    });
    connect(m_guard.get(), &SuspendGuard::sleepAnnounced, this, &ConversionGuard::sleepAnnounced);
}

ConversionGuard::~ConversionGuard()
{
    conversionStopped();
}

void ConversionGuard::conversionStarted()
{
    if (m_converting)
        return;
    m_converting = true;
    m_guard->hold(inhibitReason());
}

void ConversionGuard::conversionStopped()
{
    if (!m_converting)
        return;
    m_converting = false;
    // Read before release(), so the note is logged only when something was actually held; a hold
    // still pending or refused at this point logs nothing.
    const bool held = m_guard->isHeld();
    m_guard->release();
    if (held)
        emit logText(QStringLiteral("\nShutdown and sleep guard released.\n"));
}

QString ConversionGuard::shutdownRefusedText()
{
    return Running + QStringLiteral("\r\n\r\nNO Turning off!");
}

QString ConversionGuard::sleepRefusedText()
{
    return Running + QStringLiteral("\r\n\r\nNO Hiberate or Standby!");
}

QString ConversionGuard::inhibitReason()
{
    // Lists of inhibitors show one line each, so the line breaks become single blanks.
    return Running + QStringLiteral(" NO Turning off! NO Hiberate or Standby!");
}
