// The status banner over the demo show with its real player: what it reads
// at rest, and how it follows an edit made at the playhead while stopped.
#include "main_window_under_test.h"

#include "musical_main_controller.h"

#include "kivo_core/editor.h"
#include "kivo_core/event_kinds.h"
#include "kivo_player_core/interface.h"

#include <QQuickItem>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <functional>
#include <memory>

Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

using kivo::qt::MusicalMainController;

namespace {

constexpr int kWaitMs = 10000;

using MakeEdit = std::function<cmn::KivoEvent(std::uint32_t start, std::uint32_t end, std::uint32_t id)>;

QString Shown(const QObject* banner, const char* pairName)
{
    const auto* pair = banner->findChild<QObject*>(QLatin1String(pairName));
    const auto* value = pair ? pair->findChild<QObject*>(QStringLiteral("value")) : nullptr;
    return value ? value->property("text").toString() : QStringLiteral("<missing %1>").arg(pairName);
}

void CollectLit(QQuickItem* item, QList<QQuickItem*>& lit)
{
    for (QQuickItem* child : item->childItems()) {
        if (child->objectName() == QLatin1String("lit") && child->isVisible() && child->width() > 0)
            lit << child;
        CollectLit(child, lit);
    }
}

} // namespace

Q_DECLARE_METATYPE(MakeEdit)

class TestStatusBannerValues : public QObject
{
    Q_OBJECT

private:
    fixture::QuietPlayerFactory factory_;
    std::unique_ptr<fixture::MainWindowUnderTest> window_;

    MusicalMainController* Main() const { return window_->Controller(); }
    QObject* Banner() const { return Main()->GetQmlObject()->property("statusBannerControl").value<QObject*>(); }

    // The banner has the loaded song's values once the player reported them.
    bool Settled() const
    {
        return QTest::qWaitFor([this] { return Shown(Banner(), "transposePair") != QLatin1String("TBD")
                                                && Shown(Banner(), "tempoScalePair") != QLatin1String("TBD"); },
                               kWaitMs);
    }

private slots:
    void init()
    {
        window_ = std::make_unique<fixture::MainWindowUnderTest>(&factory_);
        QVERIFY(Main()->GetPlayer());
        QVERIFY(Banner());
        QVERIFY(Settled());
    }

    void cleanup() { window_.reset(); }

    void level_meter_is_silent_before_anything_played()
    {
        auto* meter = Banner()->findChild<QQuickItem*>(QStringLiteral("levelMeter"));
        QVERIFY(meter);
        QVERIFY(Main()->GetPlayer()->IsStopped());
        QCOMPARE(meter->property("value").toDouble(), 0.0);
        auto* reading = meter->findChild<QObject*>(QStringLiteral("reading"));
        QVERIFY(reading);
        QCOMPARE(reading->property("text").toString(), QStringLiteral("-\u221e dB"));
        QList<QQuickItem*> lit;
        CollectLit(meter, lit);
        QVERIFY2(lit.isEmpty(), qPrintable(QStringLiteral("%1 segments lit at rest").arg(lit.size())));
    }

    void edit_at_the_playhead_shows_at_once_data()
    {
        QTest::addColumn<MakeEdit>("make");
        QTest::addColumn<QString>("pair");
        QTest::addColumn<QString>("expected");
        QTest::newRow("transpose")
            << MakeEdit([](std::uint32_t s, std::uint32_t e, std::uint32_t id) { return CL::Transpose(s, e, id, 3); })
            << "transposePair" << "3";
        QTest::newRow("tempo scale")
            << MakeEdit([](std::uint32_t s, std::uint32_t e, std::uint32_t id) { return CL::TempoScale(s, e, id, 0.8); })
            << "tempoScalePair" << "80%";
    }
    void edit_at_the_playhead_shows_at_once()
    {
        QFETCH(MakeEdit, make);
        QFETCH(QString, pair);
        QFETCH(QString, expected);

        const std::shared_ptr<Interface> player = Main()->GetPlayer();
        QVERIFY(player->IsStopped());
        const std::string song = player->GetCurrentSongNumber();
        const QString before = Shown(Banner(), qPrintable(pair));
        QVERIFY(before != expected);
        const QString tempoBefore = Shown(Banner(), "tempoPair");

        // A range over the whole song covers the playhead, wherever it rests.
        CL::Editor& editor = *player->GetChangeLogEditor();
        editor.SelectSongLogForEditing(song);
        const std::uint32_t length = player->GetSongLength(song);
        const std::uint32_t code = make(0, 0, 0).code();
        editor.AddEvent(make(0, length, editor.GetSuggestedEventIdAtTick(0, code)));
        Main()->onEditValueUpdated();

        QTRY_COMPARE_WITH_TIMEOUT(Shown(Banner(), qPrintable(pair)), expected, kWaitMs);
        if (pair == QLatin1String("tempoScalePair"))
            QTRY_VERIFY_WITH_TIMEOUT(Shown(Banner(), "tempoPair") != tempoBefore, kWaitMs);
        QVERIFY(player->IsStopped());

        // Undone, the banner goes back the same way.
        editor.Undo();
        Main()->onEditValueUpdated();
        QTRY_COMPARE_WITH_TIMEOUT(Shown(Banner(), qPrintable(pair)), before, kWaitMs);
    }
};

QTEST_MAIN(TestStatusBannerValues)
#include "tst_status_banner_values.moc"
