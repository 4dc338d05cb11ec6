/*
 * Holds the score's pages as PNG bytes and decodes one when the view's image asks for it. Hold
 * replaces the pages and gives out their URLs; requestImage finds the bytes by the page and load
 * numbers in such a URL. A mutex guards both, as requests may come from another thread.
 */
#include "score_page_provider.h"

#include <QDebug>
#include <QImage>
#include <QMutexLocker>
#include <QQmlEngine>
#include <QRegularExpression>

namespace kivo::qt {

ScorePageProvider::ScorePageProvider()
    : QQuickImageProvider(QQmlImageProviderBase::Image)
{
}

void ScorePageProvider::Install(QQmlEngine& engine)
{
    engine.addImageProvider(QLatin1String(kId), new ScorePageProvider);
}

ScorePageProvider* ScorePageProvider::Of(QQmlEngine* engine)
{
    return engine ? dynamic_cast<ScorePageProvider*>(engine->imageProvider(QLatin1String(kId))) : nullptr;
}

QStringList ScorePageProvider::Hold(QList<QByteArray> pages)
{
    QMutexLocker lock(&mutex_);
    pages_ = std::move(pages);
    // Raised under the same lock that swaps the pages, so number and pages agree. A second load of
    // two pages gives 1?v=2 and 2?v=2.
    ++load_;
    QStringList urls;
    urls.reserve(pages_.size());
    for (qsizetype page = 1; page <= pages_.size(); ++page)
        urls.append(QStringLiteral("image://%1/%2?v=%3").arg(QLatin1String(kId)).arg(page).arg(load_));
    return urls;
}

QImage ScorePageProvider::requestImage(const QString& id, QSize* size, const QSize&)
{
    QByteArray png;
    QImage image;
    if (!Find(id, png))
        qWarning() << "The score has no page" << id;
    else if (!image.loadFromData(png, "PNG"))
        qWarning() << "The score's page" << id << "is not a readable PNG image";
    // A page not found or not decoded leaves a null image, whose size is reported as empty.
    if (size)
        *size = image.size();
    return image;
}

bool ScorePageProvider::Find(const QString& id, QByteArray& png) const
{
    static const QRegularExpression form(QStringLiteral("^(\\d+)\\?v=(\\d+)$"));
    const QRegularExpressionMatch match = form.match(id);
    if (!match.hasMatch())
        return false;
    bool pageOk = false;
    bool loadOk = false;
    const int page = match.captured(1).toInt(&pageOk);
    const int load = match.captured(2).toInt(&loadOk);
    QMutexLocker lock(&mutex_);
    // A late request for an earlier load is refused, not answered with a page of the new score.
    // Numbers too large for an int fail the conversion and end here too.
    if (!pageOk || !loadOk || load != load_ || page < 1 || page > pages_.size())
        return false;
    // Implicitly shared: no copy of the bytes.
    png = pages_.at(page - 1);
    return true;
}

} // namespace kivo::qt
