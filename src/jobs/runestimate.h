#pragma once

#include <QtGlobal>
#include <deque>
#include <utility>

// How long the rest of a conversion run will take, from the pace the run has kept so far: seconds
// of media converted per second of wall time, over the last PaceWindowMs (the whole run while it
// is shorter), so each file's start counts as it does in truth and a job's end, which counts its
// last fraction of a second at once, weighs little. The time said then moves towards the one
// that pace gives over a few seconds (AdjustMs) while it counts down, so it does not jump.
// Fed the run's media seconds done and left, and its wall time.
class RunEstimate
{
public:
    // Nothing is said before the run has gone this long and converted this much: the first
    // seconds are mostly the encoder's start, and progress comes in whole seconds of media.
    static constexpr qint64 FirstEstimateMs = 3000;
    static constexpr double FirstEstimateMedia = 8;
    static constexpr qint64 PaceWindowMs = 20000;
    static constexpr double AdjustMs = 5000;

    // `mediaDone` seconds of media converted since the run began and `mediaLeft` still to do,
    // `wallMs` after it began.
    void update(qint64 wallMs, double mediaDone, double mediaLeft);
    // Wall seconds the run still needs; -1 while its pace is not known.
    int secondsLeft() const;

private:
    std::deque<std::pair<qint64, double>> m_samples; // (wall ms, media done), a second or more apart
    double m_media = 0;  // the most media done so far: it never goes back
    double m_said = -1;  // the time left last said, in seconds
    qint64 m_saidAt = 0; // when
};
