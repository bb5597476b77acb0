#pragma once

#include <QList>
#include <QPixmap>
#include <QString>

// One skin picture with the sharper renderings the build makes for dense screens beside it
// ("name@1.5x.png", "name@2x.png" …). Drawing picks the rendering made for the device-pixel
// ratio it draws at, so a button at 150 % or 200 % is as crisp as at 100 %. Renderings are read
// the first time a ratio asks for them.
class SkinPicture
{
public:
    SkinPicture() = default;
    explicit SkinPicture(const QString &file);

    bool isNull() const { return m_base.isNull(); }
    // The picture's size in the window's (device-independent) pixels.
    QSize size() const { return m_base.size(); }
    // The rendering for `ratio`: the smallest made for at least that ratio, else the largest
    // there is; its device-pixel ratio is set, so it draws at size().
    QPixmap forRatio(qreal ratio) const;

    // The ratios the build renders the skin for, besides 1.
    static const QList<qreal> &Scales();
    // The file of the rendering for `scale` ("a/b.png", 1.5 gives "a/b@1.5x.png").
    static QString ScaledFile(const QString &file, qreal scale);

private:
    QString m_file;
    QPixmap m_base;
    mutable QList<std::pair<qreal, QPixmap>> m_loaded; // read renderings, by scale (null: none)
};
