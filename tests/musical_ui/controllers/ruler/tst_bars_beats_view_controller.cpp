#include "main_window_fixture.h"

#include "bar_controller.h"
#include "bars_beats_event_sequence.h"
#include "bars_beats_ruler_item.h"
#include "bars_beats_view_controller.h"
#include "edit_model.h"
#include "qml_engine_setup.h"
#include "ruler_layout.h"
#include "show_manager.h"

#include "kivo_player_core/interface.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

using namespace kivo::qt;

namespace {

// The ruler item as the timeline view holds it, with its fade box.
const char* const kWindow = R"(
import QtQuick
Window {
    width: 1600; height: 240; visible: true; color: "black"
    property alias bars: theBars
    Item {
        id: theBars
        objectName: "bars"
        property alias audioFadeBoxControl: fadeBox
        property int audioFadeRegionWidth: 0
        property int audioFadeRegionPos: 0
        property int audioInRegionWidth: 0
        property int audioInRegionPos: 0
        property int audioOutRegionWidth: 0
        property int audioOutRegionPos: 0
        property bool shiftRegion: true
        property int doubleBarIndicatorWidth: 4
        property real viewportX: 0
        property real viewportWidth: 1600
        width: 60000; height: 200
        Rectangle { id: fadeBox; height: parent.height; color: "#2b2b2b" }
    }
}
)";

// The ruler's colours: bar lines and beat lines.
const QColor kBarLine = QColor("#282828").lighter(200);
const QColor kBeatLine = QColor("#282828").lighter(130);

// Bars of one meter from bar `first` on, `beats` beats of `beatTicks` ticks
// each, after a pick-up of `pickup` beats counted back from the bar's end;
// as long as its records reach.
struct Meter
{
    int first = 1;
    int bars = 1;
    int beats = 4;
    std::uint32_t beatTicks = 480;
    int pickup = 0;

    BarsBeatsEventSequence Sequence() const
    {
        std::vector<TL::BarsBeats> records;
        std::uint32_t tick = 0;
        for (int b = beats - pickup + 1; b <= beats; ++b, tick += beatTicks)
            records.emplace_back(tick, std::string(), static_cast<std::uint32_t>(b));
        for (int bar = first; bar < first + bars; ++bar)
            for (int b = 1; b <= beats; ++b, tick += beatTicks)
                records.emplace_back(tick, std::to_string(bar), static_cast<std::uint32_t>(b));
        return BarsBeatsEventSequence(TL::TimelineSequence<TL::BarsBeats>(std::move(records)));
    }
    std::uint32_t Length() const { return static_cast<std::uint32_t>((pickup + bars * beats) * beatTicks); }
};

} // namespace

Q_DECLARE_METATYPE(Meter)

class TestBarsBeatsViewController : public QObject
{
    Q_OBJECT

private:
    QQmlEngine engine_;
    std::unique_ptr<fixture::UserFolder> variedFolder_;
    std::unique_ptr<Interface> variedPlayer_;
    std::unique_ptr<fixture::UserFolder> folder_;
    std::shared_ptr<kivo::ShowManager> show_;
    std::unique_ptr<EditModel> model_;
    std::unique_ptr<QQuickWindow> window_;
    std::unique_ptr<BarsBeatsViewController> ruler_;

    QQuickItem* Bars() const { return window_->property("bars").value<QQuickItem*>(); }

    int CountShown(bool bars) const
    {
        int count = 0;
        for (const auto& line : ruler_->Lines())
            if (line->IsBar() == bars && line->IsVisible())
                ++count;
        return count;
    }

    // The labels of the bars whose beat labels are hidden.
    QStringList BarsWithoutBeatLabels() const
    {
        QString bar;
        QStringList hidden;
        for (const auto& line : ruler_->Lines()) {
            if (line->IsBar())
                bar = line->Label();
            else if (!line->ShowsLabel() && !hidden.contains(bar))
                hidden << bar;
        }
        return hidden;
    }

