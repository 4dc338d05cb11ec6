// The edit tools, the side lists and the report on a show of its own: a 5/4
// bar with a click of ten in force, and a 6/8 song with a two-eighth pick-up.
// The tools, lists, report and status banner count the meter's beats,
// whatever click is in force, and the pick-up's beats can be chosen and
// edited.
#include "tool_window_fixture.h"

#include "edit_tool_dispatch.h"
#include "event_list_controller.h"
#include "event_list_model.h"
#include "export_manager.h"
#include "marker_list_controller.h"
#include "marker_list_model.h"
#include "timeline_controller.h"
#include "dialog_controller.h"
#include "message_dialog_holder.h"

#include "kivo_core/change_log_file.h"
#include "kivo_core/current_show.h"
#include "kivo_core/event_kinds.h"
#include "kivo_player_core/show_file.h"

#include <QRegularExpression>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <filesystem>
#include <memory>
#include <string>

Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

using fixture::kToolWaitMs;
using fixture::ToolWindow;

namespace {

constexpr std::uint32_t kBar44 = 1920;
constexpr std::uint32_t kQuarter = 480;
constexpr std::uint32_t kEighth = 240;
// Song 1: nine bars of 4/4, bar 10 in 5/4 with a click of ten, then 4/4.
constexpr std::uint32_t kBar10 = 9 * kBar44;
constexpr std::uint32_t kBar11 = kBar10 + 5 * kQuarter;
constexpr std::uint32_t kClickId = 1;
constexpr std::uint32_t kCaesuraId = 2;
constexpr std::uint32_t kMarkerId = 3;
// Between the meter's beat 3 of bar 10 and the next: the click of ten has
// its sixth click at kBar10 + 5 eighths, before it.
constexpr std::uint32_t kCaesuraTick = kBar10 + 2 * kQuarter + 260;
// Song 2: 6/8, bar 1 after a pick-up of two eighths (beats 5 and 6 of bar 0).
constexpr std::uint32_t kPickup = 2 * kEighth;
constexpr std::uint32_t kUpbeatId = 1;

kivo::player::SongData FiveFourSong(const kivo::player::SongData& demo)
{
    kivo::player::SongData song = demo;
    song.number = "1";
    song.name = "Five Four";
    song.startTick = 0;
    song.audioStartTick = 0;
    song.tempoMap = {{0, 120.0}};
    song.meterMap = {{0, 4, 4}, {kBar10, 5, 4}, {kBar11, 4, 4}};
    song.keyMap = {{0, 0, 0}};
    song.length = kBar11 + 3 * kBar44;
    song.audioEndTick = song.length;
    song.pages = {{1, 0}};
    song.attacca = 0;
    return song;
}

kivo::player::SongData PickupSong(const kivo::player::SongData& demo)
{
    kivo::player::SongData song = demo;
    song.number = "2";
    song.name = "Six Eight";
    song.startTick = kPickup;
    song.audioStartTick = 0;
    song.tempoMap = {{0, 96.0}};
    song.meterMap = {{0, 6, 8}};
    song.keyMap = {{0, 2, 1}};
    song.length = kPickup + 8 * 6 * kEighth;
    song.audioEndTick = song.length;
    song.pages = {{2, 0}};
    song.attacca = 0;
    return song;
}

// Replaces the installed demo show's description and change log.
void WriteMeterShow(const fixture::UserFolder& folder)
{
    kivo::player::ShowData show = kivo::demo::DemoShowWriter::Show();
    show.songs = {FiveFourSong(show.songs[0]), PickupSong(show.songs[2])};
    const QDir dir(folder.ShowFolder());
    kivo::player::ShowFile::Write(dir.filePath(QLatin1String(kivo::player::ShowFile::fileName)).toStdString(), show);

    CL::ChangeLogData log;
    log.version = cmn::KIVOVersion(1, 0);
    log.modificationTime = 1'700'000'000;
    CL::SongLog one("1");
    one.Add(CL::Click(kBar10, kBar11, kClickId, 10));
    one.Add(CL::Caesura(kCaesuraTick, kCaesuraId, 0));
    one.Add(CL::Marker(kBar10 + 2 * kQuarter, "Bridge", kMarkerId));
    log.songs["1"] = one;
    CL::SongLog two("2");
    two.Add(CL::Marker(kEighth, "Upbeat", kUpbeatId));
    log.songs["2"] = two;
    CL::ChangeLogFile::Write(std::filesystem::u8path(folder.ChangeLogPath().toStdString()), log);
}

QStringList Texts(const QVariant& list)
{
    QStringList texts;
    for (const QVariant& entry : list.toList())
        texts << entry.toString();
    return texts;
}

} // namespace

