#pragma once

#include "jobs/listkeeper.h"

#include <QDateTime>
#include <QString>

class TForm1;

// The main window's list kept across an unclean end. Made once the window shows: it offers, once,
// the list a crash, a kill or a power cut left ("Restore the list from ...?"), puts the rows
// back on Yes and sets the file aside on No, then keeps the list from there on. A normal quit
// (quitCleanly) leaves nothing to offer.
class ListKeeping
{
public:
    // `folder` is where the list is kept; by default the account's private data folder
    // (clipwright/list below XDG_DATA_HOME or ~/.local/share).
    explicit ListKeeping(TForm1 *form, const QString &folder = QString());

    ListKeeper *keeper() { return &m_keeper; }
    void quitCleanly() { m_keeper.endCleanly(); }

    static QString PromptText(const QDateTime &saved, int files, int notConverted);

private:
    void offerLeftList();
    void log(const QString &line);

    TForm1 *m_form;
    ListKeeper m_keeper;
};
