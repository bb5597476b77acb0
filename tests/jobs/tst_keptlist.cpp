/*
 * Tests how a list of kept rows becomes a file and is read back. The file is a header line
 * carrying a version, the body's byte count and its SHA-256 in hex, followed by a compact JSON
 * body. sampleRows supplies rows with awkward text and one row in each state. fieldsOf flattens a
 * row to strings, so a failed comparison names the field that differs. withHeader reseals a
 * hand-edited body, so only the body's own checks can refuse it. The last tests cover Restore,
 * which decides from what is on disk the state each kept row comes back in.
 */
#include "jobs/keptlist.h"
#include "jobrows.h"

#include <QCryptographicHash>
#include <QtTest>

namespace {

// A list with everything a user can set, in texts that a careless writer would break: quotes,
// backslashes, line breaks, a character outside the basic plane.
QList<KeptRow> sampleRows()
{
    QList<KeptRow> rows;
    // Four rows, one per state: ready, running at 37 percent, done, and failed with a reason that
    // holds quotes and a backslash, so the reason's escaping is tested too.
    const JobState states[] = {JobState::ready(), JobState::running(37), JobState::done(),
                               JobState::failed(QStringLiteral("Error: \"bad\" input\\n"))};
    for (int i = 0; i < 4; ++i) {
        KeptRow row;
        TStartRecord &r = row.record;
        // The source path mixes an accented letter, quotes, a backslash, a real line break and a
        // character that needs a surrogate pair in UTF-16. An encoder that escapes badly or splits
        // that pair fails the round trip; %1 makes each row's path differ.
        r.SourceFile = QStringLiteral("/home/alice/Vid\u00e9os/clip \"%1\"\\\n\U0001F3AC.mp4").arg(i);
        r.Duration = QStringLiteral("00:01:0%1").arg(i);
        r.StartTime = QStringLiteral("00:00:05");
        r.ClipLength = QStringLiteral("00:00:30");
        r.ProfileName = QStringLiteral("iPhone MPEG-4 480x320 (*.mp4)");
        r.OutputExt = QStringLiteral(".mp4");
        // Widths 640 to 643 differ per row, so the text "SourceWidth":641 that strictReading edits
        // occurs in row 1 alone.
        r.SourceWidth = 640 + i;
        r.SourceHeight = 480;
        r.VideoSize = QStringLiteral("480*320");
        r.FrameRate = QStringLiteral("25");
        r.VideoCodec = QStringLiteral("libx264");
        r.VideoBitRate = QStringLiteral("1500 kbps");
        r.SampleRate = QStringLiteral("48000 Hz");
        r.Channels = QStringLiteral("1 Channel Mono");
        r.AudioCodec = QStringLiteral("libfaac");
        r.AudioBitRate = QStringLiteral("96 kbps");
        // i % 4 gives 0 to 3, each a zoom value the reader accepts; strictReading's 4 is one past
        // the last of them.
        r.ZoomMode = i % 4;
        r.CropTop = QStringLiteral("10");
        r.CropLeft = QStringLiteral("4");
        // A null crop text sits next to filled ones, so an empty member must survive as empty.
        r.CropRight = QString();
        r.CropBottom = QStringLiteral("100");
        // Volumes come out 0, 100, 200 and 300, so the text "Volume":100 picked by strictReading
        // belongs to row 1 only.
        r.Volume = i * 100;
        r.OutputFile = QStringLiteral("/home/alice/VANTREL/renamed %1.mp4").arg(i);
        // The visible cells repeat parts of the record; fieldsOf compares every column before
        // StatusColumn.
        row.cells[JobList::SourceColumn] = QStringLiteral("clip %1.mp4").arg(i);
        row.cells[JobList::FileSizeColumn] = QStringLiteral("12 MB");
        row.cells[JobList::DurationColumn] = r.Duration;
        row.cells[JobList::DestinationColumn] = QStringLiteral("renamed %1.mp4").arg(i);
        row.state = states[i];
        // Rows 1 and 2 carry an output identity and rows 0 and 3 an empty one, so both a filled
        // and an empty identity must come back.
        row.file = i == 2 ? QByteArray("2049:1234:5:6.7:abcd01") : i == 1 ? QByteArray("2049:99:1:2.3") : QByteArray();
        rows << row;
    }
    return rows;
}

// Flattens a row into strings: the record's fields in a fixed order, then the cells before
// StatusColumn, then the state's kind and reason and the identity. QCOMPARE on two such lists
// reports the first field that differs. The running percentage is not among them.
QStringList fieldsOf(const KeptRow &row)
{
    const TStartRecord &r = row.record;
    QStringList f{r.SourceFile, r.Duration, r.StartTime, r.ClipLength, r.ProfileName, r.OutputExt,
                  QString::number(r.SourceWidth), QString::number(r.SourceHeight), r.VideoSize, r.FrameRate,
                  r.VideoCodec, r.VideoBitRate, r.SampleRate, r.Channels, r.AudioCodec, r.AudioBitRate,
                  QString::number(r.ZoomMode), r.CropTop, r.CropLeft, r.CropRight, r.CropBottom,
                  QString::number(r.Volume), r.OutputFile};
    for (int c = 0; c < JobList::StatusColumn; ++c)
        f << row.cells[c];
    f << QString::number(row.state.kind) << row.state.reason << QString::fromLatin1(row.file);
    return f;
}

// A body given a header that holds, so that only what is inside is judged.
QByteArray withHeader(const QByteArray &body, const QByteArray &version = "2")
{
    // Rebuilds the header around body with its true size and digest. For a 10-byte body with the
    // default version the header ends in " 2 10 ", then 64 hex digits and a newline.
    return "clipwright-list " + version + ' ' + QByteArray::number(body.size()) + ' '
           + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() + '\n' + body;
}

QByteArray bodyOf(const QByteArray &file)
{
    // With no newline, indexOf gives -1 and the +1 makes it 0, so input with no header comes back
    // whole.
    return file.mid(file.indexOf('\n') + 1);
}

// A fixed UTC time with a millisecond part, so the round trip checks that the milliseconds and the
// time zone survive the text form.
const QDateTime Saved = QDateTime(QDate(2026, 12, 17), QTime(9, 40, 12, 345), Qt::UTC);

} // namespace