class TestMeterBeats : public QObject
{
    Q_OBJECT

    fixture::QuietPlayerFactory factory_;
    std::unique_ptr<fixture::MainWindowUnderTest> window_;

    kivo::qt::MusicalMainController* Main() const { return window_->Controller(); }
    kivo::qt::EditController* Edit() const { return Main()->GetEditController(); }
    CL::Editor& Editor() const { return *Main()->GetShowManager()->GetEditor(); }
    const CL::SongLog& Log(const std::string& song) const { return *Editor().GetSongLog(song); }

    bool LoadSong(const std::string& song) const
    {
        Main()->GetPlayer()->LoadSong(song);
        return QTest::qWaitFor([&] { return Editor().GetSelectedSongNumber() == song; }, kToolWaitMs);
    }

    // Deletes song 1's event of that kind as the edit page does: selected,
    // then Delete.
    bool DeleteEvent(codes::EventCode code) const
    {
        const cmn::KivoEvent* found = nullptr;
        for (const auto& event : Main()->GetEditModel()->GetChangeLogPanelEvents())
            if (event->code() == code)
                found = event.get();
        if (!found)
            return false;
        Main()->GetEditModel()->SelectEvent(found);
        Edit()->DeleteRequested();
        return Log("1").ByCode(code).empty();
    }
    bool DeleteClick() const { return DeleteEvent(codes::kClick); }

    // The marker list's location text of the marker with that name.
    QString MarkerListText(const QString& name) const
    {
        const kivo::qt::MarkerListModel* model = Edit()->GetMarkerList()->Model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row);
            if (model->data(index, kivo::qt::MarkerListModel::NameRole).toString() == name)
                return model->data(index, kivo::qt::MarkerListModel::LocationRole).toString();
        }
        return QStringLiteral("<not listed>");
    }

    // The event list's In text of the first event of that type.
    QString EventListText(const QString& type) const
    {
        const kivo::qt::EventListModel* model = Edit()->GetEventList()->Model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row);
            if (model->data(index, kivo::qt::EventListModel::TypeRole).toString() == type)
                return model->data(index, kivo::qt::EventListModel::InRole).toString();
        }
        return QStringLiteral("<not listed>");
    }

    // The In cell of the report's row of that type.
    QString ReportCell(const QString& type) const
    {
        auto currentShow = std::make_shared<kivo::CurrentShow>(
            std::filesystem::u8path(window_->Folder().UserDataFolder().toStdString()));
        kivo::qt::ExportManager exporter(currentShow, Main()->GetShowManager(), Main()->GetPlayer(),
                                         kivo::osc::OscSettings(false, 9100), QStringLiteral("Meter Show"), QUrl(),
                                         QStringLiteral("Pel|lora"));
        const QString html = exporter.BuildHtml();
        const QRegularExpression row(
            QStringLiteral("<tr class='row[AB]'>(?:(?!</tr>).)*<b>%1</b></td><td>((?:(?!</td>).)*)</td>")
                .arg(QRegularExpression::escape(type)));
        return row.match(html).captured(1);
    }

    // The window of the tool held for that code, shown and active.
    std::unique_ptr<ToolWindow> HeldWindow(char code) const
    {
        kivo::qt::QmlController* tool = Main()->GetEditTools()->HeldTool(code);
        auto window = std::make_unique<ToolWindow>(tool ? tool->GetQmlObject() : nullptr);
        if (!window->ShownActive())
            return nullptr;
        return window;
    }

    // The bar and beat the status banner shows.
    QString BannerText(const char* name) const
    {
        QObject* banner = Main()->GetQmlObject()->property("statusBannerControl").value<QObject*>();
        QObject* text = banner ? banner->findChild<QObject*>(QLatin1String(name)) : nullptr;
        return text ? text->property("text").toString() : QStringLiteral("<no banner>");
    }
    QString BannerBarBeat() const { return BannerText("measureText") + " | " + BannerText("beatText"); }

    bool PressOk(const ToolWindow& window, char code) const
    {
        window.Click("okButton");
        return QTest::qWaitFor([&] { return !Main()->GetEditTools()->HeldTool(code); }, kToolWaitMs);
    }

