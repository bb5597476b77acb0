#pragma once

#include "request.h"
#include "videowindow.h"

#include <QObject>
#include <QString>

struct mpv_handle;
struct mpv_event;

// One file played by libmpv in a window of its own (see VideoWindow). libmpv wakes us from its threads; the
// wake-up only queues a call on the main thread, which then takes every waiting event without
// blocking. The application's event loop ends when the player has shut down.
class Player : public QObject
{
public:
    // `windowLineFd`: where the window's id is announced once it exists (-1: nowhere).
    Player(const PlayRequest &request, int windowLineFd);
    ~Player() override;

    // Sets libmpv up and asks it to load the file; false (with the reason) when it cannot.
    bool start(QString *error);
    // Ends playback as if Q had been pressed; the exit code tells the signal.
    void stopBySignal(int sig);
    // 0 when the file played to its end or was quit, 1 when it could not be played.
    int exitCode() const { return m_exitCode; }

private:
    static void wakeUp(void *self);
    void takeEvents();
    void handle(const mpv_event &event);
    void announceWindow();
    void fail(const QString &reason);
    void command(const char *text);
    void finish();

    PlayRequest m_request;
    VideoWindow m_window;
    mpv_handle *m_mpv = nullptr;
    QString m_failure;      // what went wrong, printed when the player has shut down
    QString m_lastComplaint; // libmpv's last error message, the detail of a failure
    QString m_windowComplaint; // the video output's last error message
    bool m_windowOpened = false;
    int m_windowLineFd = -1;
    int m_exitCode = 0;
};
