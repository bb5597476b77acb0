#pragma once

#include <QByteArray>
#include <QtWidgets/QAbstractScrollArea>
#include <deque>
#include <vector>

// The log's text pane: read-only lines without wrapping, scroll bars on both sides, the caret
// and a selection that can be copied. It looks and acts as a read-only plain-text memo does, but
// keeps each line as compact UTF-8 with two offsets, in blocks that are filled and never moved, so
// hours of encoder output cost little more memory than the characters themselves; only the lines
// in view are ever laid out.
class TLogView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit TLogView(QWidget *parent = nullptr);

    // Appends text in which "\n" alone ends a line.
    void appendText(const QString &text);
    // Replaces the whole text.
    void setPlainText(const QString &text);
    QString toPlainText() const;

    // Lines so far (the last one may be empty or unfinished) and the text of one of them.
    int lineCount() const { return int(m_lineStarts.size()); }
    QString line(int index) const;
    int characterCount() const;

    // The caret as a position in toPlainText(); with an anchor elsewhere, the text between is
    // selected.
    int caretPosition() const { return positionOf(m_caret); }
    bool hasSelection() const { return m_anchor != m_caret; }
    QString selectedText() const;
    void setSelection(int anchor, int caret);
    void moveCaretToStart();
    void moveCaretToEnd();
    // Scrolls so that the caret's line and column are in view.
    void ensureCaretVisible();
    // Scrolls up or down only, so that the caret's line is in view: what is read further right
    // in long lines stays in view while the log follows new lines.
    void ensureCaretLineVisible();
    bool isReadOnly() const { return true; }

public slots:
    void copy() const;
    void selectAll();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Spot
    {
        int line = 0;
        int column = 0; // in UTF-16 units of the line
        bool operator==(const Spot &) const = default;
        auto operator<=>(const Spot &) const = default;
    };

    int positionOf(const Spot &spot) const;
    QString textBetween(int start, int end) const;
    Spot spotOf(int position) const;
    Spot spotAt(const QPoint &viewportPos) const;
    int lineHeight() const;
    int visibleLines() const;
    void measureLine(int index);
    void updateScrollBars();
    void remeasureAll();

    friend class TLogViewAccessible;

    QByteArrayView lineBytes(int index) const;
    void appendToLastLine(QByteArrayView bytes);

    // Every line in UTF-8, each but the last ended by "\n"; a line lies whole in one block.
    std::vector<QByteArray> m_blocks;
    // Where each line starts: its block in the upper half, the byte in the block in the lower.
    std::deque<qint64> m_lineStarts;
    std::deque<qint64> m_charStarts;  // offset of each line in the text as characters
    qint64 m_lastLineChars = 0;       // characters of the last line
    int m_widest = 0;                 // the widest line so far, in pixels
    Spot m_anchor;
    Spot m_caret;
    bool m_selecting = false;
};
