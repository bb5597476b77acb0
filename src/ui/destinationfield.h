#pragma once

#include "ui/destinationhistory.h"

#include <QObject>
#include <QString>
#include <functional>

class QEvent;
class QLineEdit;
class QUrl;
class QWidget;

// The destination field (the main window's pathdir): the folder converted files go to, typed
// with completion from the folders used before, or picked in the folder browser; checked,
// created (with every missing parent) when the user agrees, remembered, and opened in the
// file browser. What a folder does to the jobs is the window's business (`apply`).
class DestinationField : public QObject
{
    Q_OBJECT
public:
    // `edit` is the field; message boxes are placed over its window.
    explicit DestinationField(QLineEdit *edit);

    DestinationHistory &history() { return m_history; }
    // The text at the last mouse release in the field: what a rejected entry goes back to.
    QString previous() const { return m_previous; }

    // Picks a folder (a title given; "" on cancel) and hands one to the desktop; the window's.
    std::function<QString(const QString &title)> browse;
    std::function<bool(const QUrl &url)> open;
    // Writes the field's folder into the jobs it concerns; false (nothing written) when the
    // folder cannot hold their names.
    std::function<bool(const QString &folder)> apply;

    // The handlers of the field and its two buttons.
    void mouseUp();
    void enter();
    void keyUp(int key);
    void leave();
    void browseClicked();
    void openClicked();

    // The folder a typed text stands for: "~" and "~/…" in `home`, a relative text under
    // `userDataDir`, an absolute one as it is.
    static QString Resolve(const QString &text, const QString &home, const QString &userDataDir);
    // Creates `folder` with every missing folder above it; true when it is a folder afterwards.
    static bool CreateFolder(const QString &folder);
    // The system's folder browser, owned by `owner`, rooted at the home folder; the chosen
    // folder, or "" on cancel.
    static QString BrowseForFolder(QWidget *owner, const QString &title);
    // Hands a folder, document or web address to the desktop (never through a shell).
    static bool OpenWithDesktop(const QUrl &url);

signals:
    // A note for the log window.
    void logText(const QString &text);

private:
    bool event(QObject *watched, QEvent *event);
    void reject();

    QLineEdit *m_edit;
    DestinationHistory m_history;
    QString m_previous;
};
