/*
 * Paints a 600 by 600 picture in memory, back to front, so that the stage strip covers the feet of
 * the beams and the text lies on top, then encodes it to disk in one go.
 */
#include "album_artwork.h"

#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>

namespace kivo::demo {

bool WriteAlbumArtwork(const QString& path, const QString& title)
{
    QImage image(600, 600, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 600);
    sky.setColorAt(0, QColor("#1b1035"));
    sky.setColorAt(1, QColor("#7a2848"));
    p.fillRect(image.rect(), sky);
    // Stage lights.
    for (int i = 0; i < 5; ++i) {
        QPainterPath beam;
        // Beams start at x = 60, 180, 300, 420 and 540 and are 140 wide at the foot, so neighbours
        // overlap by 20 there.
        const double x = 60 + i * 120;
        beam.moveTo(x, 0);
        beam.lineTo(x - 70, 600);
        beam.lineTo(x + 70, 600);
        beam.closeSubpath();
        p.fillPath(beam, QColor(255, 230, 160, 40));
    }
    p.setBrush(QColor("#120a1f"));
    p.setPen(Qt::NoPen);
    p.drawRect(0, 470, 600, 130);
    // Text is drawn with the pen, which was switched off for the strip.
    p.setPen(QColor("#f6d57a"));
    QFont font;
    font.setPixelSize(64);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(0, 170, 600, 120), Qt::AlignCenter, title);
    font.setPixelSize(28);
    font.setBold(false);
    p.setFont(font);
    p.drawText(QRect(0, 290, 600, 60), Qt::AlignCenter, QStringLiteral("Rehearsal Edition"));
    p.end();

    // QSaveFile replaces the target only on commit(), so a failed encode leaves an earlier picture
    // untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "JPG", 90))
        return false;
    return file.commit();
}

} // namespace kivo::demo
