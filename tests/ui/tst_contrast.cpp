#include "formfixture.h"
#include "ui/aboutwindow.h"
#include "widgets/skinstyle.h"
#include "widgets/skintitlebar.h"

#include <QEnterEvent>
#include <QRegularExpression>
#include <QtTest>
#include <QtWidgets/QLabel>

#include <cmath>
#include <functional>

namespace {

double luminance(const QColor &c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Large text needs 3:1 instead of 4.5:1: 24 px, or 18.66 px when bold.
double needed(double pixelSize, bool bold)
{
    return pixelSize >= 24 || (bold && pixelSize >= 18.66) ? 3.0 : 4.5;
}

struct Measure
{
    double worst = 1e9; // the lowest contrast under any fully drawn pixel of the text
    int pixels = 0;     // how many such pixels there were
};

// Text against what it stands on, pixel by pixel: `with` and `without` show the same area with
// and without the text; `ink(bg)` is the colour a pixel fully covered by the text takes over
// the background `bg`. Only pixels the text covers (almost) wholly count: the glyphs' edges
// blend by design.
Measure measure(QImage with, QImage without, const std::function<QColor(const QColor &)> &ink)
{
    with = with.convertToFormat(QImage::Format_RGB32);
    without = without.convertToFormat(QImage::Format_RGB32);
    Measure m;
    for (int y = 0; y < std::min(with.height(), without.height()); ++y)
        for (int x = 0; x < std::min(with.width(), without.width()); ++x) {
            const QColor w = with.pixelColor(x, y), b = without.pixelColor(x, y);
            if (w == b)
                continue;
            const QColor t = ink(b);
            const double tr = t.redF() - b.redF(), tg = t.greenF() - b.greenF(), tb = t.blueF() - b.blueF();
            const double span = tr * tr + tg * tg + tb * tb;
            if (span < 1e-6)
                continue;
            const double cover = ((w.redF() - b.redF()) * tr + (w.greenF() - b.greenF()) * tg + (w.blueF() - b.blueF()) * tb) / span;
            if (cover < 0.85)
                continue;
            m.worst = std::min(m.worst, contrast(t, b));
            ++m.pixels;
        }
    return m;
}

// The colour the text is drawn in, where it is one colour: the changed pixel farthest from
// what it covers.
QColor inkOf(QImage with, QImage without)
{
    with = with.convertToFormat(QImage::Format_RGB32);
    without = without.convertToFormat(QImage::Format_RGB32);
    QColor best;
    double far = -1;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x) {
            const QColor w = with.pixelColor(x, y), b = without.pixelColor(x, y);
            const double d = std::abs(luminance(w) - luminance(b));
            if (w != b && d > far) {
                far = d;
                best = w;
            }
        }
    return best;
}

struct SvgText
{
    QString element;
    double size = 0;
    bool bold = false;
    QColor fill;
    double opacity = 1;
};

QList<SvgText> textsOf(const QString &svg)
{
    QList<SvgText> texts;
    static const QRegularExpression text(QStringLiteral("<text\\b[^>]*>.*?</text>"), QRegularExpression::DotMatchesEverythingOption);
    auto attribute = [](const QString &element, const char *name) {
        const QRegularExpression re(QStringLiteral("\\b%1=\"([^\"]*)\"").arg(QLatin1String(name)));
        return re.match(element).captured(1);
    };
    for (auto it = text.globalMatch(svg); it.hasNext();) {
        const QString e = it.next().captured();
        SvgText t;
        t.element = e;
        t.size = attribute(e, "font-size").toDouble();
        t.bold = attribute(e, "font-weight") == QLatin1String("bold");
        t.fill = QColor(attribute(e, "fill"));
        const QString opacity = attribute(e, "fill-opacity");
        t.opacity = opacity.isEmpty() ? 1.0 : opacity.toDouble();
        texts << t;
    }
    return texts;
}

QColor blend(const QColor &over, const QColor &under, double alpha)
{
    return QColor::fromRgbF(over.redF() * alpha + under.redF() * (1 - alpha), over.greenF() * alpha + under.greenF() * (1 - alpha),
                            over.blueF() * alpha + under.blueF() * (1 - alpha));
}

} // namespace

// Text contrast as the user sees it: every text in the skin's pictures and every label and
// caption of the windows, enabled and disabled, against what it is drawn on.
class TestContrast : public QObject
{
    Q_OBJECT
private:
    FormFixture m_w;
    QTemporaryDir m_renders;

