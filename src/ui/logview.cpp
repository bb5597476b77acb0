/*
 * Keeps a read-only log as UTF-8 bytes in blocks of fixed capacity, with two tables per line:
 * where its bytes start (block and byte packed into one 64-bit value) and where it starts in the
 * text counted in UTF-16 units. appendText splits new text at "\n" and hands the bytes to
 * appendToLastLine, which moves the unfinished last line into a fresh block rather than letting a
 * block reallocate. A line is decoded to a QString only when it is needed by painting, measuring,
 * hit testing, copying or the accessible text. The caret and anchor are line/column Spots;
 * positionOf and spotOf translate them to and from flat positions through the character table. A
 * process-wide accessibility factory, installed by the first TLogView, exposes the same text,
 * caret and selection to screen readers.
 */
#include "ui/logview.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>

#include <algorithm>

namespace {
// The blank around the text, as a plain-text memo's document margin.
constexpr int Margin = 4;
// Text blocks are this large (a longer line gets a block of its own size). Blocks are filled,
// never grown, so no copy of the log is ever made and none is left behind by a reallocation.
constexpr qsizetype BlockBytes = 256 * 1024;

int blockOf(qint64 start)
{
    // The block index sits in the upper 32 bits: startAt(2, 100) is (2 << 32) | 100, and blockOf
    // and byteOf give back 2 and 100.
    return int(start >> 32);
}
qsizetype byteOf(qint64 start)
{
    return qsizetype(start & 0xffffffff);
}
qint64 startAt(qsizetype block, qsizetype byte)
{
    return (qint64(block) << 32) | qint64(byte);
}
} // namespace

// What a screen reader sees of the log: a read-only multi-line text it can read by characters,
// words and lines, with the caret and the selection.
class TLogViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    // The role is an editable text, but state() marks it read-only.
    explicit TLogViewAccessible(TLogView *view) : QAccessibleWidget(view, QAccessible::EditableText) {}

    TLogView *view() const { return static_cast<TLogView *>(widget()); }

    // Only the text interface is handed out from here, so screen readers reach the text methods
    // below; any other request goes to the widget's default.
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return view()->toPlainText();
        return QAccessibleWidget::text(t);
    }

    // There is at most one selection, index 0; it is ordered because the anchor may lie after the
    // caret.
    void selection(int index, int *start, int *end) const override
    {
        *start = *end = 0;
        if (index == 0 && view()->hasSelection()) {
            const int a = view()->positionOf(view()->m_anchor);
            const int c = view()->caretPosition();
            *start = qMin(a, c);
            *end = qMax(a, c);
        }
    }
    int selectionCount() const override { return view()->hasSelection() ? 1 : 0; }
    void addSelection(int start, int end) override { view()->setSelection(start, end); }
    // Removing the selection collapses it onto the caret.
    void removeSelection(int) override { view()->setSelection(view()->caretPosition(), view()->caretPosition()); }
    void setSelection(int, int start, int end) override { view()->setSelection(start, end); }
    int cursorPosition() const override { return view()->caretPosition(); }
    void setCursorPosition(int position) override { view()->setSelection(position, position); }
    QString text(int start, int end) const override { return view()->textBetween(start, end); }
    int characterCount() const override { return view()->characterCount(); }
    QRect characterRect(int offset) const override
    {
        const TLogView *v = view();
        const TLogView::Spot s = v->spotOf(offset);
        const QString l = v->line(s.line);
        const QFontMetrics fm = v->fontMetrics();
        // The vertical bar counts lines and the horizontal one pixels, so x subtracts pixels while
        // y subtracts whole lines times the line height.
        const int x = Margin - v->horizontalScrollBar()->value() + fm.horizontalAdvance(l, s.column);
        const int y = Margin + (s.line - v->verticalScrollBar()->value()) * v->lineHeight();
        // At the end of a line there is no character, so the average width stands in.
        const int w = s.column < l.size() ? fm.horizontalAdvance(l.at(s.column)) : fm.averageCharWidth();
        return QRect(v->viewport()->mapToGlobal(QPoint(x, y)), QSize(w, v->lineHeight()));
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        return view()->positionOf(view()->spotAt(view()->viewport()->mapFromGlobal(point)));
    }
    void scrollToSubstring(int start, int) override
    {
        // Scrolling to a substring puts the caret at its start and drops any selection.
        view()->setSelection(start, start);
        view()->ensureCaretVisible();
    }
    QString attributes(int offset, int *start, int *end) const override
    {
        *start = *end = offset;
        return QString();
    }
};

namespace {
QAccessibleInterface *logViewAccessible(const QString &className, QObject *object)
{
    // Any other class gets null, so Qt goes on to its other factories.
    if (className == QLatin1String("TLogView") && object && object->isWidgetType())
        return new TLogViewAccessible(static_cast<TLogView *>(object));
    return nullptr;
}
} // namespace

