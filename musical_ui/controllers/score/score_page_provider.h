#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QQuickImageProvider>
#include <QStringList>

class QQmlEngine;

namespace kivo::qt {

// The score's pages for the view's images, as image://score/<page>?v=<load>
// (page: 1-based place in the score). Each load numbers its URLs anew, so a
// page of a reloaded score is never taken from the image cache. The pages
// are held once, as PNG, and decoded when an image asks for one (on the
// image loader's thread when the image loads asynchronously).
class ScorePageProvider : public QQuickImageProvider
{
public:
    static constexpr const char* kId = "score";

    ScorePageProvider();

    // Registers a provider on the engine, which owns it from then on.
    static void Install(QQmlEngine& engine);
    // The provider registered on the engine; null when there is none.
    static ScorePageProvider* Of(QQmlEngine* engine);

    // Replaces the pages held; the URLs of the new ones, in order.
    QStringList Hold(QList<QByteArray> pages);

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

private:
    // The PNG of an id this provider gave out for its current load.
    bool Find(const QString& id, QByteArray& png) const;

    mutable QMutex mutex_;
    QList<QByteArray> pages_;
    int load_ = 0;
};

} // namespace kivo::qt
