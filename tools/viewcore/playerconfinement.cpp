#include "playerconfinement.h"

#include "sandbox.h"

#include <QDir>
#include <QFile>

namespace {

std::string local(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

// An X display reached over TCP ("host:0"), which the network rules would cut off.
bool displayOverNetwork()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
    const QString host = colon < 0 ? QString() : display.left(colon);
    return !host.isEmpty() && host != QLatin1String("unix") && !host.startsWith(QLatin1Char('/'));
}

} // namespace

bool ConfinePlayer(const QString &file, QString *note, QString *error)
{
    const Sandbox::Support &support = Sandbox::support();
    if (!support.complete()) {
        *note = QString::fromStdString(support.note());
        if (support.required && !support.complete()) {
            *error = *note;
            return false;
        }
    }
    if (!support.any())
        return true;
    if (displayOverNetwork()) {
        *note = QStringLiteral("the sandbox is left off: the X server is reached over the network (DISPLAY=%1)")
                    .arg(qEnvironmentVariable("DISPLAY"));
        return true;
    }

    const QString home = QDir::homePath();
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    Sandbox::Policy p;
    p.allowSystem();             // libraries, fonts, locales, the sound libraries' own settings
    p.allowWriteBeneath("/proc/self"); // the sound clients name their threads there
    p.allowReadBeneath(local(file));
    // libmpv's video output opens a connection to the X server of its own: the server's socket
    // needs no file right, its access cookie does; the server listens on an abstract socket
    // first, and the X library does not try its named one when that is refused.
    p.localSockets = true;
    p.abstractSockets = true;
    p.allowReadBeneath(local(qEnvironmentVariable("XAUTHORITY", home + QStringLiteral("/.Xauthority"))));
    // Sound: PipeWire's and PulseAudio's clients read their settings and the server's cookie
    // (they share memory with the server through memory files of their own, no path needed);
    // ALSA opens the devices and reads ~/.asoundrc.
    for (const QString &path : {config + QStringLiteral("/pulse"), config + QStringLiteral("/pipewire"),
                                runtime.isEmpty() ? QString() : runtime + QStringLiteral("/pulse"),
                                home + QStringLiteral("/.asoundrc"), home + QStringLiteral("/.pulse-cookie")})
        if (!path.isEmpty())
            p.allowReadBeneath(local(path));
    p.allowDeviceBeneath("/dev/snd");
    // Subtitles are drawn with the fonts fontconfig finds, the user's own included.
    for (const QString &path : {home + QStringLiteral("/.fonts"), home + QStringLiteral("/.local/share/fonts"),
                                home + QStringLiteral("/.cache/fontconfig"), config + QStringLiteral("/fontconfig")})
        p.allowReadBeneath(local(path));

    std::string problem;
    if (!p.confineSelf(&problem)) {
        *note = QStringLiteral("the sandbox could not be applied: %1").arg(QString::fromStdString(problem));
        if (support.required) {
            *error = *note;
            return false;
        }
    }
    return true;
}