TLogView::TLogView(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    // A function-local static, so the factory is installed once however many views are made.
    static const bool factory = [] {
        QAccessible::installFactory(logViewAccessible);
        return true;
    }();
    Q_UNUSED(factory);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    // An empty text sets up the invariants the other methods rely on: one reserved block, one line
    // starting at 0.
    setPlainText(QString());
}

void TLogView::appendToLastLine(QByteArrayView bytes)
{
    QByteArray *block = &m_blocks.back();
    // Growing a block would reallocate and copy it, so the check is against capacity, not size.
    if (block->size() + bytes.size() > block->capacity()) {
        // The unfinished line moves to a new block, so every line stays in one piece.
        const qsizetype from = byteOf(m_lineStarts.back());
        QByteArray next;
        // Example: capacity 262144, size 262100, last line from byte 262000, 60 new bytes: 262160
        // is too many, so the line's 100 bytes move to a block reserving max(262144, 161); the
        // extra 1 leaves room for its "\n".
        next.reserve(qMax(BlockBytes, block->size() - from + bytes.size() + 1));
        next.append(QByteArrayView(*block).sliced(from));
        block->truncate(from);
        m_blocks.push_back(std::move(next));
        m_lineStarts.back() = startAt(qsizetype(m_blocks.size()) - 1, 0);
        block = &m_blocks.back();
    }
    block->append(bytes);
}

void TLogView::appendText(const QString &text)
{
    if (text.isEmpty())
        return;
    // The old count is where the accessibility insert event says the text went in.
    const int before = characterCount();
    qsizetype from = 0;
    for (;;) {
        const qsizetype nl = text.indexOf(QLatin1Char('\n'), from);
        const QStringView piece = QStringView(text).mid(from, (nl < 0 ? text.size() : nl) - from);
        if (!piece.isEmpty()) {
            appendToLastLine(piece.toUtf8());
            m_lastLineChars += piece.size();
            // The whole last line is measured again, so m_widest counts it as it stands after each
            // piece.
            measureLine(lineCount() - 1);
        }
        if (nl < 0)
            break;
        appendToLastLine("\n");
        m_charStarts.push_back(m_charStarts.back() + m_lastLineChars + 1);
        // The "\n" went to the last block, possibly a new one, so the next line starts there,
        // right after it.
        m_lineStarts.push_back(startAt(qsizetype(m_blocks.size()) - 1, m_blocks.back().size()));
        m_lastLineChars = 0;
        from = nl + 1;
    }
    updateScrollBars();
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleTextInsertEvent event(this, before, text);
        QAccessible::updateAccessibility(&event);
    }
}

void TLogView::setPlainText(const QString &text)
{
    m_blocks.clear();
    m_blocks.emplace_back();
    m_blocks.back().reserve(BlockBytes);
    m_lineStarts.assign(1, 0);
    m_charStarts.assign(1, 0);
    m_lastLineChars = 0;
    m_widest = 0;
    m_anchor = m_caret = Spot();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    appendText(text);
    updateScrollBars();
    viewport()->update();
}

QString TLogView::toPlainText() const
{
    QString text;
    // QString sizes count UTF-16 units, as characterCount() does, so this reserve fits the result
    // exactly.
    text.reserve(characterCount());
    for (const QByteArray &block : m_blocks)
        text += QString::fromUtf8(block);
    return text;
}

QByteArrayView TLogView::lineBytes(int index) const
{
    const qint64 start = m_lineStarts[index];
    const QByteArray &block = m_blocks[blockOf(start)];
    qsizetype end = block.size(); // the last line runs to the end of its block
    if (index + 1 < lineCount()) {
        const qint64 next = m_lineStarts[index + 1];
        // If the next line starts in another block, this line's "\n" is the last byte of its own
        // block; either way the "\n" is cut off.
        end = (blockOf(next) == blockOf(start) ? byteOf(next) : block.size()) - 1; // before its "\n"
    }
    return QByteArrayView(block).sliced(byteOf(start), end - byteOf(start));
}

QString TLogView::line(int index) const
{
    if (index < 0 || index >= lineCount())
        return QString();
    return QString::fromUtf8(lineBytes(index));
}

int TLogView::characterCount() const
{
    // The last line's start plus its length; the last line has no "\n" to count.
    return int(m_charStarts.back() + m_lastLineChars);
}

int TLogView::positionOf(const Spot &spot) const
{
    // No bounds check: the spot must name an existing line.
    return int(m_charStarts[spot.line] + spot.column);
}

TLogView::Spot TLogView::spotOf(int position) const
{
    position = qBound(0, position, characterCount());
    const auto it = std::upper_bound(m_charStarts.begin(), m_charStarts.end(), qint64(position));
    Spot s;
    s.line = int(it - m_charStarts.begin()) - 1;
    s.column = int(position - m_charStarts[s.line]);
    return s;
}

