#include "jobs/runestimate.h"

#include <algorithm>
#include <cmath>

void RunEstimate::update(qint64 wallMs, double mediaDone, double mediaLeft)
{
    m_media = std::max(m_media, mediaDone);
    if (m_samples.empty() || wallMs - m_samples.back().first >= 1000)
        m_samples.emplace_back(wallMs, m_media);
    // The oldest sample kept is the newest one at least a window old.
    while (m_samples.size() > 1 && wallMs - m_samples[1].first >= PaceWindowMs)
        m_samples.pop_front();
    if (wallMs < FirstEstimateMs || m_media < FirstEstimateMedia)
        return;
    const auto [fromMs, fromMedia] = wallMs - m_samples.front().first >= PaceWindowMs
                                         ? m_samples.front() : std::pair<qint64, double>(0, 0.0);
    const double pace = (m_media - fromMedia) * 1000.0 / double(wallMs - fromMs);
    if (pace <= 0)
        return; // nothing converted in a whole window: no new word on the time left
    const double byPace = std::max(mediaLeft, 0.0) / pace;
    if (m_said < 0) {
        m_said = byPace;
    } else {
        const double sinceMs = double(wallMs - m_saidAt);
        const double countedDown = m_said - sinceMs / 1000.0;
        m_said = countedDown + (1.0 - std::exp(-sinceMs / AdjustMs)) * (byPace - countedDown);
    }
    m_saidAt = wallMs;
}

int RunEstimate::secondsLeft() const
{
    return m_said < 0 ? -1 : int(std::ceil(std::max(m_said, 0.0)));
}
