/*
 * Keeps a base picture and reads its denser renderings only when a ratio above 1 asks for them.
 * Each scale tried is cached, failures included, so a missing file is tried once.
 */
#include "widgets/skinpicture.h"

#include <QFileInfo>

SkinPicture::SkinPicture(const QString &file)
    : m_file(file), m_base(file)
{
}

const QList<qreal> &SkinPicture::Scales()
{
    static const QList<qreal> scales{1.25, 1.5, 1.75, 2.0, 3.0};
    return scales;
}

QString SkinPicture::ScaledFile(const QString &file, qreal scale)
{
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = file.lastIndexOf(QLatin1Char('/'));
    // A dot counts only after the last slash: 'a.d/b' with scale 2 gives 'a.d/b@2x'.
    const qsizetype cut = dot > slash ? dot : file.size();
    return file.left(cut) + QLatin1Char('@') + QString::number(scale) + QLatin1Char('x') + file.mid(cut);
}

QPixmap SkinPicture::forRatio(qreal ratio) const
{
    if (m_base.isNull() || ratio <= 1.0)
        return m_base;
    auto rendering = [this](qreal scale) {
        for (const auto &[s, pixmap] : std::as_const(m_loaded))
            if (s == scale)
                return pixmap;
        QPixmap pixmap(ScaledFile(m_file, scale));
        if (!pixmap.isNull())
            pixmap.setDevicePixelRatio(qreal(pixmap.width()) / m_base.width());
        m_loaded.append({scale, pixmap});
        return pixmap;
    };
    QPixmap best;
    for (qreal scale : Scales()) {
        const QPixmap p = rendering(scale);
        if (p.isNull())
            continue;
        best = p;
        // Ratio 1.6 with 1.5 and 1.75 present picks 1.75; the 0.01 lets 1.505 settle for 1.5. If
        // no rendering reaches the ratio, the largest one found stays.
        if (scale >= ratio - 0.01)
            break;
    }
    return best.isNull() ? m_base : best;
}