int TLogView::lineHeight() const
{
    return fontMetrics().lineSpacing();
}

int TLogView::visibleLines() const
{
    // At least one line, so the scroll range and page step stay sensible in a very short viewport.
    return qMax(1, (viewport()->height() - Margin) / lineHeight());
}

TLogView::Spot TLogView::spotAt(const QPoint &pos) const
{
    Spot s;
    s.line = qBound(0, verticalScrollBar()->value() + (pos.y() - Margin) / lineHeight(), lineCount() - 1);
    // Integer division rounds toward zero, so a point above the margin would fall on the first
    // visible line; it takes the line before instead, which lets a drag upwards scroll.
    if (pos.y() < Margin)
        s.line = qMax(0, verticalScrollBar()->value() - 1);
    const QString l = line(s.line);
    const QFontMetrics fm = fontMetrics();
    const int x = pos.x() - Margin + horizontalScrollBar()->value();
    // The column whose left half holds the point.
    int lo = 0;
    int hi = int(l.size());
    while (lo < hi) {
        // mid is at least 1 whenever lo < hi, so l.at(mid - 1) is valid. With 8-pixel characters
        // and x = 13: column 2 passes (16 - 4 = 12), column 3 fails (24 - 4 = 20), so the column
        // is 2.
        const int mid = (lo + hi + 1) / 2;
        if (fm.horizontalAdvance(l, mid) - fm.horizontalAdvance(l.at(mid - 1)) / 2 <= x)
            lo = mid;
        else
            hi = mid - 1;
    }
    s.column = lo;
    return s;
}

void TLogView::measureLine(int index)
{
    // Only ever grows; a smaller width is taken only through remeasureAll.
    m_widest = qMax(m_widest, fontMetrics().horizontalAdvance(line(index)));
}

void TLogView::remeasureAll()
{
    m_widest = 0;
    for (int i = 0; i < lineCount(); ++i)
        measureLine(i);
    updateScrollBars();
    viewport()->update();
}

void TLogView::updateScrollBars()
{
    const int visible = visibleLines();
    // The range lets the last line reach the bottom: 100 lines with 20 visible give 0 to 80.
    verticalScrollBar()->setRange(0, qMax(0, lineCount() - visible));
    verticalScrollBar()->setPageStep(visible);
    verticalScrollBar()->setSingleStep(1);
    const int width = viewport()->width();
    // The horizontal range is in pixels: the widest line plus both margins, less the viewport.
    horizontalScrollBar()->setRange(0, qMax(0, m_widest + 2 * Margin - width));
    horizontalScrollBar()->setPageStep(width);
    horizontalScrollBar()->setSingleStep(qMax(1, fontMetrics().averageCharWidth() * 2));
}

QString TLogView::selectedText() const
{
    if (!hasSelection())
        return QString();
    const int a = positionOf(m_anchor);
    const int c = positionOf(m_caret);
    return textBetween(qMin(a, c), qMax(a, c));
}

QString TLogView::textBetween(int start, int end) const
{
    const int count = characterCount();
    // Positions out of range are clamped, and end is never before start.
    start = qBound(0, start, count);
    end = qBound(start, end, count);
    const Spot a = spotOf(start);
    const Spot b = spotOf(end);
    QString out;
    for (int i = a.line; i <= b.line; ++i) {
        const QString l = line(i);
        const int from = i == a.line ? a.column : 0;
        const int to = i == b.line ? b.column : int(l.size());
        out += QStringView(l).mid(from, to - from);
        // Every line but the last one taken ends with a line break.
        if (i < b.line)
            out += QLatin1Char('\n');
    }
    return out;
}

void TLogView::scrollContentsBy(int, int)
{
    // The vertical bar counts lines, not pixels: the lines in view are simply drawn anew.
    viewport()->update();
}

void TLogView::setSelection(int anchor, int caret)
{
    m_anchor = spotOf(anchor);
    m_caret = spotOf(caret);
    viewport()->update();
}

void TLogView::moveCaretToStart()
{
    m_anchor = m_caret = Spot();
    viewport()->update();
}

void TLogView::moveCaretToEnd()
{
    m_caret.line = lineCount() - 1;
    // The end is the last line's length, and the selection collapses there.
    m_caret.column = int(m_lastLineChars);
    m_anchor = m_caret;
    viewport()->update();
}

void TLogView::ensureCaretLineVisible()
{
    QScrollBar *v = verticalScrollBar();
    const int visible = visibleLines();
    if (m_caret.line < v->value())
        v->setValue(m_caret.line);
    else if (m_caret.line >= v->value() + visible)
        v->setValue(m_caret.line - visible + 1);
}

