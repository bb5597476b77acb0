#include "app/platformchoice.h"

QByteArray ChooseQtPlatform(const QString &asked, const QString &display, const QString &waylandDisplay)
{
    // Only a Wayland choice (the session's, or Qt's default in a Wayland session) is overridden.
    if (!asked.isEmpty() && !asked.startsWith(QLatin1String("wayland")))
        return {};
    const bool wayland = !asked.isEmpty() || !waylandDisplay.isEmpty();
    if (!wayland)
        return {};
    if (!display.isEmpty()) {
        // XWayland first; should it fail to answer, the native Wayland client still starts.
        return waylandDisplay.isEmpty() ? QByteArrayLiteral("xcb") : QByteArrayLiteral("xcb;wayland");
    }
    return waylandDisplay.isEmpty() ? QByteArray() : QByteArrayLiteral("wayland");
}

QString PreviewEmbeddingProblem(const QString &platformName, const QString &display, const QStringList &ownDisplays)
{
    if (!platformName.startsWith(QLatin1String("wayland")))
        return {};
    const QString lost = QStringLiteral("so the preview cannot play inside the window. Everything else works.");
    // An X server was there to be used: Wayland was asked for, or the server did not answer.
    if (!display.isEmpty())
        return QStringLiteral("Clipwright runs as a Wayland program, not through the X server at DISPLAY=%1, %2 "
                              "Start it with \"-platform xcb\" to get the preview.")
            .arg(display, lost);
    // XWayland runs, but this start was not told where (a terminal or service started before it).
    if (!ownDisplays.isEmpty())
        return QStringLiteral("This Wayland session has an X server (XWayland) at %1, but DISPLAY is not set, %2 "
                              "Start Clipwright with DISPLAY=%1 to get the preview.")
            .arg(ownDisplays.first(), lost);
    return QStringLiteral("This Wayland session has no X server (XWayland), %1 Install XWayland to get the preview.")
        .arg(lost);
}
