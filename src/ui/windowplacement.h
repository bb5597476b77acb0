#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where a window of a fixed size goes on a screen, and at what scale it fits there.
namespace WindowPlacement {

// `wanted` when the whole window fits there on the screen's available area, otherwise centred
// on that area (its top-left kept on the area).
QPoint First(const QRect &available, const QSize &size, const QPoint &wanted);
// The device-pixel ratio at which `window` fits `available` device pixels: `ratio` itself when
// it fits at that, else the largest quarter step that does, never below 1 (a screen too small
// even then keeps its ratio).
qreal Fitting(const QSize &window, const QSize &available, qreal ratio);

} // namespace WindowPlacement
