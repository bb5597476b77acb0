#pragma once

#include <QPointer>
#include <QtWidgets/QWidget>

class TLogView;
class TSkinTitleBar;

// TlogFrm: the small non-modal window that shows the encoder's console text.
class TlogFrm : public QWidget
{
    Q_OBJECT
public:
    explicit TlogFrm(QWidget *parent = nullptr);

    // Appends text as it stands (no separator); CR, LF and CR LF each become one line break.
    // With `followEnd` the caret goes to the very end so the newest line shows.
    void append(const QString &text, bool followEnd);
    QString text() const;
    TLogView *memo() const { return Memo1; }

public slots:
    void toggle();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    // Moves the window inside the screen it is on, when it lies partly outside.
    void keepOnScreen();

    QPointer<QWidget> m_cameFrom;
    TSkinTitleBar *m_title;
    TLogView *Memo1;
    bool m_pendingCR = false;
};
