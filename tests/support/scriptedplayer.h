#pragma once

#include "preview/embeddedplayer.h"

#include <QFileInfo>
#include <QStringList>

// A scripted stand-in for the preview's player: it records what a session asks of it and lets the
// test say when (or whether) its window comes, so the clock can be driven one tick at a time.
class ScriptedPlayer : public EmbeddedPlayer
{
public:
    explicit ScriptedPlayer(QStringList *calls) : m_calls(calls) {}
    bool adoptAtOnce = true;
    bool startSucceeds = true;
    bool running = true;

    bool start(const QString &source, int second) override
    {
        *m_calls << QStringLiteral("start %1 %2").arg(QFileInfo(source).fileName()).arg(second);
        if (startSucceeds && adoptAtOnce)
            emit adopted();
        return startSucceeds;
    }
    void togglePause() override { *m_calls << QStringLiteral("P"); }
    void quit() override { *m_calls << QStringLiteral("Q"); }
    void end() override { *m_calls << QStringLiteral("end"); }
    void forget() override { *m_calls << QStringLiteral("forget"); }
    bool isRunning() const override { return running; }
    // The window of the player started last shows now.
    void windowComes() { emit adopted(); }

private:
    QStringList *m_calls;
};