    // The picture list's lines: output, source and options.
    static QList<QStringList> pictureLines()
    {
        QFile list(TestSupport::sourceDir() + "/data/skin/src/pictures.list");
        if (!list.open(QIODevice::ReadOnly))
            qFatal("cannot read pictures.list");
        QList<QStringList> lines;
        for (const QString &raw : QString::fromUtf8(list.readAll()).split('\n')) {
            const QString line = raw.trimmed();
            if (!line.isEmpty() && !line.startsWith('#'))
                lines << line.split(QRegularExpression("\\s+"));
        }
        return lines;
    }
    // Renders `svgText` as the build renders the picture of `fields` (output, source, size,
    // options), into the file the build would write there, below `dir`; the file names.
    static QStringList render(const QStringList &fields, const QString &svgText, const QString &dir)
    {
        const QString src = TestSupport::sourceDir() + "/data/skin/src/";
        const QString svg = dir + "/" + fields[1];
        QFile f(svg);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(svg));
        f.write(svgText.toUtf8());
        f.close();
        QStringList args{"--size", fields[2]};
        QString looks;
        for (const QString &option : fields.mid(3)) {
            if (option.startsWith("looks="))
                looks = option.mid(6);
            if (option.startsWith("under="))
                args << "--under" << src + option.mid(6);
        }
        QStringList outputs;
        if (fields[0].contains('.')) {
            outputs << fields[0];
        } else {
            args << "--looks" << src + (looks.isEmpty() ? QStringLiteral("looks.txt") : looks);
            for (const char *look : {"normal", "hover", "pressed", "disabled"})
                outputs << fields[0] + "-" + look + ".png";
        }
        QProcess renderer;
        renderer.start(TestSupport::binDir() + "/../data/skinrender", args << svg << dir + "/" + fields[0]);
        renderer.waitForFinished(60000);
        if (renderer.exitCode() != 0)
            qFatal("skinrender failed: %s", renderer.readAllStandardError().constData());
        return outputs;
    }

    // Puts a button in a look: at rest, under the pointer, or disabled.
    static void showLook(TPictureButton *b, const QString &look)
    {
        b->setEnabled(look != "dead");
        if (look == "pointed") {
            QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), b->mapToGlobal(QPointF(2, 2)));
            QApplication::sendEvent(b, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(b, &leave);
        }
    }

    static void checkLabel(QLabel *label, const QString &what)
    {
        QWidget *parent = label->parentWidget();
        const QRect area = label->geometry();
        const QImage with = parent->grab(area).toImage();
        label->hide();
        const QImage without = parent->grab(area).toImage();
        label->show();
        // The style sheet colours the text; the palette does not say which colour.
        const QColor ink = inkOf(with, without);
        const Measure m = measure(with, without, [&](const QColor &) { return ink; });
        const QFontInfo font(label->font());
        const double want = needed(font.pixelSize(), font.bold());
        QVERIFY2(m.pixels > 0, qPrintable(what + ": no text seen"));
        QVERIFY2(m.worst >= want, qPrintable(QStringLiteral("%1 \"%2\": %3:1, needs %4:1").arg(what, label->text()).arg(m.worst, 0, 'f', 2).arg(want)));
    }

