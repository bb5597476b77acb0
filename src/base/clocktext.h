#pragma once

#include <QString>
#include <stdexcept>

// The conversion error of a number or clock text. It ends the handler that asked for the
// conversion and is shown by the application-wide error handler; the program goes on.
class EConvertError : public std::runtime_error
{
public:
    explicit EConvertError(const QString &field);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// Reads text as a decimal integer, or throws EConvertError naming the text.
int StrToInt(const QString &text);
// The same without the error, for text that may simply not be a number.
bool TryStrToInt(const QString &text, int &value);

// "hh:mm:ss" (anything after the eighth character is ignored) to whole seconds.
int ClockTextToSeconds(const QString &clock);
// Whole seconds to "hh:mm:ss"; from 100 hours on the hours take as many digits as they need.
QString SecondsToClockText(int seconds);
// The number in front of a unit word: "1200 kbps" with "kbps" gives "1200".
QString NumberBeforeUnit(const QString &text, const QString &unit);
// A file name shortened for the preview's name label.
QString ShortenForLabel(const QString &name);
