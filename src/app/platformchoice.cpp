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

QString PreviewEmbeddingProblem(const QString &platformName)
{
    if (!platformName.startsWith(QLatin1String("wayland")))
        return {};
    return QStringLiteral("This Wayland session has no X server (XWayland), so the preview cannot play inside "
                          "the window. Everything else works. Install XWayland to get the preview.");
}
