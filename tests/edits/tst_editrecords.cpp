// SPDX-License-Identifier: GPL-3.0-or-later
// The edit dialogs take a job's record and give it back: each shows what the record holds, and
// hands back exactly its own fields as the user left them, every other field untouched.
#include "base/clocktext.h"
#include "edits/cropdialog.h"
#include "edits/effectdialog.h"
#include "edits/selectionslider.h"
#include "edits/timeedit.h"
#include "edits/trimdialog.h"
#include "jobs/startrecord.h"
#include "widgets/dialogparts.h"

#include <QtTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpinBox>

namespace {

// A converted job's record, with a value of its own in every field a dialog may touch.
TStartRecord sampleJob()
{
    // Fields not set below keep their defaults, and `fieldsOf` compares those as well.
    TStartRecord job;
    job.SourceFile = QStringLiteral("/clips/trip ü.mp4");
    // The fraction ".48" is dropped when the trim dialog takes the duration, giving a total of
    // 00:02:00.
    job.Duration = QStringLiteral("00:02:00.48");
    job.StartTime = QStringLiteral("00:00:10");
    job.ClipLength = QStringLiteral("00:00:20");
    job.ProfileName = QStringLiteral("iPhone MPEG-4 480P (*.mp4)");
    job.SourceWidth = 320;
    job.SourceHeight = 240;
    // Zoom mode 2 is shown as index 2 of the crop dialog's zoom list.
    job.ZoomMode = 2;
    // Right and bottom stay empty, so the crop dialog must open them as 0.
    job.CropTop = QStringLiteral("10");
    job.CropLeft = QStringLiteral("4");
    job.Volume = 150;
    job.OutputFile = QStringLiteral("/out/trip ü.mp4");
    return job;
}

// The fields of a record as one list, for comparing all of them at once.
QStringList fieldsOf(const TStartRecord &j)
{
    // Numbers are turned into text so that one list comparison covers every field, and a mismatch
    // shows which entry differs.
    return {j.SourceFile, j.Duration, j.StartTime, j.ClipLength, j.ProfileName, j.OutputExt, QString::number(j.SourceWidth),
            QString::number(j.SourceHeight), j.VideoSize, j.FrameRate, j.VideoCodec, j.VideoBitRate, j.SampleRate,
            j.Channels, j.AudioCodec, j.AudioBitRate, QString::number(j.ZoomMode), j.CropTop, j.CropLeft, j.CropRight,
            j.CropBottom, QString::number(j.Volume), j.OutputFile};
}

} // namespace

class TestEditRecords : public QObject
{
    Q_OBJECT
private slots:
    void trim();
    void trimRefusesAnUnknownLength_data();
    void trimRefusesAnUnknownLength();
    void crop();
    void effect();
};

void TestEditRecords::trim()
{
    TtrimFrm d;
    const TStartRecord job = sampleJob();
    d.loadFrom(job);
    QCOMPARE(d.TrimSource, job.SourceFile);
    // The total is the duration without its fraction, "00:02:00.48" becoming "00:02:00".
    QCOMPARE(d.TrimTotal, QString("00:02:00"));
    d.show();
    QCOMPARE(d.edit1->text(), QString("00:00:10"));
    // The end field shows start plus length: 10 s + 20 s = 00:00:30.
    QCOMPARE(d.edit2->text(), QString("00:00:30"));
    // The slider counts whole seconds of the two-minute file.
    QCOMPARE(d.TrackBar1->maximum(), 120);

    // Unchanged, it gives back what it took.
    TStartRecord out = job;
    // Storing an unchanged dialog must leave every field as it was.
    d.storeInto(out);
    QCOMPARE(fieldsOf(out), fieldsOf(job));

    // End is marked first at 70 and then start at 30, giving start 00:00:30 and length 70 − 30 =
    // 40 s.
    d.TrackBar1->setValue(70);
    d.endBtn->click();
    d.TrackBar1->setValue(30);
    d.startBtn->click();
    d.storeInto(out);
    TStartRecord expected = job;
    expected.StartTime = QStringLiteral("00:00:30");
    expected.ClipLength = QStringLiteral("00:00:40");
    QCOMPARE(fieldsOf(out), fieldsOf(expected));
}

void TestEditRecords::trimRefusesAnUnknownLength_data()
{
    QTest::addColumn<QString>("field");
    QTest::addRow("duration") << "Duration";
    QTest::addRow("start") << "StartTime";
    QTest::addRow("length") << "ClipLength";
}

void TestEditRecords::trimRefusesAnUnknownLength()
{
    QFETCH(QString, field);
    TtrimFrm d;
    d.loadFrom(sampleJob());
    TStartRecord job = sampleJob();
    job.SourceFile = QStringLiteral("/clips/other.mp4");
    (field == "Duration" ? job.Duration : field == "StartTime" ? job.StartTime : job.ClipLength) = "--:--:--";
    try {
        // `loadFrom` must throw `EConvertError` for any of the three fields.
        d.loadFrom(job);
        QFAIL("a record of unknown length was taken");
    } catch (const EConvertError &) {
    }
    // Nothing of it was taken.
    QCOMPARE(d.TrimSource, QString("/clips/trip ü.mp4"));
    QCOMPARE(d.TrimTotal, QString("00:02:00"));
}

void TestEditRecords::crop()
{
    TCropFrm d;
    const TStartRecord job = sampleJob();
    d.loadFrom(job);
    QCOMPARE(d.zoomCombox->currentIndex(), 2);
    QCOMPARE(d.Upedit->value(), 10);
    QCOMPARE(d.leftedit->value(), 4);
    // Empty amounts open as 0.
    QCOMPARE(d.rightedit->value(), 0);
    QCOMPARE(d.downedit->value(), 0);
    TStartRecord out = job;
    d.storeInto(out);
    QCOMPARE(fieldsOf(out), fieldsOf(job));

    // Index 3 becomes zoom mode 3.
    d.zoomCombox->setCurrentIndex(3);
    // A top of 0 is stored as empty text, not "0", while 8 is stored as "8".
    d.Upedit->setValue(0);
    d.downedit->setValue(8);
    d.storeInto(out);
    TStartRecord expected = job;
    expected.ZoomMode = 3;
    expected.CropTop = QString();
    expected.CropBottom = QStringLiteral("8");
    QCOMPARE(fieldsOf(out), fieldsOf(expected));
}

void TestEditRecords::effect()
{
    TEffectFrm d;
    const TStartRecord job = sampleJob();
    d.loadFrom(job);
    // The slider opens on the record's volume of 150.
    QCOMPARE(d.TrackBar1->value(), 150);
    TStartRecord out = job;
    d.storeInto(out);
    QCOMPARE(fieldsOf(out), fieldsOf(job));
    d.TrackBar1->setValue(40);
    d.storeInto(out);
    TStartRecord expected = job;
    // Only the volume differs from the sample job.
    expected.Volume = 40;
    QCOMPARE(fieldsOf(out), fieldsOf(expected));
}

// Builds a test application and runs the four test slots.
QTEST_MAIN(TestEditRecords)
#include "tst_editrecords.moc"
