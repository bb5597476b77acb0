#pragma once

#include <QtWidgets/QLineEdit>

// A clock field "hh:mm:ss" edited by overwriting one digit at a time: after every key release
// and mouse press or release exactly one character from the caret is selected, so the next
// digit replaces it. Backspace only moves that selection one place to the left; anything but
// a digit is ignored, and so is a digit over a ":". The form hh:mm:ss cannot be broken: text
// that is not a complete clock text cannot be typed, pasted, cut or dropped in.
class TTimeEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TTimeEdit(QWidget *parent = nullptr);

    // Selects the one character at the caret (nothing at the end of the text).
    void selectOneFromCaret();
    // Puts back the text and the one-character selection from before the last typed change.
    void takeBack();

signals:
    // The user changed the text (a digit typed over one, or a whole clock text pasted).
    void typed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    int caret() const;
    // Changes the text as typing does (so the change can be taken back) and reports it.
    void typeText(const QString &replacement, int from, int length);
    void pasteClock();

    QString m_before;
    int m_beforeCaret = 0;
};
