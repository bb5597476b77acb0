#pragma once

#include "jobs/listkeeper.h"

#include <QDateTime>
#include <QString>

class TForm1;

// The main window's list kept across an unclean end. Made once the window shows: it offers, once,
// the list a crash, a kill or a power cut left ("Restore the list from ...?"), puts the rows
// back on Yes and sets the file aside on No, then keeps the list from there on. A normal quit
// leaves nothing to offer.
class ListKeeping
{
public:
    // `folder` is where the list is kept; by default the account's private data folder
    // (clipwright/list below XDG_DATA_HOME or ~/.local/share).
    explicit ListKeeping(TForm1 *form, const QString &folder = QString());

    ListKeeper *keeper() { return &m_keeper; }
    // The event loop has ended. Only the user's quit leaves nothing behind; an end that a
    // termination signal or the end of the session brought keeps the list for the next start.
    void programEnded();
    // The desktop session is ending (its commit request, not refused by a conversion).
    void sessionEnding() { m_sessionEnding = true; }

    static QString PromptText(const QDateTime &saved, int files, int notConverted);

private:
    void offerLeftList();
    void log(const QString &line);

    TForm1 *m_form;
    ListKeeper m_keeper;
    bool m_sessionEnding = false;
};
