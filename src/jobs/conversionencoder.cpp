/*
 * Drives the encoder tool through one ToolRun kept for the encoder's life: a failed start reports
 * the run's error text, and the run's exit is passed on as the finished signal.
 */
#include "jobs/conversionencoder.h"

ToolEncoder::ToolEncoder(QObject *parent) : ConversionEncoder(parent)
{
    connect(&m_run, &ToolRun::finished, this, &ConversionEncoder::finished);
}

bool ToolEncoder::start(const ToolCommand &command, QString *error)
{
    if (StartTool(command, m_run))
        return true;
    if (error)
        *error = m_run.errorText();
    return false;
}

QString ToolEncoder::read()
{
    return ReadToolOutput(m_run);
}

bool ToolEncoder::isRunning() const
{
    return m_run.isRunning();
}

void ToolEncoder::terminate()
{
    // Nothing is sent once the run has ended.
    if (m_run.isRunning())
        m_run.process()->terminate();
}

void ToolEncoder::kill()
{
    if (m_run.isRunning())
        m_run.process()->kill();
}
