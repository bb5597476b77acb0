#pragma once

#include <QtWidgets/QSlider>

// A horizontal slider that also marks a selection range (start and end, in its own units)
// with a band along its track, like a track bar with a selection.
class TSelectionSlider : public QSlider
{
    Q_OBJECT
public:
    explicit TSelectionSlider(QWidget *parent = nullptr);

    int selStart() const { return m_selStart; }
    int selEnd() const { return m_selEnd; }
    void setSelStart(int value);
    void setSelEnd(int value);

signals:
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_selStart = 0;
    int m_selEnd = 0;
};
