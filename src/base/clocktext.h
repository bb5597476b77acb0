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
    // The error of a clock text that is not a time of day: "'%s' is not a valid time".
    static EConvertError invalidTime(const QString &text);

private:
    struct Message {};
    EConvertError(const QString &message, Message);
    QString m_message;
};

// Reads text as a decimal integer, or throws EConvertError naming the text.
int StrToInt(const QString &text);
// The same without the error, for text that may simply not be a number.
bool TryStrToInt(const QString &text, int &value);

// "hh:mm:ss" (anything after the eighth character is ignored) to whole seconds.
int ClockTextToSeconds(const QString &clock);
// A time of day "hh:mm:ss" (exactly, hours 0 to 23, minutes and seconds 0 to 59) to seconds
// since midnight, or EConvertError::invalidTime naming the text.
int TimeTextToSeconds(const QString &time);
// Whole seconds to "hh:mm:ss"; from 100 hours on the hours take as many digits as they need.
QString SecondsToClockText(int seconds);
// The number in front of a unit word: "1200 kbps" with "kbps" gives "1200".
QString NumberBeforeUnit(const QString &text, const QString &unit);
// A file name shortened for the preview's name label.
QString ShortenForLabel(const QString &name);