private slots:
    void init()
    {
        window_ = std::make_unique<fixture::MainWindowUnderTest>(&factory_, fixture::MainWindowUnderTest::Show::Demo,
                                                                 WriteMeterShow);
        QVERIFY(Edit());
        QVERIFY(QTest::qWaitFor([this] { return Editor().GetSelectedSongNumber() == "1"; }, kToolWaitMs));
        // The player's first song change has reached the edit page: a song
        // change after this closes no tool made here.
        QObject* panel = Main()->GetQmlObject()->property("editPanelControl").value<QObject*>();
        QTRY_COMPARE_WITH_TIMEOUT(panel->property("logVersionText").toString(),
                                  QStringLiteral("Log v") + QString::fromStdString(Main()->GetPlayer()->GetLogVersion()),
                                  kToolWaitMs);
        // A notice shown at start is modal: the user closes it first.
        const auto* notice = Main()->GetMessageDialogs().Current();
        if (auto* shown = notice ? qobject_cast<QQuickWindow*>(notice->GetQmlObject()) : nullptr) {
            shown->close();
            QTRY_VERIFY_WITH_TIMEOUT(!shown->isVisible(), kToolWaitMs);
        }
    }

    void cleanup()
    {
        if (window_)
            Main()->GetEditTools()->CloseAll();
        window_.reset();
    }

    // "Bar 10 Beat 3" is the meter's third quarter, with the click of ten
    // in force or without it.
    void marker_lands_on_the_meters_beat_data()
    {
        QTest::addColumn<bool>("clickDeleted");
        QTest::newRow("click of ten in force") << false;
        QTest::newRow("click deleted") << true;
    }

    void marker_lands_on_the_meters_beat()
    {
        QFETCH(bool, clickDeleted);
        if (clickDeleted)
            QVERIFY(DeleteClick());
        // Opened on the timeline's bar 10, then beat 3 chosen.
        Main()->GetEditTools()->onMarkerButton(static_cast<int>(kBar10));
        const auto window = HeldWindow(codes::kMarker);
        QVERIFY(window);
        QCOMPARE(window->Text("inBarInput"), QStringLiteral("10"));
        QCOMPARE(window->Text("inBeatInput"), QStringLiteral("1"));
        QCOMPARE(Texts(window->Get("inBeatInput", "model")), QStringList({"1", "2", "3", "4", "5"}));
        QVERIFY(window->Choose("inBeatInput", QStringLiteral("3")));
        QVERIFY(window->ClickAndType("markerTextInput", QStringLiteral("Chorus")));
        const std::uint32_t id = window->Property("eventId").toString().toUInt();
        QVERIFY(PressOk(*window, codes::kMarker));

        const cmn::KivoEvent* marker = Log("1").Find(codes::kMarker, id);
        QVERIFY(marker);
        QCOMPARE(marker->start(), kBar10 + 2 * kQuarter);
        QCOMPARE(MarkerListText(QStringLiteral("Chorus")), QStringLiteral("10.3"));
    }

    // A tool opened on the timeline's position, or on an event, shows the
    // meter's beat of it while the click of ten is in force.
    void tools_open_on_the_meters_beat_data()
    {
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("beat");
        QTest::addColumn<double>("shift");
        QTest::addColumn<int>("shiftMax");
        // The sixth click of ten lies half a beat after beat 3.
        QTest::newRow("marker at the timeline's beat 3") << "marker button" << "3" << 0.0 << -1;
        QTest::newRow("the marker on beat 3") << "marker" << "3" << 0.0 << -1;
        QTest::newRow("the caesura after beat 3") << "caesura" << "3" << 260.0 << int(kQuarter - 1);
    }

    void tools_open_on_the_meters_beat()
    {
        QFETCH(QString, opened);
        QFETCH(QString, beat);
        QFETCH(double, shift);
        QFETCH(int, shiftMax);
        const bool caesura = opened == QLatin1String("caesura");
        if (opened == QLatin1String("marker button"))
            Main()->GetEditTools()->onMarkerButton(static_cast<int>(kBar10 + 2 * kQuarter));
        else if (caesura)
            Main()->GetEditTools()->onCaesuraEdit(Log("1").Find(codes::kCaesura, kCaesuraId));
        else
            Main()->GetEditTools()->onMarkerEdit(Log("1").Find(codes::kMarker, kMarkerId));
        const auto window = HeldWindow(caesura ? codes::kCaesura : codes::kMarker);
        QVERIFY(window);
        QCOMPARE(window->Text("inBarInput"), QStringLiteral("10"));
        QCOMPARE(window->Text("inBeatInput"), beat);
        if (caesura) {
            QCOMPARE(window->Property("inShift").toDouble(), shift);
            QCOMPARE(window->Property("inShiftMax").toInt(), shiftMax);
        }
    }

    // The marker list, the event list and the report name the meter's beat,
    // before and right after the click change goes, and after the song is
    // chosen again.
    void lists_and_report_count_the_meters_beats()
    {
        const QString caesura = QStringLiteral("10.3<span class='muted'>|260</span>");
        QCOMPARE(MarkerListText(QStringLiteral("Bridge")), QStringLiteral("10.3"));
        QCOMPARE(EventListText(QStringLiteral("Caesura")), QStringLiteral("10.3"));
        QCOMPARE(ReportCell(QStringLiteral("Marker")), QStringLiteral("10.3"));
        QCOMPARE(ReportCell(QStringLiteral("Caesura")), caesura);

        QVERIFY(DeleteClick());
        QCOMPARE(MarkerListText(QStringLiteral("Bridge")), QStringLiteral("10.3"));
        QCOMPARE(EventListText(QStringLiteral("Caesura")), QStringLiteral("10.3"));
        QCOMPARE(ReportCell(QStringLiteral("Caesura")), caesura);

        QVERIFY(LoadSong("2"));
        QVERIFY(LoadSong("1"));
        QCOMPARE(MarkerListText(QStringLiteral("Bridge")), QStringLiteral("10.3"));
        QCOMPARE(EventListText(QStringLiteral("Caesura")), QStringLiteral("10.3"));
    }

    // A click on the timeline lands on the click's line the ruler draws
    // there; the banner then names the meter's beat that holds it, as the
    // lists do.
    void a_timeline_click_seeks_to_the_click_and_the_banner_names_the_beat_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<uint>("tick");
        QTest::addColumn<QString>("shown");
        // Base pixels of 25 ticks; each click lies nearer the click's line
        // than the meter's beats.
        QTest::newRow("second eighth") << 701 << kBar10 + kEighth << "0010 | 01";
        QTest::newRow("sixth eighth") << 739 << kBar10 + 5 * kEighth << "0010 | 03";
        QTest::newRow("tenth eighth") << 778 << kBar10 + 9 * kEighth << "0010 | 05";
        QTest::newRow("bar 11") << 787 << kBar11 << "0011 | 01";
    }

    void a_timeline_click_seeks_to_the_click_and_the_banner_names_the_beat()
    {
        QFETCH(int, x);
        QFETCH(uint, tick);
        QFETCH(QString, shown);
        Main()->GetTimeline()->TimelineClicked_(x);
        QCOMPARE(Main()->GetPlayer()->GetTickIndex(), tick);
        QTRY_COMPARE_WITH_TIMEOUT(BannerBarBeat(), shown, kToolWaitMs);
    }

    // Played through bar 10, the banner steps through the meter's five
    // beats, under a click of ten as under a click of one a bar.
    void the_banner_counts_the_meters_beats_in_play_data()
    {
        QTest::addColumn<int>("clicks");
        QTest::newRow("click of ten") << 10;
        QTest::newRow("click of one") << 1;
    }

    void the_banner_counts_the_meters_beats_in_play()
    {
        QFETCH(int, clicks);
        // Nothing holds the music inside the bar.
        QVERIFY(DeleteEvent(codes::kCaesura));
        if (clicks != 10) {
            const cmn::KivoEvent* click = Log("1").Find(codes::kClick, kClickId);
            QVERIFY(click);
            QVERIFY(Edit()->onKivoEditEventIntValues(*click, clicks));
            Edit()->RefreshAfterEdit({}, false);
        }
        const auto player = Main()->GetPlayer();
        // The player clicks as the change log says: nine bars of 4/4, the
        // clicks of bar 10 and three bars of 4/4.
        QTRY_COMPARE_WITH_TIMEOUT(player->GetBarsBeats("1", true).Size(), std::size_t(9 * 4 + clicks + 3 * 4),
                                  kToolWaitMs);
        player->Seek(kBar10);
        QTRY_COMPARE_WITH_TIMEOUT(BannerBarBeat(), QStringLiteral("0010 | 01"), kToolWaitMs);
        QStringList seen{BannerBarBeat()};
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (seen.last() != BannerBarBeat())
                seen << BannerBarBeat();
        });
        look.start(5);
        player->Play();
        // Five beats at 120 a minute, with room for a slow machine.
        const bool reached = QTest::qWaitFor([&] { return seen.last().startsWith(QLatin1String("0011")); }, 15000);
        look.stop();
        player->Stop();
        QVERIFY2(reached, qPrintable(seen.join(QLatin1String(", "))));
        QCOMPARE(seen, QStringList({"0010 | 01", "0010 | 02", "0010 | 03", "0010 | 04", "0010 | 05",
                                    "0011 | 01"}));
    }

    // The pick-up's bar heads the bar lists with its beats, and an edit
    // placed there is saved there.
    void an_edit_lands_in_the_pickup_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("beat");
        QTest::addColumn<uint>("tick");
        QTest::newRow("marker on beat 5") << "marker" << "5" << 0u;
        QTest::newRow("marker on beat 6") << "marker" << "6" << kEighth;
        QTest::newRow("cut from beat 6") << "cut" << "6" << kEighth;
    }

    void an_edit_lands_in_the_pickup()
    {
        QFETCH(QString, kind);
        QFETCH(QString, beat);
        QFETCH(uint, tick);
        QVERIFY(LoadSong("2"));
        const bool marker = kind == QLatin1String("marker");
        const char code = marker ? codes::kMarker : codes::kCut;
        if (marker)
            Main()->GetEditTools()->onMarkerButton(static_cast<int>(kPickup));
        else
            Main()->GetEditTools()->onCutButton(static_cast<int>(kPickup), static_cast<int>(kPickup + 6 * kEighth));
        const auto window = HeldWindow(code);
        QVERIFY(window);
        QVERIFY(window->Choose("inBarInput", QStringLiteral("0")));
        QCOMPARE(window->Get("inBarInput", "currentIndex").toInt(), 0);
        QCOMPARE(Texts(window->Get("inBeatInput", "model")), QStringList({"5", "6"}));
        QVERIFY(window->Choose("inBeatInput", beat));
        if (marker)
            QVERIFY(window->ClickAndType("markerTextInput", QStringLiteral("Lead")));
        const std::uint32_t id = window->Property("eventId").toString().toUInt();
        QVERIFY(PressOk(*window, code));

        const cmn::KivoEvent* event = Log("2").Find(static_cast<codes::EventCode>(code), id);
        QVERIFY(event);
        QCOMPARE(event->start(), tick);
        if (marker)
            QCOMPARE(MarkerListText(QStringLiteral("Lead")), QStringLiteral("0.") + beat);
        else
            QCOMPARE(EventListText(QStringLiteral("Cut")), QStringLiteral("0.") + beat);
    }

    // A marker in the pick-up opens on its bar and beat.
    void a_pickup_marker_opens_on_its_beat()
    {
        QVERIFY(LoadSong("2"));
        QCOMPARE(MarkerListText(QStringLiteral("Upbeat")), QStringLiteral("0.6"));
        Main()->GetEditTools()->onMarkerEdit(Log("2").Find(codes::kMarker, kUpbeatId));
        const auto window = HeldWindow(codes::kMarker);
        QVERIFY(window);
        QCOMPARE(window->Text("inBarInput"), QStringLiteral("0"));
        QCOMPARE(window->Text("inBeatInput"), QStringLiteral("6"));
        QVERIFY(PressOk(*window, codes::kMarker));
        QCOMPARE(Log("2").Find(codes::kMarker, kUpbeatId)->start(), kEighth);
    }
};

QTEST_MAIN(TestMeterBeats)
#include "tst_meter_beats.moc"
