/*
 * Qt data-driven tests for the clock-text helpers, the time-of-day parser, NumberBeforeUnit and
 * ShortenForLabel. Each *_data slot fills a table of named rows, and the slot of the same name
 * fetches one row at a time and compares the helper's result with the expected column. The rows
 * fix the behaviour in detail. ClockTextToSeconds reads two-character fields at fixed positions
 * without checking separators or ranges, and raises EConvertError that quotes the field it could
 * not read. TimeTextToSeconds accepts only a strict HH:MM:SS within one day.
 */
#include "base/clocktext.h"

#include <QtTest>

class TestClockText : public QObject
{
    Q_OBJECT
private slots:
    void toSeconds_data()
    {
        QTest::addColumn<QString>("clock");
        QTest::addColumn<int>("seconds");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("fraction ignored") << "00:01:23.45" << 83;
        QTest::newRow("one hour") << "01:00:00" << 3600;
        // Minutes and seconds are not limited to 59: 99 * 60 + 99 gives 6039.
        QTest::newRow("no range check") << "00:99:99" << 99 * 60 + 99;
        // The fields sit at fixed offsets 0, 3 and 6, and the characters between them are never
        // examined, so "12x34y56" gives 45296.
        QTest::newRow("separators not read") << "12x34y56" << 12 * 3600 + 34 * 60 + 56;
        // 359999 is the largest value whose clock text keeps two-digit hours, and roundTrip stops
        // there.
        QTest::newRow("largest") << "99:59:59" << 99 * 3600 + 59 * 60 + 59;
    }
    void toSeconds()
    {
        QFETCH(QString, clock);
        QFETCH(int, seconds);
        QCOMPARE(ClockTextToSeconds(clock), seconds);
    }

    void toSecondsFails_data()
    {
        QTest::addColumn<QString>("clock");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown duration") << "--:--:--" << "'--' is not a valid integer value";
        // The two characters taken for hours are "5:", so the text fails as a whole instead of
        // being read as five hours.
        QTest::newRow("one-digit hours") << "5:00:00" << "'5:' is not a valid integer value";
        // "00:01" has no characters at the seconds offset, so the field read there is empty.
        QTest::newRow("cut short") << "00:01" << "'' is not a valid integer value";
        QTest::newRow("blank after digit") << "1 :00:00" << "'1 ' is not a valid integer value";
    }
    void toSecondsFails()
    {
        QFETCH(QString, clock);
        QFETCH(QString, message);
        try {
            ClockTextToSeconds(clock);
            // Reached only when the call returns normally; an EConvertError jumps past it to the
            // message check.
            QFAIL("no conversion error");
        } catch (const EConvertError &e) {
            QCOMPARE(e.message(), message);
        }
    }

    void toClock_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("clock");
        QTest::newRow("zero") << 0 << "00:00:00";
        QTest::newRow("83") << 83 << "00:01:23";
        // 1 * 3600 + 2 * 60 + 5 = 3725.
        QTest::newRow("3725") << 3725 << "01:02:05";
        QTest::newRow("99:59:59") << 359999 << "99:59:59";
        // Beyond two digits of hours the hours simply grow; nothing is cut off.
        QTest::newRow("100 hours") << 360000 << "100:00:00";
    }
    void toClock()
    {
        QFETCH(int, seconds);
        QFETCH(QString, clock);
        QCOMPARE(SecondsToClockText(seconds), clock);
    }

    void roundTrip()
    {
        // Checks every second up to 99:59:59, so any formatting gap or off-by-one in either
        // direction shows up with the failing value.
        for (int n = 0; n <= 359999; ++n) {
            if (ClockTextToSeconds(SecondsToClockText(n)) != n)
                QFAIL(qPrintable(QStringLiteral("round trip fails at %1").arg(n)));
        }
    }

    void timeOfDay_data()
    {
        QTest::addColumn<QString>("time");
        // A -1 row must throw. If the call returned -1 instead, the QCOMPARE would pass but
        // QVERIFY(seconds >= 0) would then fail.
        QTest::addColumn<int>("seconds"); // -1: not a valid time
        QTest::newRow("midnight") << "00:00:00" << 0;
        // 23 * 3600 + 59 * 60 + 59 = 86399.
        QTest::newRow("last second of the day") << "23:59:59" << 86399;
        QTest::newRow("24 hours") << "24:00:00" << -1;
        QTest::newRow("60 minutes") << "00:60:00" << -1;
        QTest::newRow("60 seconds") << "00:00:60" << -1;
        QTest::newRow("other separators") << "12x34y56" << -1;
        QTest::newRow("a fraction after") << "00:01:23.45" << -1;
        QTest::newRow("cut short") << "00:01" << -1;
        QTest::newRow("a sign") << "-1:00:00" << -1;
        // Digits from another script are refused, although Unicode classes them as digits.
        QTest::newRow("other digits") << QString::fromUtf8("٠٠:٠٠:٠٥") << -1;
    }
    void timeOfDay()
    {
        QFETCH(QString, time);
        QFETCH(int, seconds);
        try {
            QCOMPARE(TimeTextToSeconds(time), seconds);
            QVERIFY(seconds >= 0);
        } catch (const EConvertError &e) {
            QCOMPARE(seconds, -1);
            // The message quotes the whole input text, not a single field as ClockTextToSeconds
            // does.
            QCOMPARE(e.message(), QStringLiteral("'%1' is not a valid time").arg(time));
        }
    }

    void numberBeforeUnit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("number");
        QTest::newRow("kbps") << "1200 kbps" << "kbps" << "1200";
        QTest::newRow("Hz") << "44100 Hz" << "Hz" << "44100";
        // Without a blank, the character just before the unit is still dropped, so "1200kbps"
        // gives "120".
        QTest::newRow("no blank") << "1200kbps" << "kbps" << "120";
        QTest::newRow("absent") << "Auto" << "kbps" << "";
        QTest::newRow("case-sensitive") << "1200 KBPS" << "kbps" << "";
        QTest::newRow("unit first") << "kbps" << "kbps" << "";
        QTest::newRow("one digit") << "8 kbps" << "kbps" << "8";
    }
    void numberBeforeUnit()
    {
        QFETCH(QString, text);
        QFETCH(QString, unit);
        QFETCH(QString, number);
        QCOMPARE(NumberBeforeUnit(text, unit), number);
    }

    void shorten_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        // Over 22 characters, the name becomes its first four characters, "...", then its last
        // eight: 30 characters shrink to 15.
        QTest::newRow("30 chars") << "ABCDEFGHIJKLMNOPQRSTUVWXYZ.avi" << "ABCD...WXYZ.avi";
        QTest::newRow("22 chars whole") << "ABCDEFGHIJKLMNOPQR.avi" << "ABCDEFGHIJKLMNOPQR.avi";
        QTest::newRow("23 chars") << "ABCDEFGHIJKLMNOPQRS.avi" << "ABCD...PQRS.avi";
        // Characters, not bytes: a name of non-ASCII letters is cut at letters.
        QTest::newRow("non-ASCII") << QString::fromUtf8("ÄÖÜäöüßéèêëàáâãåçñøœ.mp4")
                                   << QString::fromUtf8("ÄÖÜä...çñøœ.mp4");
    }
    void shorten()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(ShortenForLabel(name), shown);
    }
};

QTEST_GUILESS_MAIN(TestClockText)
#include "tst_clocktext.moc"
