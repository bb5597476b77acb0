#include "jobs/startrecord.h"

namespace {

// How many UTF-16 units the character at `i` takes: two for a surrogate pair, else one.
qsizetype UnitsAt(const QString &text, qsizetype i)
{
    return (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
}

} // namespace

int TextLength(const QString &text)
{
    int n = 0;
    for (qsizetype i = 0; i < text.size(); i += UnitsAt(text, i))
        ++n;
    return n;
}

QString CutText(const QString &text, int maxChars)
{
    if (maxChars <= 0)
        return QString();
    if (text.size() <= maxChars)
        return text;
    qsizetype i = 0;
    for (int n = 0; n < maxChars && i < text.size(); ++n)
        i += UnitsAt(text, i);
    return text.left(i);
}
