/*
 * Places a fixed-size window on a screen's available area and finds the device-pixel ratio at
 * which it still fits. Both functions are pure calculations on the sizes they are given.
 */
#include "ui/windowplacement.h"

#include <algorithm>
#include <cmath>

QPoint WindowPlacement::First(const QRect &available, const QSize &size, const QPoint &wanted)
{
    if (available.contains(QRect(wanted, size)))
        return wanted;
    // Centring halves the spare room. With a 1920×1040 area at the origin and an 800×600 window,
    // `at` is (560,220). A 2000-wide window gives x −40, which the clamp below raises to 0.
    QPoint at = available.topLeft() + QPoint((available.width() - size.width()) / 2, (available.height() - size.height()) / 2);
    // A window larger than the area keeps its title strip (move, minimise, close) on it.
    return QPoint(std::max(at.x(), available.left()), std::max(at.y(), available.top()));
}

qreal WindowPlacement::Fitting(const QSize &window, const QSize &available, qreal ratio)
{
    auto fits = [&](qreal r) { return window.width() * r <= available.width() + 0.01 && window.height() * r <= available.height() + 0.01; };
    if (ratio <= 1.0 || fits(ratio))
        return ratio;
    // Worked example: ratio 2.3, window 1000×600, area 2000×1200. 2.3 fails (2300 > 2000), 2.25
    // fails, and 2.0 fits, so 2.0 is returned. The 0.01 slack in `fits` absorbs rounding.
    qreal r = std::floor(ratio * 4) / 4;
    while (r > 1.0 && !fits(r))
        r -= 0.25;
    return std::max(r, 1.0);
}
