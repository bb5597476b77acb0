/*
 * Converts between integers, clock texts and short labels. Failures throw EConvertError, whose
 * constructors fill both the std::runtime_error text and a QString message with the same words.
 * StrToInt wraps TryStrToInt. ClockTextToSeconds relies on StrToInt for each two-character field,
 * while TimeTextToSeconds checks the exact shape itself.
 */
#include "base/clocktext.h"

EConvertError::EConvertError(const QString &field)
    : std::runtime_error(QStringLiteral("'%1' is not a valid integer value").arg(field).toStdString()),
      m_message(QStringLiteral("'%1' is not a valid integer value").arg(field))
{
}

EConvertError::EConvertError(const QString &message, Message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

EConvertError EConvertError::invalidTime(const QString &text)
{
    return EConvertError(QStringLiteral("'%1' is not a valid time").arg(text), Message{});
}

bool TryStrToInt(const QString &text, int &value)
{
    // Like the platform's StrToInt: optional blanks in front, a sign, decimal digits, nothing after.
    QString t = text;
    // Only spaces are skipped in front; a tab, or a blank at the end, fails the check below.
    int i = 0;
    while (i < t.size() && t.at(i) == QLatin1Char(' '))
        ++i;
    const QStringView v = QStringView(t).mid(i);
    bool ok = false;
    const int n = v.toInt(&ok, 10);
    if (!ok || v.isEmpty() || v.front().isSpace() || v.back().isSpace())
        return false;
    value = n;
    return true;
}

int StrToInt(const QString &text)
{
    int n = 0;
    if (!TryStrToInt(text, n))
        throw EConvertError(text);
    return n;
}

int ClockTextToSeconds(const QString &clock)
{
    if (clock.isEmpty())
        return 0;
    // Fields sit at fixed positions: "01:02:03" gives 3723. A text shorter than eight characters
    // yields an empty field, which throws.
    const int h = StrToInt(clock.mid(0, 2));
    const int m = StrToInt(clock.mid(3, 2));
    const int s = StrToInt(clock.mid(6, 2));
    return h * 3600 + m * 60 + s;
}

int TimeTextToSeconds(const QString &time)
{
    const auto digit = [&time](int at) {
        const char16_t c = time.at(at).unicode();
        // A non-digit gives -100, so the pair stays negative ("a5" gives -995), and digits clamps
        // it to -1, which fails the range check.
        return c >= u'0' && c <= u'9' ? int(c - u'0') : -100;
    };
    const auto digits = [&digit](int at) { return qMax(-1, digit(at) * 10 + digit(at + 1)); };
    if (time.size() != 8 || time.at(2) != QLatin1Char(':') || time.at(5) != QLatin1Char(':'))
        throw EConvertError::invalidTime(time);
    const int h = digits(0), m = digits(3), s = digits(6);
    if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59)
        throw EConvertError::invalidTime(time);
    return h * 3600 + m * 60 + s;
}

QString SecondsToClockText(int seconds)
{
    // Hours are not wrapped: 360000 seconds gives "100:00:00".
    const int s = seconds % 60;
    const int m = (seconds / 60) % 60;
    const int h = seconds / 3600;
    return QStringLiteral("%1:%2:%3")
        .arg(h, 2, 10, QLatin1Char('0'))
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(s, 2, 10, QLatin1Char('0'));
}

QString NumberBeforeUnit(const QString &text, const QString &unit)
{
    // "1200 kbps" finds the unit at index 5, so p is 6 and keep is 4, giving "1200". With the unit
    // absent, keep is -2 and the result is empty.
    const int p = text.indexOf(unit, 0, Qt::CaseSensitive) + 1; // 1-based, 0 when absent
    const int keep = p - 2;
    if (keep < 1)
        return QString();
    return text.left(keep);
}

QString ShortenForLabel(const QString &name)
{
    // Longer names keep 4 leading and 8 trailing characters, so the label is 15 characters long.
    if (name.size() <= 22)
        return name;
    return name.left(4) + QStringLiteral("...") + name.right(8);
}