private slots:
    void initTestCase()
    {
        // The program's look: its style sheet colours the labels and the fields.
        ApplySkin(*qApp, TestSupport::binDir() + "/skin");
        m_w.start();
        // One file listed: the tool bar's edit buttons are live, Start too.
        m_w.addRow(TestSupport::fixture("audio_only.mp3"), m_w.path("out.mp4"));
    }
    void cleanupTestCase() { m_w.stop(); }

    // The skin's own texts: each is drawn over the picture in every look of the picture.
    void pictureTexts_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<int>("index");
        for (const QStringList &fields : pictureLines()) {
            QFile f(TestSupport::sourceDir() + "/data/skin/src/" + fields[1]);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QList<SvgText> texts = textsOf(QString::fromUtf8(f.readAll()));
            for (int i = 0; i < texts.size(); ++i)
                QTest::addRow("%s text %d", qPrintable(fields[0]), i + 1) << fields << i;
        }
    }
    void pictureTexts()
    {
        QFETCH(QStringList, fields);
        QFETCH(int, index);
        QFile f(TestSupport::sourceDir() + "/data/skin/src/" + fields[1]);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString svg = QString::fromUtf8(f.readAll());
        const SvgText text = textsOf(svg).at(index);
        const QString withDir = m_renders.filePath(QStringLiteral("with-%1-%2").arg(fields[0]).arg(index));
        const QString withoutDir = m_renders.filePath(QStringLiteral("without-%1-%2").arg(fields[0]).arg(index));
        QVERIFY(QDir().mkpath(withDir) && QDir().mkpath(withoutDir));
        const QStringList outputs = render(fields, svg, withDir);
        render(fields, QString(svg).replace(text.element, QString()), withoutDir);
        const double want = needed(text.size, text.bold);
        for (const QString &out : outputs) {
            // The looks swap the source's colours: the text's colour is what the look made of it.
            const QImage with(withDir + "/" + out), without(withoutDir + "/" + out);
            QVERIFY2(!with.isNull() && !without.isNull(), qPrintable(out));
            const QColor ink = fields[0].contains('.') ? QColor() : inkOf(with, without);
            const Measure m = measure(with, without, [&](const QColor &bg) {
                return ink.isValid() ? ink : blend(text.fill, bg, text.opacity);
            });
            QVERIFY2(m.pixels > 0, qPrintable(out + ": no text seen"));
            QVERIFY2(m.worst >= want, qPrintable(QStringLiteral("%1: %2:1, needs %3:1").arg(out).arg(m.worst, 0, 'f', 2).arg(want)));
        }
    }

    // Every label the main window shows; the tool bar's captions on their buttons at rest,
    // under the pointer and disabled.
    void mainWindowLabels_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("look");
        for (QLabel *label : m_w.form->findChildren<QLabel *>()) {
            if (!label->isVisible() || label->text().trimmed().isEmpty())
                continue;
            const bool caption = qobject_cast<TPictureButton *>(label->parentWidget());
            for (const char *look : {"rest", "pointed", "dead"})
                if (caption || look == std::string("rest"))
                    QTest::addRow("%s %s", qPrintable(label->objectName()), look) << label->objectName() << look;
        }
    }
    void mainWindowLabels()
    {
        QFETCH(QString, name);
        QFETCH(QString, look);
        QLabel *label = m_w.form->findChild<QLabel *>(name);
        auto *button = qobject_cast<TPictureButton *>(label->parentWidget());
        const bool was = label->parentWidget()->isEnabled();
        if (button)
            showLook(button, look);
        checkLabel(label, name + " " + look);
        if (button)
            showLook(button, "rest");
        label->parentWidget()->setEnabled(was);
    }

    // The captions the picture buttons draw themselves, in each look.
    void buttonCaptions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("look");
        for (TPictureButton *b : m_w.form->findChildren<TPictureButton *>())
            if (!b->text().isEmpty())
                for (const char *look : {"rest", "pointed", "dead"})
                    QTest::addRow("%s %s", qPrintable(b->objectName()), look) << b->objectName() << look;
    }
    void buttonCaptions()
    {
        QFETCH(QString, name);
        QFETCH(QString, look);
        TPictureButton *b = m_w.form->findChild<TPictureButton *>(name);
        const bool was = b->isEnabled();
        const QString caption = b->text();
        showLook(b, look);
        const QImage with = b->grab().toImage();
        b->setText(QString());
        const QImage without = b->grab().toImage();
        b->setText(caption);
        showLook(b, "rest");
        b->setEnabled(was);
        const QColor ink = inkOf(with, without);
        const Measure m = measure(with, without, [&](const QColor &) { return ink; });
        QVERIFY(m.pixels > 0);
        QVERIFY2(m.worst >= 4.5, qPrintable(QStringLiteral("%1:1").arg(m.worst, 0, 'f', 2)));
    }

    // The small windows' title captions and texts.
    void smallWindows()
    {
        m_w.log->show();
        for (QLabel *label : m_w.log->findChildren<QLabel *>())
            if (!label->text().isEmpty())
                checkLabel(label, "log window " + label->objectName());
        m_w.log->hide();
        TaboutFrm about([](const QUrl &) { return true; });
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        for (QLabel *label : about.findChildren<QLabel *>())
            if (!label->text().isEmpty() && label->isVisible())
                checkLabel(label, "about box " + label->objectName());
    }
};

QTEST_MAIN(TestContrast)
#include "tst_contrast.moc"