// The kept list's file: what it holds, and how strictly it is read.
class TestKeptList : public QObject
{
    Q_OBJECT
private slots:
    void everythingComesBack()
    {
        const QList<KeptRow> rows = sampleRows();
        // Generation 42 must come back as the same number, next to the save time and every field
        // of every row in order.
        const std::optional<KeptList::Content> back = KeptList::Decode(KeptList::Encode(rows, Saved, 42));
        QVERIFY(back);
        QCOMPARE(back->saved, Saved);
        QCOMPARE(back->generation, quint64(42));
        QCOMPARE(back->rows.size(), rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            KeptRow expected = rows[i];
            expected.state.percent = expected.state.kind == JobState::Running ? -1 : expected.state.percent;
            QCOMPARE(fieldsOf(back->rows[i]), fieldsOf(expected));
        }
    }

    void percentageAloneChangesNothing()
    {
        // A conversion's steps must not cost a write each.
        QList<KeptRow> rows = sampleRows();
        // EncodeRows writes the rows alone, without header, time or counter, so equal bytes mean
        // the rows' kept form is unchanged.
        const QByteArray before = KeptList::EncodeRows(rows);
        // Row 1 is the running row; its percentage is left out of the encoding, while its change
        // to done just after must show in the bytes.
        rows[1].state.percent = 80;
        QCOMPARE(KeptList::EncodeRows(rows), before);
        rows[1].state = JobState::done();
        QVERIFY(KeptList::EncodeRows(rows) != before);
    }

    void cutAtEveryOffsetIsRefused()
    {
        const QByteArray file = KeptList::Encode(sampleRows(), Saved, 7);
        // The uncut file must be accepted, or every refusal below would prove nothing.
        QVERIFY(KeptList::Decode(file));
        // Every prefix, from zero bytes up to one byte short, must be refused and must come with a
        // reason, even a prefix that happens to end on a brace.
        for (qsizetype cut = 0; cut < file.size(); ++cut) {
            QString why;
            if (KeptList::Decode(file.left(cut), &why))
                QFAIL(qPrintable(QStringLiteral("a file cut to %1 of %2 bytes was taken").arg(cut).arg(file.size())));
            QVERIFY(!why.isEmpty());
        }
        // One byte too many is refused too, so the reader takes nothing beyond the body the header
        // describes.
        QVERIFY(!KeptList::Decode(file + '\n'));
    }

