// The score's image provider: the page an URL names, decoded from its PNG,
// and an empty image for any other URL.
#include "score_page_provider.h"

#include <QBuffer>
#include <QImage>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QtTest>

using kivo::qt::ScorePageProvider;

namespace {

// PNG is lossless, so a pixel of the decoded page can be compared with the fill colour exactly.
QByteArray Png(const QSize& size, const QColor& colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class TestScorePageProvider : public QObject
{
    Q_OBJECT

private slots:
    void serves_the_page_an_url_names_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QSize>("size"); // empty: no page, and a warning
        QTest::addColumn<QColor>("colour");
        // An id is the page, counted from 1, then the load it belongs to. The slot holds two
        // scores before it asks, so v=2 names the second.
        QTest::newRow("first page") << "1?v=2" << QSize(20, 10) << QColor(Qt::green);
        QTest::newRow("last page") << "2?v=2" << QSize(50, 60) << QColor(Qt::blue);
        QTest::newRow("page 0") << "0?v=2" << QSize() << QColor();
        QTest::newRow("past the last page") << "4?v=2" << QSize() << QColor();
        // Page 1 exists in the current score too, but an id from the earlier load must not be
        // answered with it.
        QTest::newRow("the score before") << "1?v=1" << QSize() << QColor();
        QTest::newRow("no load") << "1" << QSize() << QColor();
        QTest::newRow("not a number") << "one?v=2" << QSize() << QColor();
    }

    void serves_the_page_an_url_names()
    {
        QFETCH(QString, id);
        QFETCH(QSize, size);
        QFETCH(QColor, colour);
        ScorePageProvider provider;
        provider.Hold({Png({30, 40}, Qt::red)});
        provider.Hold({Png({20, 10}, Qt::green), Png({50, 60}, Qt::blue), QByteArray("not a PNG")});
        // Set before the request that warns. Qt Test fails the case if the message never comes, so
        // the warning is checked as well.
        if (size.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^The score has no page"));
        // Neither QSize() nor a null image's 0 by 0, so a size left unreported is noticed.
        QSize reported(-2, -2);
        const QImage image = provider.requestImage(id, &reported, QSize());
        QCOMPARE(image.size(), size.isEmpty() ? QSize(0, 0) : size);
        QCOMPARE(reported, image.size());
        if (!size.isEmpty())
            QCOMPARE(image.pixelColor(size.width() / 2, size.height() / 2), colour);
    }

    void unreadable_page_is_empty()
    {
        ScorePageProvider provider;
        // Hold gives even unreadable bytes a URL; the warning is expected only from the request,
        // which also has to accept a null size pointer.
        const QStringList urls = provider.Hold({QByteArray("not a PNG")});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is not a readable PNG image"));
        QVERIFY(provider.requestImage(urls.at(0).mid(QStringLiteral("image://score/").size()), nullptr, {}).isNull());
    }

    void each_load_has_urls_of_its_own()
    {
        QQmlEngine engine;
        ScorePageProvider::Install(engine);
        ScorePageProvider* provider = ScorePageProvider::Of(&engine);
        QVERIFY(provider);
        const QStringList first = provider->Hold({Png({4, 4}, Qt::red), Png({4, 4}, Qt::red)});
        const QStringList again = provider->Hold({Png({4, 4}, Qt::red), Png({4, 4}, Qt::red)});
        // The same pictures held again get new URLs, because QML caches images by URL and could go
        // on showing the earlier load.
        QCOMPARE(first, QStringList({"image://score/1?v=1", "image://score/2?v=1"}));
        QCOMPARE(again, QStringList({"image://score/1?v=2", "image://score/2?v=2"}));
    }
};

// QImage needs no GUI application, so a core one is enough here.
QTEST_GUILESS_MAIN(TestScorePageProvider)
#include "tst_score_page_provider.moc"
