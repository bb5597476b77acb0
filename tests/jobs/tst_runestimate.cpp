// The time left of a run, against scripted runs: lists of files converted at a set pace with a
// start of their own each, reported as the run reports them (whole seconds of progress twice a
// second, a job's end counting its last fraction at once), so the true time left is known at
// every report.

#include "jobs/runestimate.h"

#include <QtTest>

namespace {

struct ScriptedRun
{
    QList<double> lengths; // media seconds of each file
    QList<double> paces;   // media seconds per wall second, per file
    double startSeconds;   // wall seconds each file takes before its first progress
};

} // namespace

Q_DECLARE_METATYPE(ScriptedRun)

namespace {

struct Report
{
    double at;       // wall seconds since the run began
    int estimate;    // what the estimator said then
    double trueLeft; // what was left in truth
};

// Reports every half second, with what the run knows then: the media done (whole seconds of the
// current job) and the media left (the listed lengths of the rest).
QList<Report> play(const ScriptedRun &run)
{
    QList<double> fileEnds;
    double t = 0;
    for (int i = 0; i < run.lengths.size(); ++i)
        fileEnds << (t += run.startSeconds + run.lengths[i] / run.paces[i]);
    const double end = t;
    RunEstimate estimate;
    QList<Report> reports;
    for (double now = 0.5; now < end; now += 0.5) {
        double doneBefore = 0, left = 0, begun = 0;
        int file = 0;
        while (fileEnds[file] <= now) {
            doneBefore += run.lengths[file];
            begun = fileEnds[file];
            ++file;
        }
        const double converting = std::max(0.0, now - begun - run.startSeconds) * run.paces[file];
        const int current = int(std::min(converting, run.lengths[file]));
        left = run.lengths[file] - current;
        for (int i = file + 1; i < run.lengths.size(); ++i)
            left += run.lengths[i];
        estimate.update(qint64(now * 1000), doneBefore + current, left);
        reports << Report{now, estimate.secondsLeft(), end - now};
    }
    return reports;
}

QList<double> repeated(double value, int times)
{
    return QList<double>(times, value);
}

} // namespace

class TestRunEstimate : public QObject
{
    Q_OBJECT
private slots:
    void followsTheRun_data()
    {
        QTest::addColumn<ScriptedRun>("run");
        QTest::addColumn<bool>("paceHolds");
        // About 47 s in all: the kind of list whose first estimate said 2:12.
        QTest::newRow("five files, 47 s") << ScriptedRun{repeated(40, 5), repeated(4.5, 5), 0.5} << true;
        QTest::newRow("many short files, slow starts") << ScriptedRun{repeated(3, 40), repeated(6, 40), 1.0} << true;
        QTest::newRow("lengths mixed") << ScriptedRun{{200, 5, 5, 90, 3, 3, 3, 300, 12}, repeated(2.5, 9), 0.7} << true;
        QTest::newRow("slower than playing") << ScriptedRun{repeated(60, 4), repeated(0.6, 4), 0.5} << true;
        QTest::newRow("one file") << ScriptedRun{{30}, {3}, 0.5} << true;
        QTest::newRow("the pace changes") << ScriptedRun{{120, 600, 600}, {1.5, 8, 8}, 0.5} << false;
    }
    void followsTheRun()
    {
        QFETCH(ScriptedRun, run);
        QFETCH(bool, paceHolds);
        const QList<Report> reports = play(run);
        const double total = reports.last().at + reports.last().trueLeft;
        QString trace;
        for (const Report &r : reports)
            trace += QStringLiteral("%1s:%2/%3 ").arg(r.at).arg(r.estimate).arg(qRound(r.trueLeft));
        bool said = false;
        for (const Report &r : reports) {
            // Nothing is said before the run has shown its pace, which takes seconds, not a
            // run's tenth; from then on it is always said.
            if (r.estimate < 0) {
                QVERIFY2(!said && r.at < std::max(10.0, 0.1 * total), qPrintable(trace));
                continue;
            }
            said = true;
            // Never more than a third off, a second or two aside; within a fifth once a tenth
            // of the run has shown its pace (where the pace holds).
            const bool settled = r.at > 0.1 * total;
            const double allowed = (settled ? 0.2 : 0.34) * r.trueLeft + 2;
            QVERIFY2(std::abs(r.estimate - r.trueLeft) <= allowed || !paceHolds,
                     qPrintable(QStringLiteral("at %1 s: %2 s said, %3 s true\n%4").arg(r.at).arg(r.estimate).arg(r.trueLeft).arg(trace)));
        }
        // It counts down: within any five seconds it moves by at most a tenth besides the time
        // that passed (a few seconds on short remainders).
        for (int i = 0; i < reports.size() && paceHolds; ++i) {
            for (int j = i + 1; j < reports.size() && reports[j].at - reports[i].at <= 5; ++j) {
                if (reports[i].estimate < 0)
                    continue;
                const double expected = reports[i].estimate - (reports[j].at - reports[i].at);
                QVERIFY2(std::abs(reports[j].estimate - expected) <= std::max(0.1 * reports[i].estimate, 3.0),
                         qPrintable(QStringLiteral("from %1 s to %2 s: %3 s then %4 s\n%5").arg(reports[i].at).arg(reports[j].at)
                                        .arg(reports[i].estimate).arg(reports[j].estimate).arg(trace)));
            }
        }
        // A pace that changes is followed: the last fifth of the run is told within a fifth.
        for (const Report &r : reports)
            if (r.at > 0.8 * total)
                QVERIFY2(std::abs(r.estimate - r.trueLeft) <= 0.2 * r.trueLeft + 2,
                         qPrintable(QStringLiteral("at %1 s: %2 s said, %3 s true").arg(r.at).arg(r.estimate).arg(r.trueLeft)));
    }

    // The first word waits for the run's pace: a few seconds and some media converted.
    void nothingSaidTooEarly()
    {
        RunEstimate early;
        early.update(2500, 10, 100);
        QCOMPARE(early.secondsLeft(), -1);
        early.update(3000, 10, 95);
        QCOMPARE(early.secondsLeft(), 29); // 10 s of media in 3 s
        RunEstimate slow;
        slow.update(3000, 7, 100);
        QCOMPARE(slow.secondsLeft(), -1);
    }
};

QTEST_APPLESS_MAIN(TestRunEstimate)
#include "tst_runestimate.moc"
