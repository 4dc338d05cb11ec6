#pragma once

#include <QByteArray>
#include <QMutex>
#include <QQuickImageProvider>
#include <QUrl>

class QQmlEngine;

namespace kivo::qt {

// The show's album artwork for the status banner, as image://artwork/<load>:
// the file's bytes are read by the controller through the regular-file
// reader and held here, so the image never opens the file by its name. Each
// load numbers its URL anew, so the artwork of another show is never taken
// from the image cache. Decoded no larger than the image asks for.
class AlbumArtworkProvider : public QQuickImageProvider
{
public:
    static constexpr const char* kId = "artwork";

    AlbumArtworkProvider();

    // The provider of the engine, registered on it first when it has none;
    // the engine owns it.
    static AlbumArtworkProvider& On(QQmlEngine& engine);

    // Replaces the image held; its URL.
    QUrl Hold(QByteArray image);

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

private:
    mutable QMutex mutex_;
    QByteArray image_;
    int load_ = 0;
};

} // namespace kivo::qt