    void changedByteIsRefused()
    {
        const QByteArray file = KeptList::Encode(sampleRows(), Saved, 7);
        for (qsizetype at = 0; at < file.size(); ++at) {
            QByteArray changed = file;
            // XOR with 0x20 flips one bit: a letter changes case, a space becomes a null byte, a
            // hex digit stops being one. Each position must be refused, in the header through its
            // version, size or digest, in the body because the digest no longer matches.
            changed[at] = char(changed[at] ^ 0x20);
            if (KeptList::Decode(changed))
                QFAIL(qPrintable(QStringLiteral("a file changed at byte %1 was taken").arg(at)));
        }
    }

    // Each row gives a text in the encoded body, its replacement, and a word the refusal's reason
    // must contain. Only the first occurrence is replaced: that is row 0 unless the text belongs
    // to row 1, as the 100 volume, the 641 width and the zoom of 1 do.
    void strictReading_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QString>("why");
        QTest::newRow("number as text") << QByteArray("\"Volume\":100") << QByteArray("\"Volume\":\"100\"") << "Volume";
        QTest::newRow("volume too loud") << QByteArray("\"Volume\":100") << QByteArray("\"Volume\":401") << "Volume";
        QTest::newRow("zoom beyond the list") << QByteArray("\"ZoomMode\":1") << QByteArray("\"ZoomMode\":4") << "ZoomMode";
        QTest::newRow("fraction") << QByteArray("\"SourceWidth\":641") << QByteArray("\"SourceWidth\":641.5") << "SourceWidth";
        QTest::newRow("text as number") << QByteArray("\"CropTop\":\"10\"") << QByteArray("\"CropTop\":10") << "CropTop";
        // Six characters of crop are refused where the two of "10" are accepted.
        QTest::newRow("crop too long") << QByteArray("\"CropTop\":\"10\"") << QByteArray("\"CropTop\":\"123456\"") << "CropTop";
        // The 100 x's go in front of the rest of the profile's name, which then runs past 100
        // characters.
        QTest::newRow("profile too long") << QByteArray("\"ProfileName\":\"iPhone")
                                          << QByteArray("\"ProfileName\":\"") + QByteArray(100, 'x') << "ProfileName";
        // Deleting the member with its comma leaves valid JSON that lacks one member, and the
        // reason must name it.
        QTest::newRow("missing member") << QByteArray("\"FrameRate\":\"25\",") << QByteArray() << "FrameRate";
        // An unknown member is refused though every known one is present.
        QTest::newRow("extra member") << QByteArray("\"FrameRate\":\"25\",")
                                      << QByteArray("\"FrameRate\":\"25\",\"Speed\":\"2x\",") << "members";
        QTest::newRow("unknown state") << QByteArray("\"state\":\"ready\"") << QByteArray("\"state\":\"paused\"") << "paused";
        QTest::newRow("relative source") << QByteArray("\"SourceFile\":\"/home") << QByteArray("\"SourceFile\":\"home")
                                         << "full path";
        QTest::newRow("null character") << QByteArray("\"VideoCodec\":\"libx264\"")
                                        << QByteArray("\"VideoCodec\":\"lib\\u0000\"") << "null";
        // The first element of rows becomes a number; the reason calls it row 1.
        QTest::newRow("row not an object") << QByteArray("\"rows\":[") << QByteArray("\"rows\":[1,") << "row 1";
        QTest::newRow("bad time") << QByteArray("\"saved\":\"2026") << QByteArray("\"saved\":\"x2026") << "time";
        QTest::newRow("negative counter") << QByteArray("\"generation\":7") << QByteArray("\"generation\":-7") << "generation";
        // The extra bracket leaves the brackets unbalanced, so the body does not parse at all.
        QTest::newRow("not JSON") << QByteArray("\"rows\":[") << QByteArray("\"rows\":[[") << "JSON";
        QTest::newRow("relative output") << QByteArray("\"OutputFile\":\"/home") << QByteArray("\"OutputFile\":\"home")
                                         << "output is not a full path";
        QTest::newRow("identity with other characters") << QByteArray("\"file\":\"") << QByteArray("\"file\":\"x/")
                                                        << "identity";
    }
    void strictReading()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QString, why);
        QByteArray body = bodyOf(KeptList::Encode(sampleRows(), Saved, 7));
        // If the encoder's layout changes so that the text is absent, the test fails here instead
        // of judging an unchanged body.
        QVERIFY2(body.contains(from), from.constData());
        body.replace(body.indexOf(from), from.size(), to);
        QString reason;
        // The body is resealed with a matching header, so the refusal must come from the body's
        // own checks.
        QVERIFY(!KeptList::Decode(withHeader(body), &reason));
        QVERIFY2(reason.contains(why), qPrintable(reason));
    }

    void headerAndBounds_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("why");
        const QByteArray good = KeptList::Encode(sampleRows(), Saved, 7);
        QByteArray otherVersion = good;
        // The first 17 bytes are the header's name and version 2; overwriting them with version 3
        // keeps the size and digest right, so only the version can refuse the file.
        otherVersion.replace(0, 17, "clipwright-list 3");
        QTest::newRow("other version") << otherVersion << "version";
        QTest::newRow("no header") << bodyOf(good) << "kept list";
        QTest::newRow("empty") << QByteArray() << "header";
        // A body of MaxRows + 1 empty objects. Each {} would also fail for missing members, yet
        // the expected reason is the count, so the count is judged before any row.
        QByteArray many = "{\"saved\":\"2026-12-17T09:40:12.345Z\",\"generation\":1,\"rows\":[";
        for (int i = 0; i <= KeptList::MaxRows; ++i)
            many += "{},";
        // Drops the comma after the last object before the closing bracket.
        many.chop(1);
        many += "]}";
        QTest::newRow("too many rows") << withHeader(many) << "more than";
    }
    void headerAndBounds()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, why);
        QString reason;
        QVERIFY(!KeptList::Decode(file, &reason));
        QVERIFY2(reason.contains(why), qPrintable(reason));
    }

    // A list kept before rows knew their files is read; none of its converted rows is trusted.
    void firstVersionIsRead()
    {
        QList<KeptRow> rows = sampleRows();
        QByteArray body = bodyOf(KeptList::Encode(rows, Saved, 7));
        // Removes every ,"file":"…" member, giving the body as a version 1 list holds it.
        body = QString::fromUtf8(body).remove(QRegularExpression(QStringLiteral(",\"file\":\"[^\"]*\""))).toUtf8();
        // Row 2 is expected back with an empty identity, since none is left in the body.
        rows[2].file.clear();
        QString why;
        const std::optional<KeptList::Content> kept = KeptList::Decode(withHeader(body, "1"), &why);
        QVERIFY2(kept, qPrintable(why));
        QCOMPARE(kept->rows.size(), rows.size());
        QCOMPARE(fieldsOf(kept->rows[2]), fieldsOf(rows[2]));
        QVERIFY(kept->rows[2].file.isEmpty());
        // Every path exists and every output reports the identity "1:2:3". Row 2 was done but kept
        // no identity to match, so it comes back ready instead of done.
        const KeptList::Restored restored = KeptList::Restore(kept->rows, [](const QString &) { return true; },
                                                              [](const QString &) { return QByteArray("1:2:3"); });
        QCOMPARE(restored.rows[2].state.kind, JobState::Ready);
    }

    // Row 0 of the samples is given a kept state and identity; output says what lies at its output
    // path. back, reason and notes are its expected state, failure reason and the number of notes
    // Restore makes.
    void restoreRules_data()
    {
        QTest::addColumn<int>("kept");
        QTest::addColumn<bool>("sourceThere");
        QTest::addColumn<QString>("output"); // at the row's output name: "" nothing, "its" its own file, "other" another
        QTest::addColumn<QByteArray>("file"); // the identity the row kept
        QTest::addColumn<int>("back");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("notes");
        const QByteArray its = "2049:77:100:5.5:0a";
        QTest::newRow("ready") << int(JobState::Ready) << true << "" << QByteArray() << int(JobState::Ready) << "" << 0;
        QTest::newRow("converting comes back ready") << int(JobState::Running) << true << "" << QByteArray() << int(JobState::Ready) << "" << 0;
        // A converting row becomes done only when the file at its output has the identity it kept.
        // A done row stays done only on such a match and otherwise comes back ready with a note. A
        // missing source fails ready and converting rows with a note, while a done row whose
        // output matches stays done.
        QTest::newRow("converting, its file named just before")
            << int(JobState::Running) << true << "its" << its << int(JobState::Done) << "" << 1;
        QTest::newRow("converting, a file there its encoder did not name")
            << int(JobState::Running) << true << "other" << its << int(JobState::Ready) << "" << 0;
        QTest::newRow("converting, a file there and nothing named")
            << int(JobState::Running) << true << "its" << QByteArray() << int(JobState::Ready) << "" << 0;
        QTest::newRow("converted, its file there") << int(JobState::Done) << true << "its" << its << int(JobState::Done) << "" << 0;
        QTest::newRow("converted, another file in its place")
            << int(JobState::Done) << true << "other" << its << int(JobState::Ready) << "" << 1;
        QTest::newRow("converted, file gone") << int(JobState::Done) << true << "" << its << int(JobState::Ready) << "" << 1;
        QTest::newRow("converted, kept without its file's identity")
            << int(JobState::Done) << true << "its" << QByteArray() << int(JobState::Ready) << "" << 1;
        QTest::newRow("converted, source gone") << int(JobState::Done) << false << "its" << its << int(JobState::Done) << "" << 0;
        QTest::newRow("failed keeps why") << int(JobState::Failed) << true << "" << QByteArray() << int(JobState::Failed) << "disk full" << 0;
        QTest::newRow("source gone") << int(JobState::Ready) << false << "" << QByteArray() << int(JobState::Failed)
                                     << KeptList::MissingSourceReason() << 1;
        QTest::newRow("converting, source gone") << int(JobState::Running) << false << "" << QByteArray() << int(JobState::Failed)
                                                 << KeptList::MissingSourceReason() << 1;
    }
    void restoreRules()
    {
        QFETCH(int, kept);
        QFETCH(bool, sourceThere);
        QFETCH(QString, output);
        QFETCH(QByteArray, file);
        QFETCH(int, back);
        QFETCH(QString, reason);
        QFETCH(int, notes);
        KeptRow row = sampleRows().first();
        // A failed row keeps the reason "disk full"; any other gets percent -1 and no reason.
        row.state = kept == JobState::Failed ? JobState::failed("disk full") : JobState{JobState::Kind(kept), -1, {}};
        row.file = file;
        // Sample row 2, done, with an identity that identityAt reports at its own output, so it
        // must come back done whatever row 0 does. Having no notes, it leaves notes counting row 0
        // alone.
        KeptRow other = sampleRows().at(2); // converted, its file there: comes back as it was
        other.file = "2049:78:1:1.1";
        // At row 0's output: nothing when output is empty, the kept identity for "its", and one
        // with a differing tail for "other".
        const auto identityAt = [&](const QString &path) -> QByteArray {
            if (path == other.record.OutputFile.text())
                return other.file;
            if (path != row.record.OutputFile.text() || output.isEmpty())
                return {};
            return output == "its" ? QByteArray("2049:77:100:5.5:0a") : QByteArray("2049:77:100:9.9:0b");
        };
        // The source exists as sourceThere says. Row 0's output exists only when output names a
        // file there; every other path exists.
        const KeptList::Restored restored = KeptList::Restore({row, other}, [&](const QString &path) {
            if (path == row.record.SourceFile)
                return sourceThere;
            return !identityAt(path).isEmpty() || path != row.record.OutputFile.text();
        }, identityAt);
        QCOMPARE(restored.rows.size(), 2);
        QCOMPARE(int(restored.rows[0].state.kind), back);
        QCOMPARE(restored.rows[0].state.reason, reason);
        QCOMPARE(restored.notes.size(), notes);
        // Only row 0 can be unconverted, since the other row always comes back done; a row failed
        // for a missing source counts as 1.
        QCOMPARE(restored.notConverted, back == JobState::Done ? 0 : 1);
        QCOMPARE(restored.rows[1].state.kind, JobState::Done);
        // Everything the user set comes back as it was, the output's name included.
        KeptRow again{*restored.rows[0].record, {}, row.state, row.file};
        for (int c = 0; c < JobList::StatusColumn; ++c)
            again.cells[c] = restored.rows[0].cells[c];
        QCOMPARE(fieldsOf(again), fieldsOf(row));
    }
};

QTEST_GUILESS_MAIN(TestKeptList)
#include "tst_keptlist.moc"
