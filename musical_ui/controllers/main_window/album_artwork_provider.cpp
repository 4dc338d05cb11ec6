/*
 * Holds the bytes of one artwork image and decodes them when QML asks for the numbered URL that
 * Hold returned. The mutex guards bytes and number together, as Qt may request images from another
 * thread.
 */
#include "album_artwork_provider.h"

#include <QBuffer>
#include <QDebug>
#include <QImageReader>
#include <QMutexLocker>
#include <QQmlEngine>

namespace kivo::qt {

AlbumArtworkProvider::AlbumArtworkProvider()
    : QQuickImageProvider(QQmlImageProviderBase::Image)
{
}

AlbumArtworkProvider& AlbumArtworkProvider::On(QQmlEngine& engine)
{
    // The cast also gives null when nothing is registered under the id, which leads to
    // registration.
    if (auto* provider = dynamic_cast<AlbumArtworkProvider*>(engine.imageProvider(QLatin1String(kId))))
        return *provider;
    auto* provider = new AlbumArtworkProvider;
    engine.addImageProvider(QLatin1String(kId), provider);
    return *provider;
}

QUrl AlbumArtworkProvider::Hold(QByteArray image)
{
    QMutexLocker lock(&mutex_);
    image_ = std::move(image);
    ++load_;
    return QUrl(QStringLiteral("image://%1/%2").arg(QLatin1String(kId)).arg(load_));
}

QImage AlbumArtworkProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    QByteArray bytes;
    {
        // The lock covers only this copy, so decoding does not block Hold. An id from an earlier
        // load leaves the bytes empty and gives a null image without a warning.
        QMutexLocker lock(&mutex_);
        // Implicitly shared: no copy of the bytes.
        if (id == QString::number(load_))
            bytes = image_;
    }
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    // As an image of a file with a source size: within it, its proportions kept.
    const QSize full = reader.size();
    // Shrinks only: 3000x2000 asked for at 300x300 decodes to 300x200, while a smaller image keeps
    // its size.
    if (full.isValid() && requestedSize.isValid() && !requestedSize.isEmpty()
        && (full.width() > requestedSize.width() || full.height() > requestedSize.height()))
        reader.setScaledSize(full.scaled(requestedSize, Qt::KeepAspectRatio));
    QImage image;
    if (!bytes.isEmpty() && !reader.read(&image))
        qWarning() << "The album artwork is not a readable image:" << reader.errorString();
    if (size)
        *size = image.size();
    return image;
}

} // namespace kivo::qt
