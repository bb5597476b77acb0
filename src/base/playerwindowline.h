#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The one line viewcore writes on its standard output, once its window exists: the window's id,
// for the program that started it to take into its panel. viewcore keeps its standard output
// for this line alone (whatever else is printed goes to standard error), so no text of a file,
// a library or another program can pass for it; the program adopts exactly the window named.
namespace PlayerWindowLine {

// "window 0x<id in lower-case hex>\n".
inline QByteArray Make(quint32 window)
{
    return QByteArrayLiteral("window 0x") + QByteArray::number(window, 16) + '\n';
}

// The window a line (without its line break) names, or 0 when the line is not exactly one made
// by Make(): no other text, no sign, no leading zero, at most 8 hex digits.
inline quint32 Parse(QByteArrayView line)
{
    static constexpr QByteArrayView kPrefix("window 0x");
    if (!line.startsWith(kPrefix))
        return 0;
    const QByteArrayView digits = line.sliced(kPrefix.size());
    if (digits.isEmpty() || digits.size() > 8 || digits.front() == '0')
        return 0;
    quint32 id = 0;
    for (char c : digits) {
        const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (v < 0)
            return 0;
        id = id * 16 + quint32(v);
    }
    return id;
}

} // namespace PlayerWindowLine
