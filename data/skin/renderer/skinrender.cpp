// SPDX-License-Identifier: GPL-3.0-or-later
// Renders one skin source (SVG) into the picture files the program loads.
//
//   skinrender [options] source.svg output
//
//   --size WxH            size of the picture in pixels (default: the SVG's own size)
//   --looks palette.txt   a button: writes output-normal.png, -hover.png, -pressed.png and
//                         -disabled.png, swapping the palette's colours for each look and
//                         moving the group id="icon" by one pixel in the pressed look
//   --under file.svg@X,Y  paints the picture over that part of another picture first (for
//                         BMP files, which have no transparency)
//   --scales 1.5,2        also renders every picture at these ratios of its size, for dense
//                         screens, beside it as output@1.5x.png, output@2x.png (the same name
//                         scheme the program looks for)
//
// Exits with a message and a non-zero code when a source cannot be read or rendered, so a
// broken picture fails the build instead of shipping blank.
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtSvg/QSvgRenderer>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>

namespace {

[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "skinrender: %s\n", qPrintable(message));
    std::exit(1);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1").arg(path));
    return f.readAll();
}

QSize parseSize(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('x'));
    bool okW = false, okH = false;
    const QSize size = parts.size() == 2 ? QSize(parts[0].toInt(&okW), parts[1].toInt(&okH)) : QSize();
    if (!okW || !okH || size.isEmpty())
        fail(QStringLiteral("bad size '%1' (want WxH)").arg(text));
    return size;
}

const char *const Looks[] = {"normal", "hover", "pressed", "disabled"};

// The palette: one row per colour the button faces use, the colour first as the sources
// write it (the normal look), then its hover, pressed and disabled counterparts.
QList<QHash<QString, QString>> readPalette(const QString &path)
{
    QList<QHash<QString, QString>> swaps(4);
    const QStringList lines = QString::fromUtf8(readFile(path)).split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.section(QLatin1Char(';'), 0, 0).trimmed();
        if (line.isEmpty())
            continue;
        const QStringList cols = line.split(QRegularExpression(QStringLiteral("\\s+")));
        if (cols.size() != 4)
            fail(QStringLiteral("%1: want four colours in '%2'").arg(path, line));
        for (int look = 0; look < 4; ++look)
            swaps[look].insert(cols[0].toLower(), cols[look].toLower());
    }
    return swaps;
}

// One pass over the colours, so a colour swapped in is never swapped again.
QByteArray swapColours(const QByteArray &svg, const QHash<QString, QString> &swap)
{
    static const QRegularExpression hex(QStringLiteral("#[0-9a-fA-F]{6}\\b"));
    const QString text = QString::fromUtf8(svg);
    QString out;
    qsizetype last = 0;
    for (auto it = hex.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += swap.value(m.captured().toLower(), m.captured());
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out.toUtf8();
}

QByteArray pressIcon(const QByteArray &svg, const QString &source)
{
    static const QRegularExpression tag(QStringLiteral("<g\\b[^>]*\\bid=\"icon\"[^>]*>"));
    const QString text = QString::fromUtf8(svg);
    const QRegularExpressionMatch m = tag.match(text);
    if (!m.hasMatch())
        return svg; // a face without an icon: only its colours change
    if (m.captured().contains(QLatin1String("transform")))
        fail(QStringLiteral("%1: the icon group must not carry its own transform").arg(source));
    QString out = text;
    out.replace(m.capturedStart(), m.capturedLength(),
                m.captured().chopped(1) + QStringLiteral(" transform=\"translate(1 1)\">"));
    return out.toUtf8();
}

QSize scaled(QSize size, double scale)
{
    return QSize(qRound(size.width() * scale), qRound(size.height() * scale));
}

// The picture at `scale` times `size` (or the SVG's own size), drawn from the vectors, never
// enlarged from a smaller rendering.
QImage render(const QByteArray &svg, const QString &source, QSize size, double scale = 1.0)
{
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        fail(QStringLiteral("%1 is not a valid SVG").arg(source));
    if (!size.isValid())
        size = renderer.defaultSize();
    size = scaled(size, scale);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    renderer.render(&p, QRectF(QPointF(0, 0), size));
    p.end();
    return image;
}

// "out.png" at 1.5 is "out@1.5x.png".
QString scaledName(const QString &path, const QString &scale)
{
    if (scale.isEmpty())
        return path;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return path.left(dot) + QLatin1Char('@') + scale + QLatin1Char('x') + path.mid(dot);
}

void save(const QImage &image, const QString &path)
{
    QSaveFile file(path);
    const bool bmp = path.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive);
    const QImage out = bmp ? image.convertToFormat(QImage::Format_RGB888) : image;
    if (!file.open(QIODevice::WriteOnly) || !out.save(&file, bmp ? "BMP" : "PNG") || !file.commit())
        fail(QStringLiteral("cannot write %1").arg(path));
}