    // No label that the ruler draws reaches the next line that draws a label,
    // as the labels' font sets them. (A beat line that lost its label may
    // stay, under the label before it.)
    void CheckLabelsClear()
    {
        const auto labelled = [](const BarController& line) {
            return line.IsVisible() && line.ShowsLabel() && !line.Label().isEmpty();
        };
        QQmlComponent component(&engine_);
        component.setData("import QtQuick\nText { font.pixelSize: 10; textFormat: Text.PlainText }", QUrl());
        std::unique_ptr<QObject> text(component.create());
        QVERIFY2(text, qPrintable(component.errorString()));
        const auto& lines = ruler_->Lines();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const BarController& line = *lines[i];
            if (!labelled(line))
                continue;
            std::size_t next = i + 1;
            while (next < lines.size() && !labelled(*lines[next]))
                ++next;
            if (next == lines.size())
                continue;
            text->setProperty("text", line.Label());
            const double labelEnd = line.ExactX() + 3 + text->property("implicitWidth").toReal();
            QVERIFY2(labelEnd < lines[next]->ExactX(),
                     qPrintable(QString("label %1 at %2 reaches the line at %3")
                                    .arg(line.Label())
                                    .arg(line.ExactX())
                                    .arg(lines[next]->ExactX())));
        }
    }

    int CountBeats() const
    {
        int count = 0;
        for (const auto& line : ruler_->Lines())
            count += line->IsBar() ? 0 : 1;
        return count;
    }

