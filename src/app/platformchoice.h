#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The preview adopts the player's X11 window, which only an X11 client can do. In a Wayland
// session Qt would make the program a native Wayland client; where an X server (XWayland) is
// there too, the program runs through it instead.

// The platform to ask Qt for, decided before the application object exists, from the
// environment: `asked` is QT_QPA_PLATFORM, `display` and `waylandDisplay` are DISPLAY and
// WAYLAND_DISPLAY. Empty: leave Qt's own choice alone (an X11 session, or a platform asked for
// that is not Wayland, such as offscreen).
QByteArray ChooseQtPlatform(const QString &asked, const QString &display, const QString &waylandDisplay);

// Why the preview cannot show inside the window on the platform Qt runs on, or "" when it can,
// and what to do about it: `display` is DISPLAY, `ownDisplays` the account's X servers that
// listen here (X11Windows::OwnDisplays).
QString PreviewEmbeddingProblem(const QString &platformName, const QString &display, const QStringList &ownDisplays);