// Build logs show only what is wrong with a picture, not the platform's chatter.
void quietHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && !message.startsWith(QLatin1String("QStandardPaths:")))
        std::fprintf(stderr, "skinrender: %s\n", qPrintable(message));
}

} // namespace

int main(int argc, char *argv[])
{
    // Text in the pictures needs the font database, but no display.
    qInstallMessageHandler(quietHandler);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QStringList args = app.arguments().mid(1);
    QSize size;
    QString palette, under;
    QStringList scales{QString()}; // "" is the picture itself
    while (args.size() > 2 && args.first().startsWith(QLatin1String("--"))) {
        const QString option = args.takeFirst();
        const QString value = args.takeFirst();
        if (option == QLatin1String("--size"))
            size = parseSize(value);
        else if (option == QLatin1String("--looks"))
            palette = value;
        else if (option == QLatin1String("--under"))
            under = value;
        else if (option == QLatin1String("--scales"))
            scales += value.split(QLatin1Char(','), Qt::SkipEmptyParts);
        else
            fail(QStringLiteral("unknown option %1").arg(option));
    }
    if (args.size() != 2)
        fail(QStringLiteral("usage: skinrender [--size WxH] [--looks palette.txt] [--under file.svg@X,Y] [--scales A,B] source.svg output"));
    auto ratio = [](const QString &scale) {
        if (scale.isEmpty())
            return 1.0;
        bool ok = false;
        const double r = scale.toDouble(&ok);
        if (!ok || r <= 0)
            fail(QStringLiteral("bad scale '%1'").arg(scale));
        return r;
    };
    const QString source = args[0];
    const QString output = args[1];
    const QByteArray svg = readFile(source);

    if (!palette.isEmpty()) {
        const auto swaps = readPalette(palette);
        for (int look = 0; look < 4; ++look) {
            QByteArray text = swapColours(svg, swaps[look]);
            if (look == 2)
                text = pressIcon(text, source);
            const QString file = output + QLatin1Char('-') + QLatin1String(Looks[look]) + QStringLiteral(".png");
            for (const QString &scale : std::as_const(scales))
                save(render(text, source, size, ratio(scale)), scaledName(file, scale));
        }
        return 0;
    }

    for (const QString &scale : std::as_const(scales)) {
        const double r = ratio(scale);
        QImage picture = render(svg, source, size, r);
        if (!under.isEmpty()) {
            static const QRegularExpression placement(QStringLiteral("^(.+)@(\\d+),(\\d+)$"));
            const QRegularExpressionMatch m = placement.match(under);
            if (!m.hasMatch())
                fail(QStringLiteral("bad --under '%1' (want file.svg@X,Y)").arg(under));
            const QImage below = render(readFile(m.captured(1)), m.captured(1), QSize(), r);
            const QPoint at(qRound(m.captured(2).toInt() * r), qRound(m.captured(3).toInt() * r));
            QImage base = below.copy(QRect(at, picture.size()));
            QPainter p(&base);
            p.drawImage(0, 0, picture);
            p.end();
            picture = base;
        }
        save(picture, scaledName(output, scale));
    }
    return 0;
}