private slots:
    void initTestCase()
    {
        kivo::qt::AddModuleImportPath(engine_);
        folder_ = std::make_unique<fixture::UserFolder>();
        folder_->InstallDemoShow();
        fixture::QuietPlayerFactory factory;
        show_ = std::make_shared<kivo::ShowManager>(
            std::shared_ptr<Interface>(factory.CreatePlayer(folder_->ShowFolder(), nullptr)));
        model_ = std::make_unique<EditModel>(show_, false);
        QVERIFY(model_->GetBarsBeats());
        QVERIFY(model_->GetBarsBeats()->BarCount() > 4);
        variedFolder_ = std::make_unique<fixture::UserFolder>();
        variedFolder_->Install(fixture::FixtureShow::Varied);
        variedPlayer_ = factory.CreatePlayer(variedFolder_->ShowFolder(), nullptr);
    }

    void init()
    {
        QQmlComponent component(&engine_);
        component.setData(kWindow, QUrl("qrc:/test/ruler_window.qml"));
        window_.reset(qobject_cast<QQuickWindow*>(component.create()));
        QVERIFY2(window_, qPrintable(component.errorString()));
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        ruler_ = std::make_unique<BarsBeatsViewController>(Bars(), model_.get(), 25.0, true);
        ruler_->Layout();
    }

    void cleanup()
    {
        ruler_.reset();
        window_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void cleanupTestCase()
    {
        model_.reset();
        show_.reset();
        folder_.reset();
        variedPlayer_.reset();
        variedFolder_.reset();
    }

    void layout_draws_the_song_in_order()
    {
        const std::uint32_t songLength = show_->GetSongLength(model_->GetSongNumber());
        const std::vector<ruler::LineSpec> plan = ruler::PlanLines(model_->GetBarsBeats().get(), songLength, 25.0);
        const auto& lines = ruler_->Lines();
        QCOMPARE(lines.size(), plan.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            QCOMPARE(lines[i]->Label(), QString::fromStdString(plan[i].label));
            QCOMPARE(lines[i]->BasePosition(), plan[i].basePosition);
            QCOMPARE(lines[i]->IsBar(), plan[i].isBar);
            QCOMPARE(lines[i]->IsEndBar(), plan[i].isEndBar);
        }
        QCOMPARE(lines.back()->Width(), 4); // no label

        // one item draws them all, as high as the ruler, above the audio boxes
        BarsBeatsRulerItem* item = ruler_->RulerItem();
        QVERIFY(item);
        QCOMPARE(item->parentItem(), Bars());
        QCOMPARE(item->height(), Bars()->height());
        QCOMPARE(Bars()->childItems().size(), 2); // the fade box and the item
        QQuickItem* fadeBox = Bars()->property("audioFadeBoxControl").value<QQuickItem*>();
        QCOMPARE(fadeBox->z(), item->z() - 1);
        // earlier lines lie on top: drawn last
        const std::vector<std::size_t> drawn = item->DrawnLines();
        QCOMPARE(drawn.size(), lines.size()); // the demo song fits the view
        QVERIFY(std::is_sorted(drawn.rbegin(), drawn.rend()));

        const ruler::AudioRegions regions =
            ruler::PlanAudioRegions(songLength, model_->GetSongAudioEndTick(),
                                    show_->GetPlayer()->GetCurrentStartTickIndex(), true, 25.0);
        QCOMPARE(Bars()->property("audioFadeRegionWidth").toInt(), regions.fadeWidth);
        QCOMPARE(Bars()->property("audioFadeRegionPos").toInt(), regions.fadePosition);
        QCOMPARE(Bars()->property("audioOutRegionWidth").toInt(), regions.outWidth);
        QCOMPARE(Bars()->property("audioOutRegionPos").toInt(), regions.outPosition);
        QCOMPARE(Bars()->property("audioInRegionWidth").toInt(), regions.inWidth);
    }

    // At a zoom where a beat is 19 pixels wide, room for its label: each bar
    // of the song is labelled with its number and shows its meter's beats,
    // each labelled; a pick-up shows its own beats before bar 1.
    void each_bar_shows_its_meters_beats_data()
    {
        QTest::addColumn<QString>("song");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QList<int>>("beatsPerBar");
        QTest::addColumn<QStringList>("pickUp");
        // The pick-up's first line is labelled Unk, hidden where bar 1's
        // label needs its room.
        QTest::newRow("demo: a one-beat pick-up in 4/4") << "2" << 1.0 << QList<int>(12, 4) << QStringList{};
        QTest::newRow("demo: 6/8") << "3" << 2.0 << QList<int>(10, 6) << QStringList{};
        QTest::newRow("varied: 6/8 after two eighths") << "1" << 2.0 << QList<int>(10, 6) << QStringList{"Unk", "-"};
        // Its bars 7 and 8 are clicked in eighths: the ruler draws the lines
        // the click sounds there, as the timeline's edits are placed on them.
        QTest::newRow("varied: 5/4") << "2" << 2.0 << QList<int>{5, 5, 5, 5, 5, 5, 10, 10} << QStringList{};
        QTest::newRow("varied: 7/8") << "3" << 2.0 << QList<int>(8, 7) << QStringList{};
        QTest::newRow("varied: 4/4 through a tempo change") << "4" << 1.0 << QList<int>(10, 4) << QStringList{};
        // At the start zoom a three-figure bar number takes its first beat's
        // room, so from bar 100 on at a zoom where it has it.
        QTest::newRow("varied: ten minutes of 4/4") << "7" << 1.5 << QList<int>(300, 4) << QStringList{};
        QTest::newRow("varied: ten minutes, zoomed in") << "7" << 3.0 << QList<int>(300, 4) << QStringList{};
    }

    void each_bar_shows_its_meters_beats()
    {
        QFETCH(QString, song);
        QFETCH(double, scale);
        QFETCH(QList<int>, beatsPerBar);
        QFETCH(QStringList, pickUp);
        const bool varied = QByteArray(QTest::currentDataTag()).startsWith("varied");
        Interface& player = varied ? *variedPlayer_ : *show_->GetPlayer();
        const std::string number = song.toStdString();
        const BarsBeatsEventSequence bars(player.GetBarsBeats(number));
        ruler_->LayoutSong(&bars, player.GetSongLength(number), player.GetSongAudioEndTick(number),
                           player.GetSongStartTickIndex(number));
        ruler_->ScaleChanged(scale, true);

        // The lines as text: "|n" a bar line with its label, "b" a beat's
        // label, "-" a label not shown; the end line left out.
        QStringList before;
        QStringList drawn;
        QStringList expected;
        for (int bar = 0; bar < beatsPerBar.size(); ++bar) {
            expected << QStringLiteral("|%1").arg(bar + 1);
            for (int beat = 2; beat <= beatsPerBar[bar]; ++beat)
                expected << QString::number(beat);
        }
        for (const auto& line : ruler_->Lines()) {
            if (line->IsEndBar())
                continue;
            const QString label = line->ShowsLabel() ? line->Label() : QStringLiteral("-");
            QStringList& into = drawn.isEmpty() && !(line->IsBar() && line->Label() == QLatin1String("1")) ? before
                                                                                                            : drawn;
            into << (line->IsBar() ? QStringLiteral("|") + label : label);
        }
        // The pick-up's lines: its first labelled Unk, then its beats, each
        // hidden where the label before it needs the room.
        QStringList pickUpBeats;
        for (const QString& text : before)
            if (text != QLatin1String("|") && text != QLatin1String("|-"))
                pickUpBeats << QString(text).remove(QLatin1Char('|'));
        QCOMPARE(pickUpBeats, pickUp);
        QCOMPARE(drawn, expected);
    }

    void line_width_is_what_the_collision_test_measures()
    {
        // as wide as a label of the ruler's font in a view, and 4 pixels
        QQmlComponent component(&engine_);
        component.setData("import QtQuick\nText { font.pixelSize: 10; textFormat: Text.PlainText }", QUrl());
        std::unique_ptr<QObject> text(component.create());
        QVERIFY2(text, qPrintable(component.errorString()));
        for (const auto& line : ruler_->Lines()) {
            text->setProperty("text", line->Label());
            QCOMPARE(line->GetRightEdge() - line->GetX(), qRound(text->property("implicitWidth").toReal() + 4));
        }
        ruler_->ScaleChanged(1.5, false);
        const BarController& second = *ruler_->Lines()[1];
        QCOMPARE(second.GetX(), qRound(second.BasePosition() * 1.5));
    }

    void draws_the_lines_and_labels_in_view()
    {
        BarsBeatsRulerItem* item = ruler_->RulerItem();
        const BarController& bar = *ruler_->Lines()[0];
        const BarController& beat = *ruler_->Lines()[1];
        QVERIFY(bar.IsBar() && !beat.IsBar());
        // a window pixel row below the labels, at a line's x
        const auto pixel = [this](int x) {
            const QImage image = window_->grabWindow();
            return image.pixelColor(x, 150);
        };
        QCOMPARE(pixel(bar.GetX()), kBarLine);
        QCOMPARE(pixel(beat.GetX()), kBeatLine);
        QCOMPARE(pixel(beat.GetX() - 3), QColor(Qt::black));

        // scrolled: the item covers only what is in view, and draws what lies there
        const int left = beat.GetX() + 10;
        Bars()->setProperty("viewportX", left);
        Bars()->setProperty("viewportWidth", 200);
        QCOMPARE(item->x(), qreal(left));
        QCOMPARE(item->width(), 200.0);
        for (std::size_t i : item->DrawnLines()) {
            const BarController& line = *ruler_->Lines()[i];
            QVERIFY(line.GetRightEdge() >= left - 6 && line.GetX() <= left + 200);
        }
        QVERIFY(!item->DrawnLines().empty());
        QCOMPARE(pixel(bar.GetX()), QColor(Qt::black));
        QCOMPARE(pixel(beat.GetX()), QColor(Qt::black));
    }

    void end_line_is_double()
    {
        const BarController& end = *ruler_->Lines().back();
        QVERIFY(end.IsEndBar());
        const QImage image = window_->grabWindow();
        QCOMPARE(image.pixelColor(end.GetX(), 150), kBarLine);
        QCOMPARE(image.pixelColor(end.GetX() + 4, 150), kBarLine);
        QCOMPARE(image.pixelColor(end.GetX() + 2, 150), QColor(Qt::black));
    }

    void beats_fade_out_below_one_and_back()
    {
        const int beats = CountBeats();
        QVERIFY(beats > 0);
        QCOMPARE(CountShown(false), beats);

        ruler_->ScaleChanged(0.9, false);
        // fading, not gone at once
        QCOMPARE(CountShown(false), beats);
        QTRY_VERIFY_WITH_TIMEOUT(ruler_->Lines()[1]->Opacity() < 1.0 && ruler_->Lines()[1]->Opacity() > 0.0, 400);
        QTRY_COMPARE_WITH_TIMEOUT(CountShown(false), 0, 3000);
        for (std::size_t i : ruler_->RulerItem()->DrawnLines())
            QVERIFY(ruler_->Lines()[i]->IsBar());

        ruler_->ScaleChanged(1.0, false);
        QTRY_COMPARE_WITH_TIMEOUT(CountShown(false), beats, 3000);
        for (const auto& line : ruler_->Lines())
            QTRY_COMPARE_WITH_TIMEOUT(line->Opacity(), 1.0, 3000);
        // and the item draws them again
        QCOMPARE(ruler_->RulerItem()->DrawnLines().size(), ruler_->Lines().size());
    }

    void a_line_fades_from_where_it_stands()
    {
        BarController beat("2", 100, false, 1.0, 6.0);
        QVERIFY(beat.IsVisible());
        QCOMPARE(beat.Opacity(), 1.0);
        beat.SetViewScale(0.9, false);
        QVERIFY(beat.IsVisible() && beat.IsFading());
        QTRY_VERIFY_WITH_TIMEOUT(!beat.IsVisible(), 3000);
        QCOMPARE(beat.Opacity(), 0.0);
        // faded out: nothing more to do, and a beat is not shown below 1.0
        beat.FadeOut();
        beat.FadeIn();
        QVERIFY(!beat.IsVisible() && !beat.IsFading());
        // back from nothing, not from where it began
        beat.SetViewScale(1.0, false);
        QVERIFY(beat.IsVisible());
        QVERIFY(beat.Opacity() < 0.5);
        QTRY_COMPARE_WITH_TIMEOUT(beat.Opacity(), 1.0, 3000);
        QVERIFY(!beat.IsFading());
        // a layout shows or hides at once
        beat.SetViewScale(0.5, true);
        QVERIFY(!beat.IsVisible() && !beat.IsFading());

        // the scale never fades a bar line
        BarController bar("3", 200, true, 1.0, 6.0);
        bar.SetViewScale(0.2, false);
        QVERIFY(bar.IsVisible() && !bar.IsFading());
    }

    void fade_can_turn_back_half_way()
    {
        const int beats = CountBeats();
        ruler_->ScaleChanged(0.9, false);
        QTest::qWait(150);
        ruler_->ScaleChanged(1.2, false);
        QTest::qWait(600);
        QCOMPARE(CountShown(false), beats);
        QTRY_COMPARE_WITH_TIMEOUT(ruler_->Lines()[1]->Opacity(), 1.0, 3000);
    }

    void layout_below_one_shows_beats_that_fit_until_the_next_scale_change()
    {
        ruler_->ScaleChanged(0.9, false);
        QTRY_COMPARE_WITH_TIMEOUT(CountShown(false), 0, 3000);
        ruler_->Layout(); // after an edit while zoomed out
        QVERIFY(CountShown(false) > 0);
        ruler_->ScaleChanged(0.8, false);
        QTRY_COMPARE_WITH_TIMEOUT(CountShown(false), 0, 3000);
    }

    void zoomed_far_out_bars_make_room_but_the_end_line_stays()
    {
        int bars = 0;
        for (const auto& line : ruler_->Lines())
            bars += line->IsBar() ? 1 : 0;
        QCOMPARE(CountShown(true), bars);
        ruler_->ScaleChanged(0.15, false);
        QTRY_VERIFY_WITH_TIMEOUT(CountShown(true) < bars, 3000);
        QVERIFY(ruler_->Lines().back()->IsVisible());
        QVERIFY(ruler_->Lines().front()->IsVisible());
    }

    // The demo's first song at the scale a start shows it: bars of 76.8
    // pixels, beats of 19.2, bar numbers of up to two digits.
    void demo_song_shows_every_beat_label_at_the_start()
    {
        QCOMPARE(ruler_->ViewScale(), 1.0);
        const auto& lines = ruler_->Lines();
        QVERIFY(std::any_of(lines.begin(), lines.end(), [](const auto& l) { return l->IsBar() && l->Label() == "12"; }));
        QVERIFY(CountBeats() > 0);
        CheckLabelsClear();
        QCOMPARE(BarsWithoutBeatLabels(), QStringList());
    }

    void beat_labels_hide_only_where_they_would_collide_data()
    {
        QTest::addColumn<Meter>("meter");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QStringList>("barsWithoutBeatLabels");

        QTest::newRow("4/4, bars 8 to 12") << Meter{8, 5, 4, 480, 0} << 1.0 << QStringList{};
        QTest::newRow("4/4 across bar 100: three digits reach beat 2")
            << Meter{97, 6, 4, 480, 0} << 1.0 << QStringList{"100", "101", "102"};
        QTest::newRow("3/4") << Meter{1, 16, 3, 480, 0} << 1.0 << QStringList{};
        QTest::newRow("2/2 across bar 100") << Meter{98, 4, 2, 960, 0} << 1.0 << QStringList{};
        QTest::newRow("6/8 in eighths, zoomed in") << Meter{9, 4, 6, 240, 0} << 2.0 << QStringList{};
        QTest::newRow("7/8 in eighths, zoomed in") << Meter{9, 4, 7, 240, 0} << 2.0 << QStringList{};
        QTest::newRow("6/8 in eighths: labels crowd the next lines")
            << Meter{1, 3, 6, 240, 0} << 1.0 << QStringList{"1", "2", "3"};
    }

    void beat_labels_hide_only_where_they_would_collide()
    {
        QFETCH(Meter, meter);
        QFETCH(double, scale);
        QFETCH(QStringList, barsWithoutBeatLabels);

        const BarsBeatsEventSequence bars = meter.Sequence();
        ruler_->ScaleChanged(scale, true);
        ruler_->LayoutSong(&bars, meter.Length(), meter.Length(), 0);
        CheckLabelsClear();
        QCOMPARE(BarsWithoutBeatLabels(), barsWithoutBeatLabels);
    }

    // The pick-up's line keeps its label "Unk" only where that leaves bar
    // 1's label clear.
    void pickup_label_leaves_bar_one_data()
    {
        QTest::addColumn<Meter>("meter");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("pickupLabel");

        const Meter sixEight{1, 4, 6, 240, 2};
        QTest::newRow("6/8, two eighths") << sixEight << 1.0 << false;
        QTest::newRow("6/8, two eighths, zoomed in") << sixEight << 2.0 << true;
        QTest::newRow("6/8, two eighths, zoomed in far") << sixEight << 4.0 << true;
        QTest::newRow("4/4, one beat") << Meter{1, 4, 4, 480, 1} << 1.0 << false;
        QTest::newRow("4/4, three beats") << Meter{1, 4, 4, 480, 3} << 1.0 << true;
    }

    void pickup_label_leaves_bar_one()
    {
        QFETCH(Meter, meter);
        QFETCH(double, scale);
        QFETCH(bool, pickupLabel);

        const BarsBeatsEventSequence bars = meter.Sequence();
        ruler_->ScaleChanged(scale, true);
        ruler_->LayoutSong(&bars, meter.Length(), meter.Length(), 0);
        const auto& lines = ruler_->Lines();
        const BarController& pickup = *lines.front();
        QCOMPARE(pickup.Label(), QString("Unk"));
        QCOMPARE(pickup.IsVisible() && pickup.ShowsLabel(), pickupLabel);
        const auto one = std::find_if(lines.begin(), lines.end(), [](const auto& l) { return l->Label() == "1"; });
        QVERIFY(one != lines.end());
        QVERIFY((*one)->IsBar() && (*one)->IsVisible() && (*one)->ShowsLabel());
        CheckLabelsClear();
    }

    void item_goes_with_the_controller()
    {
        const QPointer<QQuickItem> item = ruler_->RulerItem();
        QVERIFY(item);
        ruler_.reset();
        QVERIFY(!item);
    }
};

QTEST_MAIN(TestBarsBeatsViewController)
#include "tst_bars_beats_view_controller.moc"