void TLogView::ensureCaretVisible()
{
    ensureCaretLineVisible();
    QScrollBar *h = horizontalScrollBar();
    // x is in content pixels, without the margin; room leaves both margins out of the viewport
    // width.
    const int x = fontMetrics().horizontalAdvance(line(m_caret.line), m_caret.column);
    const int room = viewport()->width() - 2 * Margin;
    if (x < h->value())
        h->setValue(x);
    else if (x > h->value() + room)
        h->setValue(x - room);
}

void TLogView::copy() const
{
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

void TLogView::selectAll()
{
    setSelection(0, characterCount());
}

void TLogView::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    const QFontMetrics fm = fontMetrics();
    const int lh = lineHeight();
    const int x0 = Margin - horizontalScrollBar()->value();
    // The defaulted ordering compares line, then column, so a is the earlier end whichever way the
    // selection was made.
    const Spot a = std::min(m_anchor, m_caret);
    const Spot b = std::max(m_anchor, m_caret);
    const QPalette &pal = palette();
    int y = Margin;
    // Drawing stops at the viewport's foot, so the cost follows the visible lines, not the log's
    // length.
    for (int i = verticalScrollBar()->value(); i < lineCount() && y < viewport()->height(); ++i, y += lh) {
        const QString l = line(i);
        const int baseline = y + fm.ascent();
        if (!hasSelection() || i < a.line || i > b.line) {
            p.setPen(pal.color(QPalette::Text));
            p.drawText(x0, baseline, l);
            continue;
        }
        // The line in up to three parts, the selected one on the highlight.
        const int from = i == a.line ? a.column : 0;
        const int to = i == b.line ? b.column : int(l.size());
        const int xFrom = x0 + fm.horizontalAdvance(l, from);
        int xTo = x0 + fm.horizontalAdvance(l, to);
        if (i < b.line)
            xTo += fm.horizontalAdvance(QLatin1Char(' ')); // the selected line break
        p.fillRect(QRect(xFrom, y, xTo - xFrom, lh), pal.color(QPalette::Highlight));
        p.setPen(pal.color(QPalette::Text));
        p.drawText(x0, baseline, l.left(from));
        p.drawText(x0 + fm.horizontalAdvance(l, to), baseline, l.mid(to));
        p.setPen(pal.color(QPalette::HighlightedText));
        p.drawText(xFrom, baseline, l.mid(from, to - from));
    }
}

void TLogView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void TLogView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    m_caret = spotAt(event->position().toPoint());
    // With Shift the old anchor stays, and the click extends the selection.
    if (!(event->modifiers() & Qt::ShiftModifier))
        m_anchor = m_caret;
    m_selecting = true;
    viewport()->update();
}

void TLogView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_selecting || !(event->buttons() & Qt::LeftButton))
        return;
    m_caret = spotAt(event->position().toPoint());
    // A drag beyond the edge scrolls the view along with the caret.
    ensureCaretVisible();
    viewport()->update();
}

void TLogView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A word: the run of characters around the point up to blanks.
    const Spot at = spotAt(event->position().toPoint());
    const QString l = line(at.line);
    int from = at.column;
    int to = at.column;
    // Only blanks bound the word, so punctuation and path separators stay in it.
    while (from > 0 && !l.at(from - 1).isSpace())
        --from;
    while (to < l.size() && !l.at(to).isSpace())
        ++to;
    m_anchor = {at.line, from};
    m_caret = {at.line, to};
    m_selecting = false;
    viewport()->update();
}

void TLogView::keyPressEvent(QKeyEvent *event)
{
    if (event == QKeySequence::Copy) {
        copy();
    } else if (event == QKeySequence::SelectAll) {
        selectAll();
    } else if (event == QKeySequence::MoveToStartOfDocument) {
        moveCaretToStart();
        ensureCaretVisible();
    } else if (event == QKeySequence::MoveToEndOfDocument) {
        moveCaretToEnd();
        ensureCaretVisible();
    } else {
        // Other keys go to the scroll area unaccepted.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TLogView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    // The text after the tab shows as the entry's shortcut; the menu is built anew and shown
    // modally at each request.
    QAction *copyAction = menu.addAction(tr("&Copy") + QLatin1Char('\t') + QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText));
    copyAction->setEnabled(hasSelection());
    connect(copyAction, &QAction::triggered, this, &TLogView::copy);
    QAction *all = menu.addAction(tr("Select All") + QLatin1Char('\t') + QKeySequence(QKeySequence::SelectAll).toString(QKeySequence::NativeText));
    all->setEnabled(characterCount() > 0);
    connect(all, &QAction::triggered, this, &TLogView::selectAll);
    menu.exec(event->globalPos());
}

void TLogView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    // New metrics change every line's width, so each line is decoded and measured again; the cost
    // grows with the log.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        remeasureAll();
}
