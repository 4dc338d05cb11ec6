/*
 * Tests the Pellora mixer by driving its controller from both ends: through the QML view's items
 * and signals, and through the roles of the section and track models, then reading the result back
 * from the player. For each test or data row, init() writes a four-song show, loads the view and
 * makes a player on a virtual clock with no audio device and no MIDI. The controller is left to
 * build(), so a test can first choose a song, a setting or another view. The fixture's order of
 * teardown matters, because the controller is given bare pointers to the view and the QML engine.
 */
#include "app_settings.h"
#include "demo_show_writer.h"
#include "mixer_controller_pl.h"
#include "mixer_model.h"
#include "mixer_section_item.h"
#include "mixer_track_item.h"
#include "mixer_tracks_model.h"
#include "pellora_player_factory.h"
#include "qml_engine_setup.h"
#include "string_value_list_model.h"

#include "kivo_player_core/engine.h"
#include "kivo_player_core/pellora2_interface.h"
#include "kivo_player_core/show_file.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtQuickTest/quicktest.h>

#include <chrono>
#include <thread>
#include <QTest>

#include <chrono>
#include <thread>
#include <QtQml/qqmlextensionplugin.h>

#include <cmath>
#include <map>

// The QML modules are static plugins. Without these imports the linker may leave them out, and the
// view's own import statements would then find nothing.
Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

using kivo::qt::MixerControllerPL;
using kivo::qt::MixerModel;
using kivo::qt::MixerSectionItem;
using kivo::qt::MixerTrackItem;
using kivo::qt::MixerTracksModel;

namespace {

// A MIDI input with no sources. It drops the message function it is handed, so no test receives a
// MIDI message, whatever is plugged into the machine.
class SilentMidi : public kivo::player::MidiInput
{
public:
    std::vector<std::string> SourceNames() override { return {}; }
    void Open(unsigned, MessageFunction) override {}
    void Close() override {}
};

// The product's player, with the engine state the mixer has no getter for.
class InspectablePlayer : public kivo::Pellora2Interface
{
public:
    using kivo::Pellora2Interface::Pellora2Interface;

    // Finds the track by a linear search and returns a copy, so the result does not follow later
    // changes. An unknown id throws, which fails the test instead of comparing a default state.
    kivo::player::Engine::TrackState Track(std::uint16_t id) const
    {
        for (const auto& t : engine().Tracks())
            if (t.id == id)
                return t;
        throw std::out_of_range("no track");
    }
    double TempoScale() const { return engine().GetTempoScale(); }
    // Peak of the engine's output once what was queued before has played:
    // pulled like a device, each callback once the engine has its frames ready.
    float Peak() const
    {
        // A deadline for the wait below. If nothing has been decoded after five seconds the method
        // goes on and measures what there is, so the test fails on its peak and does not hang.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (kivo::player::Engine::DecodedSamples() == 0 && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Room for 512 frames of two samples each, reused by every take. A take is 512 / 48000 s,
        // about 10.7 ms of sound, so the 24 takes pull about 256 ms.
        std::vector<float> frames(2 * 512);
        float peak = 0;
        for (int take = 0; take < 24; ++take) {
            // The first take is pulled without waiting, the later ones once the engine reports its
            // audio ready. The count bounds the wait: 100000 sleeps of 10 microseconds are at
            // least one second per take, after which the take is pulled anyway.
            for (int wait = 0; take > 0 && !engine().AudioReady() && wait < 100000; ++wait)
                std::this_thread::sleep_for(std::chrono::microseconds(10));
            engine().Render(frames.data(), 512, 48000);
            // Twelve takes are 6144 frames, or 128 ms at 48 kHz. Only the 128 ms after them count,
            // which is what lets a test expect exactly 0 right after muting.
            if (take < 12)
                continue; // queued before the call, and the gain ramp
            // The absolute value counts negative swings too, and the one maximum runs over both
            // channels.
            for (float f : frames)
                peak = std::max(peak, std::abs(f));
        }
        return peak;
    }
    int Transposition() const { return engine().GetTransposition(); }
};

// Song 1: three instrument tracks (9 is the drums) and two vocal parts.
// Song 2: vocal parts only. Song 3: no tracks. Song 4: as many tracks as
// song 1 in each section, with other names and values, the drums first.
kivo::player::ShowData MixerShow()
{
    using namespace kivo::player;
    // Gives each song the same length, tempo, meter and key, so that the songs differ only in
    // number, name and tracks.
    auto song = [](std::string number, std::vector<TrackData> tracks) {
        SongData s;
        s.number = number;
        s.name = "Song " + number;
        s.length = 4 * 1920;
        s.audioEndTick = s.length;
        s.tempoMap = {{0, 120.0}};
        s.meterMap = {{0, 4, 4}};
        s.keyMap = {{0, 0, 0}};
        s.tracks = std::move(tracks);
        return s;
    };
    ShowData show;
    show.name = "Mixer";
    // After the vocal flag come the program, the volume and the pan, each a raw value from 0 to
    // 127. Bass is at volume 0 and pan 0 and Piano at volume 127, so the tests meet the ends of
    // both scales. The ids jump from 2 to 9 to 20, so a row number mistaken for an id shows up.
    show.songs = {
        song("1", {{1, "Piano", false, 0, 127, 64, ""},
                   {2, "Bass", false, 33, 0, 0, ""},
                   {9, "Drums", false, 3, 100, 127, ""},
                   {20, "Soprano", true, 52, 100, 64, ""},
                   {21, "Alto", true, 53, 100, 64, ""}}),
        song("2", {{3, "Tenor", true, 52, 100, 64, ""}, {4, "Bass Voice", true, 53, 100, 64, ""}}),
        song("3", {}),
        song("4", {{9, "Kit", false, 0, 110, 40, ""},
                   {10, "Strings", false, 48, 64, 127, ""},
                   {11, "Guitar", false, 24, 90, 20, ""},
                   {22, "Tenor", true, 52, 80, 30, ""},
                   {23, "Baritone", true, 54, 70, 100, ""}}),
    };
    return show;
}

// Searches breadth first and returns the match numbered nth, counted from 0, or null when there
// are fewer. Items at the same depth come in the order of their parents, so track 3 of the view is
// the first vocal part when three instruments precede it. The root must not be null.
QQuickItem* FindItem(QQuickItem* root, const QString& objectName, int nth = 0)
{
    QList<QQuickItem*> pending{root};
    while (!pending.isEmpty()) {
        QQuickItem* item = pending.takeFirst();
        // The name is compared first, so nth goes down only on a match. With nth = 1 the first
        // match compares 1 and is passed over, and the second compares 0 and is returned.
        if (item->objectName() == objectName && nth-- == 0)
            return item;
        pending.append(item->childItems());
    }
    return nullptr;
}

// What the view shows, a line per section and per track, in order.
QStringList Shown(QQuickItem* root)
{
    // Each loop below runs until FindItem() returns null, so no count of sections or tracks is
    // needed. The items belonging to a title or name are used unchecked: a section must have both
    // its buttons, and a track all its controls.
    QStringList lines;
    for (int s = 0; QQuickItem* title = FindItem(root, "titleText", s); ++s)
        lines << QStringLiteral("section %1").arg(title->property("text").toString());
    for (int s = 0; QQuickItem* mute = FindItem(root, "sectionMuteButton", s); ++s)
        lines << QStringLiteral("section %1 m%2 s%3")
                     .arg(s)
                     .arg(mute->property("checked").toBool())
                     .arg(FindItem(root, "sectionSoloButton", s)->property("checked").toBool());
    for (int t = 0; QQuickItem* name = FindItem(root, "nameText", t); ++t) {
        // The same t picks every control of a track. That holds because each track has exactly one
        // item of each name, all met in the same order.
        QQuickItem* box = FindItem(root, "instrumentBox", t);
        // Pan and volume are rounded to four decimals, so two views compare equal as text despite
        // tiny floating-point differences. The box gives its entry count, index and value, so a
        // list left over from another song is noticed even when the chosen index is the same.
        lines << QStringLiteral("%1 m%2 s%3 pan %4 volume %5 list %6 index %7 value %8")
                     .arg(name->property("text").toString())
                     .arg(FindItem(root, "muteButton", t)->property("checked").toBool())
                     .arg(FindItem(root, "soloButton", t)->property("checked").toBool())
                     .arg(FindItem(root, "panDial", t)->property("value").toDouble(), 0, 'f', 4)
                     .arg(FindItem(root, "volumeSlider", t)->property("value").toDouble(), 0, 'f', 4)
                     .arg(box->property("count").toInt())
                     .arg(box->property("currentIndex").toInt())
                     .arg(box->property("currentValue").toString());
    }
    return lines;
}

} // namespace

// Qt Test calls init() before and cleanup() after each test function, and for a data-driven one
// around each row, so rows do not depend on one another.
class TestMixerControllerPL : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object. Each init() writes show.json again, and cleanup() removes
    // the settings file.
    QTemporaryDir folder_;
    std::unique_ptr<QQmlEngine> engine_;
    // Made by init() and owned here even while it is shown in a test's window, since a parent item
    // does not own its children.
    std::unique_ptr<QObject> view_;
    std::shared_ptr<InspectablePlayer> player_;
    std::shared_ptr<kivo::AppSettings> settings_;
    // Empty until build() is called. Before that, model() returns null.
    std::unique_ptr<kivo::qt::MixerController> controller_;

    // The clock of the player that makePlayer() made last. A test moves playback on by advancing
    // it.
    std::shared_ptr<kivo::player::VirtualClock> clock_;

    // Makes a player on the given show folder, or on the fixture's own when the argument is empty.
    // It also replaces clock_, so a clock taken from an earlier player no longer matches.
    std::shared_ptr<InspectablePlayer> makePlayer(const QString& showFolder = {})
    {
        kivo::player::PlayerOptions options;
        clock_ = std::make_shared<kivo::player::VirtualClock>();
        options.clock = clock_;
        options.audio = std::make_unique<kivo::player::NullAudioOutput>(false);
        options.midi = std::make_unique<SilentMidi>();
        const std::string dir = (showFolder.isEmpty() ? folder_.path() : showFolder).toStdString();
        // Built with new because make_shared takes no deleter. The one folder serves for both of
        // the constructor's paths.
        return std::shared_ptr<InspectablePlayer>(new InspectablePlayer(dir, dir, nullptr, std::move(options)),
                                                  [](InspectablePlayer* p) {
                                                      // Shutdown comes before the delete, and runs when
                                                      // the last owner lets go. The controller is handed a
                                                      // share of the player too, so tests should drop the
                                                      // controller as well if the player has to be gone by
                                                      // a certain point.
                                                      p->Shutdown();
                                                      delete p;
                                                  });
    }

    // Returns null after printing the QML errors. The check is left to the caller, because QVERIFY
    // cannot be used in a function that returns a value.
    std::unique_ptr<QObject> makeView()
    {
        QQmlComponent component(engine_.get(), QUrl("qrc:/qt/qml/com/velmoraworks/musical_ui/qml/mixer/MixerView.qml"));
        std::unique_ptr<QObject> view(component.create());
        if (!view)
            qWarning() << component.errors();
        return view;
    }

    // The view's interface without its items, for tests that build many mixers.
    std::unique_ptr<QObject> makeBareView()
    {
        // The result is a plain QtObject and not a QQuickItem, so FindItem() and Shown() cannot be
        // used on it. A test reaches the mixer through the models and the signals declared here.
        QQmlComponent component(engine_.get());
        component.setData("import QtQml\n"
                          "QtObject {\n"
                          "    property var mixerModel\n"
                          "    property double clickVolumeControlValueScaledDb\n"
                          "    signal clickVolumeSet(double valueDB)\n"
                          "    signal tempoScaleSet(double value)\n"
                          "    signal transposeSet(double value)\n"
                          "    signal resetMixerClicked()\n"
                          "}\n",
                          QUrl());
        return std::unique_ptr<QObject>(component.create());
    }

    // The new controller is complete before the assignment destroys the old one, so for a moment
    // both are attached to the same view. The view and the engine are passed as bare pointers and
    // must outlive the controller.
    void build()
    {
        kivo::qt::PelloraPlayerFactory factory;
        controller_ = factory.CreateMixerController(view_.get(), engine_.get(), player_, settings_);
    }

    // The view in a window of the mixer pane's size on the smallest screen,
    // where the tracks do not fit.
    bool showInSmallPane(QQuickWindow& window)
    {
        // The window belongs to the calling test and the view to the fixture, so a caller takes
        // the view out of the window again at its end.
        window.resize(450, 230);
        auto* view = qobject_cast<QQuickItem*>(view_.get());
        view->setParentItem(window.contentItem());
        view->setSize(window.size());
        window.show();
        // Items are laid out while polishing. Without the second wait, a position mapped to the
        // scene could still be the one from before the layout.
        return QTest::qWaitForWindowExposed(&window) && QQuickTest::qWaitForPolish(&window);
    }

    // Null before a controller has set the property and after it has let go of the view. The
    // helpers below use the result unchecked, so they need build() first.
    MixerModel* model() const { return qobject_cast<MixerModel*>(view_->property("mixerModel").value<QObject*>()); }

    // Null when the song has no section of that name, which is normal: a section without tracks
    // does not appear.
    MixerSectionItem* section(const QString& name) const
    {
        for (int row = 0; row < model()->rowCount(); ++row)
            if (model()->sectionAt(row)->name() == name)
                return model()->sectionAt(row);
        return nullptr;
    }

    // The tracks model row of a track id.
    QModelIndex trackIndex(int id) const
    {
        // Each section has a tracks model of its own, so the index returned belongs to one of
        // several models. An unknown id gives an invalid index, whose data() is an empty value
        // that converts to 0 or false.
        for (int s = 0; s < model()->rowCount(); ++s) {
            MixerTracksModel* tracks = model()->sectionAt(s)->tracksModel();
            for (int row = 0; row < tracks->rowCount(); ++row)
                if (tracks->trackAt(row)->trackId == id)
                    return tracks->index(row);
        }
        return {};
    }

    // Writes the way a QML delegate does, through the tracks model's setData(). The id must be in
    // the current song, as an invalid index has no model to call. The result tells only that the
    // model took the value; a failure in the player arrives through the controller's error signal.
    bool write(int id, int role, const QVariant& value)
    {
        const QModelIndex index = trackIndex(id);
        // QModelIndex hands out its model as const, though the model itself is not a constant
        // object, so casting this away is allowed.
        return const_cast<QAbstractItemModel*>(index.model())->setData(index, value, role);
    }

    // "1:ms 2:o ..." (m muted, s soloed, o muted by another solo, - none) and the
    // section flags "Instruments:m Vocal Parts:-", all from the player and the model.
    QString state() const
    {
        // The flags are always put together in the order m, s, o, so a muted track that another
        // solo also holds reads "mo". The expected strings in the tests depend on that order and
        // on tracks coming by ascending id, before the sections.
        QStringList parts;
        for (const auto& [id, name] : player_->GetTrackNamesByTrackId()) {
            // Read from the engine's track, which also tells a track muted by another's solo from
            // one muted by the user.
            const auto t = player_->Track(id);
            QString flags = QString(t.muted ? "m" : "") + (t.soloed ? "s" : "") + (t.mutedByOtherSolo ? "o" : "");
            parts << QStringLiteral("%1:%2").arg(id).arg(flags.isEmpty() ? "-" : flags);
        }
        for (int row = 0; row < model()->rowCount(); ++row) {
            const QModelIndex index = model()->index(row);
            QString flags = QString(model()->data(index, MixerModel::IsMutedRole).toBool() ? "m" : "")
                + (model()->data(index, MixerModel::IsSoloRole).toBool() ? "s" : "");
            parts << QStringLiteral("%1:%2").arg(model()->sectionAt(row)->name(), flags.isEmpty() ? "-" : flags);
        }
        return parts.join(' ');
    }

private slots:
    // The show has to be on disk before the player opens the folder, and the import path has to be
    // set before the view is loaded. With no song loaded explicitly, the tests find song 1.
    void init()
    {
        QVERIFY(folder_.isValid());
        kivo::player::ShowFile::Write(folder_.filePath("show.json").toStdString(), MixerShow());
        engine_ = std::make_unique<QQmlEngine>();
        kivo::qt::AddModuleImportPath(*engine_);
        view_ = makeView();
        QVERIFY(view_);
        player_ = makePlayer();
        settings_ = std::make_shared<kivo::AppSettings>(
            kivo::AppSettings::OpenStore(folder_.filePath("general_settings.kivo")));
    }

    // The controller goes first, while the view and engine it points to still exist, and the view
    // goes before the engine that runs its QML. The settings file is removed so that a click
    // volume stored by one row is not read by the next.
    void cleanup()
    {
        controller_.reset();
        view_.reset();
        engine_.reset();
        player_.reset();
        settings_.reset();
        QFile::remove(folder_.filePath("general_settings.kivo"));
    }

    // Each expected entry is a section's name, a colon and its track names. A section without
    // tracks is left out altogether: song 2 gives one section, not an empty "Instruments" and a
    // full one.
    void sections_follow_the_song_data()
    {
        QTest::addColumn<QString>("song");
        QTest::addColumn<QStringList>("sections");
        QTest::newRow("instruments and vocal parts")
            << "1" << QStringList{"Instruments:Piano,Bass,Drums", "Vocal Parts:Soprano,Alto"};
        QTest::newRow("vocal parts only") << "2" << QStringList{"Vocal Parts:Tenor,Bass Voice"};
        QTest::newRow("no tracks") << "3" << QStringList{};
    }
    void sections_follow_the_song()
    {
        QFETCH(QString, song);
        QFETCH(QStringList, sections);
        player_->LoadSong(song.toStdString());
        build();
        QVERIFY(model());
        // The tester checks the model's consistency when it is made and at later changes, and
        // reports a breach as a test failure.
        QAbstractItemModelTester tester(model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QStringList shown;
        for (int row = 0; row < model()->rowCount(); ++row) {
            const MixerSectionItem* s = model()->sectionAt(row);
            QStringList names;
            for (int t = 0; t < s->tracksModel()->rowCount(); ++t)
                names << s->tracksModel()->trackAt(t)->name;
            shown << s->name() + ":" + names.join(',');
            // This tester lives for one pass of the loop, so it makes its initial checks of each
            // section's tracks model.
            QAbstractItemModelTester trackTester(s->tracksModel(),
                                                 QAbstractItemModelTester::FailureReportingMode::QtTest);
        }
        QCOMPARE(shown, sections);
        // Song 3 has no vocal section, hence the condition.
        if (MixerSectionItem* vocals = section("Vocal Parts"))
            QCOMPARE(vocals->tooltip(), QString("Virtual instrument representation of vocal parts"));
    }

    void tracks_show_the_player_values()
    {
        build();
        // Pan is expected on a scale from -1 to 1 that fits raw / 63.5 - 1: 64 gives 0.5 / 63.5,
        // about 0.0079, while 0 and 127 give exactly -1 and 1. No raw value lands on 0.
        const auto value = [&](int id, int role) { return trackIndex(id).data(role); };
        // pan 64 is just right of centre, 0 hard left, 127 hard right
        QVERIFY(std::abs(value(1, MixerTracksModel::PanRole).toFloat() - 0.0079f) < 1e-4f);
        QCOMPARE(value(2, MixerTracksModel::PanRole).toFloat(), -1.0f);
        QCOMPARE(value(9, MixerTracksModel::PanRole).toFloat(), 1.0f);
        QCOMPARE(value(1, MixerTracksModel::VolumeScaledDbRole).toFloat(), 1.0f);
        QCOMPARE(value(2, MixerTracksModel::VolumeScaledDbRole).toFloat(), 0.0f);
        QCOMPARE(value(2, MixerTracksModel::InstrumentRole).toInt(), 33);

        auto* drums = value(9, MixerTracksModel::InstrumentModelRole).value<StringValueListModel*>();
        auto* piano = value(1, MixerTracksModel::InstrumentModelRole).value<StringValueListModel*>();
        QVERIFY(drums && piano && drums != piano);
        // The drums choose from a list of 11 kits, the other tracks from all 128 programs.
        QCOMPARE(drums->rowCount(), 11);
        QCOMPARE(piano->rowCount(), 128);
        // The same object, not just an equal list: tracks other than the drums share one model of
        // 128 entries.
        QCOMPARE(value(20, MixerTracksModel::InstrumentModelRole).value<StringValueListModel*>(), piano);
        // With C++ ownership the QML garbage collector leaves these objects alone. Otherwise it
        // could delete a model that the controller still uses once QML has been handed it.
        QCOMPARE(QQmlEngine::objectOwnership(drums), QQmlEngine::CppOwnership);
        QCOMPARE(QQmlEngine::objectOwnership(model()), QQmlEngine::CppOwnership);

        // the view's boxes list the same entries and pick the track's program
        auto* root = qobject_cast<QQuickItem*>(view_.get());
        // Boxes are numbered in view order, not by track id: 2 is the drums with id 9, and 4 is
        // the alto with id 21.
        QQuickItem* drumBox = FindItem(root, "instrumentBox", 2);
        QVERIFY(drumBox);
        QCOMPARE(drumBox->property("count").toInt(), 11);
        QCOMPARE(FindItem(root, "instrumentBox", 0)->property("count").toInt(), 128);
        QCOMPARE(FindItem(root, "instrumentBox", 4)->property("currentValue").toInt(), 53);
        // program 3 is no drum kit: nothing is chosen and nothing sent
        QCOMPARE(drumBox->property("currentIndex").toInt(), -1);
        QCOMPARE(int(player_->GetTrackProgramId(9)), 3);
    }

    // A step is "solo" or "mute" with a track id, or "section" with a model row and "mute" or
    // "solo", and ends in "on" or "off". The expected text has the form of state().
    void solo_and_mute_scenarios_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("expected");
        const QString none = "1:- 2:- 9:- 20:- 21:- Instruments:- Vocal Parts:-";
        QTest::newRow("solo one track mutes the others by solo")
            << QStringList{"solo 1 on"} << "1:s 2:o 9:o 20:o 21:o Instruments:- Vocal Parts:-";
        QTest::newRow("unsolo the only solo clears every mark")
            << QStringList{"solo 1 on", "solo 1 off"} << none;
        QTest::newRow("a second solo keeps the first")
            << QStringList{"solo 1 on", "solo 20 on"} << "1:s 2:o 9:o 20:s 21:o Instruments:- Vocal Parts:-";
        // Shows that the marks are worked out from the solos that remain. Track 1 loses its own
        // solo and is now held by track 20's, so it goes from s to o.
        QTest::newRow("unsolo one of two keeps the other's marks")
            << QStringList{"solo 1 on", "solo 20 on", "solo 1 off"}
            << "1:o 2:o 9:o 20:s 21:o Instruments:- Vocal Parts:-";
        QTest::newRow("soloing every vocal part sets the section's solo")
            << QStringList{"solo 20 on", "solo 21 on"} << "1:o 2:o 9:o 20:s 21:s Instruments:- Vocal Parts:s";
        QTest::newRow("muting the last track of a section sets its mute")
            << QStringList{"mute 20 on", "mute 21 on"} << "1:- 2:- 9:- 20:m 21:m Instruments:- Vocal Parts:m";
        QTest::newRow("unmuting one clears the section's mute")
            << QStringList{"mute 20 on", "mute 21 on", "mute 20 off"}
            << "1:- 2:- 9:- 20:- 21:m Instruments:- Vocal Parts:-";
        QTest::newRow("section mute mutes every track, also one already muted")
            << QStringList{"mute 2 on", "section 0 mute on"} << "1:m 2:m 9:m 20:- 21:- Instruments:m Vocal Parts:-";
        QTest::newRow("section unmute")
            << QStringList{"section 0 mute on", "section 0 mute off"} << none;
        QTest::newRow("section solo mutes the other section by solo")
            << QStringList{"section 1 solo on"} << "1:o 2:o 9:o 20:s 21:s Instruments:- Vocal Parts:s";
        // Track 21 is soloed before its section is. Switching the section's solo off still clears
        // both tracks, so the earlier solo is not remembered.
        QTest::newRow("section solo skips tracks already soloed")
            << QStringList{"solo 21 on", "section 1 solo on", "section 1 solo off"} << none;
        // A muted track can be soloed: it keeps its m, and its solo still holds the others.
        QTest::newRow("mute and solo are separate")
            << QStringList{"mute 1 on", "solo 1 on"} << "1:ms 2:o 9:o 20:o 21:o Instruments:- Vocal Parts:-";
    }
    void solo_and_mute_scenarios()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, expected);
        build();
        for (const QString& step : steps) {
            const QStringList w = step.split(' ');
            const bool on = w.last() == "on";
            if (w[0] == "section") {
                // The second word is a section's row here and a track's id in the other branch.
                // The role has to come from the matching model's own enumeration.
                const int role = w[2] == "mute" ? MixerModel::IsMutedRole : MixerModel::IsSoloRole;
                QVERIFY(model()->setData(model()->index(w[1].toInt()), on, role));
            } else {
                const int role = w[0] == "mute" ? MixerTracksModel::IsMutedRole : MixerTracksModel::IsSoloRole;
                QVERIFY(write(w[1].toInt(), role, on));
            }
        }
        QCOMPARE(state(), expected);
        // the rows show what the player holds
        for (std::uint16_t id : {1, 2, 9, 20, 21}) {
            QCOMPARE(trackIndex(id).data(MixerTracksModel::IsMutedRole).toBool(), player_->GetTrackIsMuted(id));
            QCOMPARE(trackIndex(id).data(MixerTracksModel::IsSoloRole).toBool(), player_->GetTrackIsSoloed(id));
        }
    }

    void values_reach_the_player_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("raw");
        // Pan 0.0 corresponds to 63.5, between two raw values, and the lower one is expected.
        QTest::newRow("pan centre") << int(MixerTracksModel::PanRole) << 0.0 << 63;
        QTest::newRow("pan left") << int(MixerTracksModel::PanRole) << -1.0 << 0;
        QTest::newRow("pan right") << int(MixerTracksModel::PanRole) << 1.0 << 127;
        QTest::newRow("pan past right") << int(MixerTracksModel::PanRole) << 4.0 << 127;
        // The slider's scale is exp(dB / 25), so -6 dB is exp(-0.24) = 0.78663. The raw volume
        // fits 127 * 10^(dB / 40) cut to a whole number: 127 * 0.708 is 89.9, which gives 89.
        QTest::newRow("volume -6 dB") << int(MixerTracksModel::VolumeScaledDbRole) << 0.7866278611 << 89;
        // At -80 dB the same sum gives 127 * 0.01 = 1.27, so the track is at 1 and not yet silent.
        QTest::newRow("volume -80 dB") << int(MixerTracksModel::VolumeScaledDbRole) << 0.04076220398 << 1;
        // A value above 1.0 would be louder than 0 dB and is held at 127.
        QTest::newRow("volume above 0 dB") << int(MixerTracksModel::VolumeScaledDbRole) << 3.0 << 127;
        QTest::newRow("instrument") << int(MixerTracksModel::InstrumentRole) << 40.0 << 40;
    }
    void values_reach_the_player()
    {
        QFETCH(int, role);
        QFETCH(double, value);
        QFETCH(int, raw);
        build();
        QVERIFY(write(2, role, value));
        // Read from the player and not from the model, so a value that stopped in the model would
        // fail.
        const int got = role == MixerTracksModel::PanRole
            ? player_->GetTrackPan(2)
            : (role == MixerTracksModel::InstrumentRole ? player_->GetTrackProgramId(2) : player_->GetTrackVolume(2));
        QCOMPARE(got, raw);
    }

    // What the mixer shows and sends back unchanged leaves the player's value as it was.
    void values_sent_back_do_not_drift()
    {
        // The loop below builds 128 mixers, and the full view would make all its delegates for
        // each of them. The view from init() is destroyed here, before any controller has been
        // attached to it.
        view_ = makeBareView();
        QVERIFY(view_);
        for (int raw = 0; raw <= 127; ++raw) {
            player_->SetTrackPan(1, std::uint8_t(raw));
            player_->SetTrackVolume(1, std::uint8_t(raw));
            // A new controller for each round, so that the model takes up the raw values just set
            // in the player.
            build();
            // Converts each raw value to the view's scale and back. Both directions round, so one
            // slightly low result, such as 63.99 cut to 63, would make a control creep down a step
            // each time it is touched.
            QVERIFY(write(1, MixerTracksModel::PanRole, trackIndex(1).data(MixerTracksModel::PanRole)));
            QVERIFY(write(1, MixerTracksModel::VolumeScaledDbRole,
                          trackIndex(1).data(MixerTracksModel::VolumeScaledDbRole)));
            QCOMPARE(int(player_->GetTrackPan(1)), raw);
            QCOMPARE(int(player_->GetTrackVolume(1)), raw);
        }
    }

    // The view sends decibels here and not its scaled value. The settings keep the linear gain
    // 10^(dB / 20), so -6 gives 0.501187, while the player gets the raw volume: -15 gives 127 *
    // 0.4217 = 53.6, cut to 53.
    void click_volume_from_the_view_data()
    {
        QTest::addColumn<double>("decibels");
        QTest::addColumn<int>("raw");
        QTest::addColumn<double>("stored");
        QTest::newRow("0 dB") << 0.0 << 127 << 1.0;
        QTest::newRow("-6 dB") << -6.0 << 89 << 0.501187;
        QTest::newRow("-15 dB") << -15.0 << 53 << 0.177828;
    }
    void click_volume_from_the_view()
    {
        QFETCH(double, decibels);
        QFETCH(int, raw);
        QFETCH(double, stored);
        build();
        // Invoking a signal by its name emits it, as the view does when its click volume is moved.
        QMetaObject::invokeMethod(view_.get(), "clickVolumeSet", Q_ARG(double, decibels));
        QCOMPARE(int(player_->GetClickVolume()), raw);
        QVERIFY(std::abs(settings_->GetClickVolumeLinear() - stored) < 1e-5);
        // A second QSettings on the same path checks the key and the format the value is stored
        // under, which the getter alone would not show.
        QSettings file(folder_.filePath("general_settings.kivo"), QSettings::IniFormat);
        QVERIFY(std::abs(file.value("clickVolumeLinear").toDouble() - stored) < 1e-5);
    }

    void click_volume_from_the_settings_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<int>("raw");
        QTest::addColumn<double>("slider");
        QTest::newRow("0 dB") << 1.0 << 127 << 1.0;
        // -20 dB is below the slider, which stops at -15 dB
        QTest::newRow("-20 dB") << 0.1 << 40 << std::exp(-15.0 / 25);
        QTest::newRow("above 0 dB is limited") << 4.0 << 127 << 1.0;
    }
    void click_volume_from_the_settings()
    {
        QFETCH(double, stored);
        QFETCH(int, raw);
        QFETCH(double, slider);
        // Set before build(), because the controller takes the stored click volume over while it
        // is being made.
        settings_->SetClickVolumeLinear(stored);
        build();
        QCOMPARE(int(player_->GetClickVolume()), raw);
        QVERIFY(std::abs(view_->property("clickVolumeControlValueScaledDb").toDouble() - slider) < 1e-6);
    }

    // The tempo arrives as a percentage of change, so 10 means a scale of 1 + 10 / 100 = 1.1 and
    // -50 means 0.5. The transposition is cut toward zero: -2.7 becomes -2, where rounding would
    // give -3.
    void tempo_scale_and_transposition()
    {
        build();
        QMetaObject::invokeMethod(view_.get(), "tempoScaleSet", Q_ARG(double, 10.0));
        QCOMPARE(player_->TempoScale(), 1.1);
        QMetaObject::invokeMethod(view_.get(), "tempoScaleSet", Q_ARG(double, -50.0));
        QCOMPARE(player_->TempoScale(), 0.5);
        QMetaObject::invokeMethod(view_.get(), "transposeSet", Q_ARG(double, -2.7));
        QCOMPARE(player_->Transposition(), -2);
    }

    void reset_shows_the_player_after_its_reset()
    {
        build();
        // Set directly on the view, with no signal to the controller. The last check of this test
        // finds it untouched, so a reset must leave the click volume's control alone.
        view_->setProperty("clickVolumeControlValueScaledDb", 0.8);
        QVERIFY(write(1, MixerTracksModel::IsSoloRole, true));
        QVERIFY(write(2, MixerTracksModel::PanRole, 1.0));
        // The QPointer turns null when the model is deleted, which the check after the reset
        // relies on. The old list below is kept as a bare pointer and only its address is
        // compared, since the object may be gone by then.
        QPointer<MixerModel> before = model();
        auto* listBefore = trackIndex(1).data(MixerTracksModel::InstrumentModelRole).value<StringValueListModel*>();

        QMetaObject::invokeMethod(view_.get(), "resetMixerClicked");

        // Checked with no event loop in between: the old model has to be deleted, and a new one
        // set, by the time the signal returns.
        QVERIFY(before.isNull());
        QVERIFY(model());
        QCOMPARE(state(), QString("1:- 2:- 9:- 20:- 21:- Instruments:- Vocal Parts:-"));
        // back to the show's own hard left
        QCOMPARE(trackIndex(2).data(MixerTracksModel::PanRole).toFloat(), -1.0f);
        QVERIFY(trackIndex(1).data(MixerTracksModel::InstrumentModelRole).value<StringValueListModel*>()
                != listBefore);
        QCOMPARE(view_->property("clickVolumeControlValueScaledDb").toDouble(), 0.8);
    }

    void the_view_drives_the_player()
    {
        build();
        auto* root = qobject_cast<QQuickItem*>(view_.get());
        // Tracks are numbered from the top of the view, through both sections: Piano 0, Bass 1,
        // Drums 2, Soprano 3, Alto 4. Section buttons count separately, with the vocal parts at 1.
        QQuickItem* bassMute = FindItem(root, "muteButton", 1);
        QQuickItem* sopranoSolo = FindItem(root, "soloButton", 3);
        QQuickItem* vocalsMute = FindItem(root, "sectionMuteButton", 1);
        QQuickItem* pianoPan = FindItem(root, "panDial", 0);
        QQuickItem* pianoVolume = FindItem(root, "volumeSlider", 0);
        QQuickItem* pianoBox = FindItem(root, "instrumentBox", 0);
        QVERIFY(bassMute && sopranoSolo && vocalsMute && pianoPan && pianoVolume && pianoBox);

        // Emits the button's signal without a mouse event, so this tests the view's handler and
        // the way back to the button's checked state, not where the button lies.
        QMetaObject::invokeMethod(bassMute, "clicked");
        QVERIFY(player_->GetTrackIsMuted(2));
        QVERIFY(bassMute->property("checked").toBool());
        QMetaObject::invokeMethod(bassMute, "clicked");
        QVERIFY(!player_->GetTrackIsMuted(2));

        QMetaObject::invokeMethod(sopranoSolo, "clicked");
        QCOMPARE(state(), QString("1:o 2:o 9:o 20:s 21:o Instruments:- Vocal Parts:-"));
        QVERIFY(sopranoSolo->property("checked").toBool());

        // The soprano is still soloed here. Muting the section has to mute it all the same, and
        // the row buttons have to follow the section's.
        QMetaObject::invokeMethod(vocalsMute, "clicked");
        QVERIFY(player_->GetTrackIsMuted(20) && player_->GetTrackIsMuted(21));
        QVERIFY(vocalsMute->property("checked").toBool());
        QVERIFY(FindItem(root, "muteButton", 4)->property("checked").toBool());

        // Setting the value from code is not a user's move, so the signal that reports one has to
        // be emitted as well for the value to be sent.
        pianoPan->setProperty("value", -1.0);
        QMetaObject::invokeMethod(pianoPan, "moved");
        QCOMPARE(int(player_->GetTrackPan(1)), 0);

        pianoVolume->setProperty("value", 0.7866278611);
        QMetaObject::invokeMethod(pianoVolume, "moved");
        QCOMPARE(int(player_->GetTrackVolume(1)), 89);

        QVariant index;
        // Asks the box for the row of program 68 instead of taking the row to be the program
        // number, which would not hold for a list such as the drum kits'.
        QMetaObject::invokeMethod(pianoBox, "indexOfValue", Q_RETURN_ARG(QVariant, index), Q_ARG(QVariant, 68));
        // No further signal is needed: a change of the current index is what sends the program.
        pianoBox->setProperty("currentIndex", index.toInt());
        QCOMPARE(int(player_->GetTrackProgramId(1)), 68);
        QCOMPARE(trackIndex(1).data(MixerTracksModel::InstrumentRole).toInt(), 68);
    }

    void the_demo_show_mixes_from_the_view()
    {
        QTemporaryDir demo;
        kivo::demo::DemoShowWriter::Write(demo.path().toStdString());
        // Replaces the player from init(), and clock_ with it. The show folder is local to this
        // test, so the player has to be let go at the end of the function, before cleanup().
        player_ = makePlayer(demo.path());
        build();
        QCOMPARE(state(), QString("1:- 2:- Instruments:- Vocal Parts:-"));

        auto* root = qobject_cast<QQuickItem*>(view_.get());
        // A failed QVERIFY returns from this lambda only. The test is marked as failed but its
        // next lines still run.
        const auto click = [&](const char* name, int nth) {
            QQuickItem* item = FindItem(root, name, nth);
            QVERIFY(item);
            QMetaObject::invokeMethod(item, "clicked");
        };
        click("muteButton", 0);
        // The demo song has one instrument and one vocal part, so muting a track also sets its
        // section's mute.
        QCOMPARE(state(), QString("1:m 2:- Instruments:m Vocal Parts:-"));
        click("sectionSoloButton", 1);
        // Track 1 now has both marks: muted by the user and held by the other section's solo.
        // Taking the solo away must remove only the o, which is why the next click on the
        // section's mute unmutes it.
        QCOMPARE(state(), QString("1:mo 2:s Instruments:m Vocal Parts:s"));
        QVERIFY(FindItem(root, "soloButton", 1)->property("checked").toBool());
        click("sectionSoloButton", 1);
        click("sectionMuteButton", 0);
        QCOMPARE(state(), QString("1:- 2:- Instruments:- Vocal Parts:-"));
        click("sectionMuteButton", 1);
        QCOMPARE(state(), QString("1:- 2:m Instruments:- Vocal Parts:m"));

        QQuickItem* pan = FindItem(root, "panDial", 0);
        pan->setProperty("value", 1.0);
        QMetaObject::invokeMethod(pan, "moved");
        QCOMPARE(int(player_->GetTrackPan(1)), 127);
        QQuickItem* volume = FindItem(root, "volumeSlider", 1);
        volume->setProperty("value", 0.7866278611);
        QMetaObject::invokeMethod(volume, "moved");
        QCOMPARE(int(player_->GetTrackVolume(2)), 89);

        // the player goes before its show folder
        controller_.reset();
        player_.reset();
    }

    void the_mix_is_heard()
    {
        QTemporaryDir demo;
        kivo::demo::DemoShowWriter::Write(demo.path().toStdString());
        player_ = makePlayer(demo.path());
        build();
        // With the click silent, any sound measured below comes from the two tracks.
        player_->SetClickVolume(0);
        // The device runs before anything plays, as a real one does.
        QCOMPARE(player_->Peak(), 0.0f);
        player_->Play();
        // The player follows the virtual clock, so half a second has to be passed by hand before
        // notes of the first bars are there to hear.
        QVERIFY(clock_->AdvanceMs(500));
        QVERIFY(player_->Peak() > 0.01f);

        const auto section = [&](int row, int role, bool on) { QVERIFY(model()->setData(model()->index(row), on, role)); };
        // With both sections muted the peak has to be exactly 0, not merely low. Peak() has let
        // the gain ramp pass before it measures.
        section(0, MixerModel::IsMutedRole, true);
        section(1, MixerModel::IsMutedRole, true);
        QCOMPARE(player_->Peak(), 0.0f);
        section(0, MixerModel::IsMutedRole, false);
        section(1, MixerModel::IsMutedRole, false);
        QVERIFY(player_->Peak() > 0.01f);
        // with the melody soloed and turned down, the piano is held by the solo
        section(1, MixerModel::IsSoloRole, true);
        // The melody is the soloed track, and at volume 0 it gives no sound. Any sound left would
        // be the piano getting past the solo.
        QVERIFY(write(2, MixerTracksModel::VolumeScaledDbRole, 0.0));
        QCOMPARE(player_->Peak(), 0.0f);
        // The melody stays at volume 0, so the sound expected after the seek can only be the
        // piano's.
        section(1, MixerModel::IsSoloRole, false);
        // The output moves on by what is pulled: back to the piano's first chord.
        player_->Seek(0);
        QVERIFY(player_->Peak() > 0.01f);

        // Stops and drops the player here because its show folder is removed when the function
        // returns.
        player_->Stop();
        controller_.reset();
        player_.reset();
    }

    void the_view_renders_offscreen()
    {
        build();
        // A mute and a solo are set first, so the saved picture shows these states as well as the
        // plain controls.
        QVERIFY(write(1, MixerTracksModel::IsMutedRole, true));
        QVERIFY(write(20, MixerTracksModel::IsSoloRole, true));
        QQuickWindow window;
        window.resize(720, 420);
        auto* item = qobject_cast<QQuickItem*>(view_.get());
        item->setParentItem(window.contentItem());
        item->setSize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage image = window.grabWindow();
        QVERIFY(!image.isNull());
        const QByteArray out = qgetenv("KIVO_TEST_OUTPUT_DIR");
        // The picture is written only when an output folder is named. Without one, the test still
        // checks that the window could be rendered.
        if (!out.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(out));
            image.save(QString::fromLocal8Bit(out) + "/mixer_view.png");
        }
        // Takes the view out before the local window is destroyed. The fixture still owns it and
        // deletes it in cleanup().
        item->setParentItem(nullptr);
    }

    // The mixer's pane on the smallest screen: the tracks do not fit, and the
    // last one is reached by scrolling. Its pan dial takes a drag, the wheel
    // and the arrow keys as it would with the list fitting.
    void a_pan_dial_in_the_scrolled_list_turns_data()
    {
        // What the amount means depends on the input: pixels to the right for the drags, the
        // wheel's angle delta, where 120 is one notch, or a key code.
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("amount");
        QTest::addColumn<bool>("right");
        QTest::newRow("slow drag right") << "drag" << 30 << true;
        QTest::newRow("slow drag left") << "drag" << -30 << false;
        QTest::newRow("fast drag right") << "fast" << 30 << true;
        QTest::newRow("drag right, drifting down") << "drift" << 30 << true;
        QTest::newRow("wheel up") << "wheel" << 120 << true;
        QTest::newRow("wheel down") << "wheel" << -120 << false;
        QTest::newRow("Right key after a click") << "key" << int(Qt::Key_Right) << true;
        QTest::newRow("Left key after a click") << "key" << int(Qt::Key_Left) << false;
    }

    void a_pan_dial_in_the_scrolled_list_turns()
    {
        QFETCH(QString, input);
        QFETCH(int, amount);
        QFETCH(bool, right);
        build();
        QQuickWindow window;
        QVERIFY(showInSmallPane(window));
        auto* view = qobject_cast<QQuickItem*>(view_.get());
        auto* list = qobject_cast<QQuickItem*>(FindItem(view, "mixerFlickable"));
        QVERIFY(list);
        // Waits until the content is clearly taller than the list, as the test would prove nothing
        // about scrolling if everything fitted.
        QTRY_VERIFY(list->property("contentHeight").toReal() > list->height() + 100);
        // the alto, the last track, scrolled into view
        QQuickItem* dial = FindItem(view, "panDial", 4);
        QVERIFY(dial);
        // Content height less the visible height is the furthest the list scrolls, which brings
        // its last row to the bottom edge.
        list->setProperty("contentY", list->property("contentHeight").toReal() - list->height());
        QVERIFY(QQuickTest::qWaitForPolish(&window));
        const qreal scrolled = list->property("contentY").toReal();
        QVERIFY(scrolled > 0);
        const QPoint centre = dial->mapToScene(QPointF(dial->width() / 2, dial->height() / 2)).toPoint();
        // Input aimed outside the window would never reach the dial, so a wrong layout fails here
        // with a clearer cause.
        QVERIFY(QRect(QPoint(0, 0), window.size()).contains(centre));
        const int before = player_->GetTrackPan(21);

        if (input == "wheel") {
            // Carries an angle delta but no pixel delta and no scroll phase, as a plain mouse
            // wheel does. A list that took the event itself would scroll, which the last check
            // would notice.
            QWheelEvent wheel(centre, window.mapToGlobal(centre), QPoint(), QPoint(0, amount), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QGuiApplication::sendEvent(&window, &wheel);
        } else if (input == "key") {
            // Keys go to the item with active focus, so the dial has to gain it by the click
            // before a key is sent.
            QTest::mouseClick(&window, Qt::LeftButton, {}, centre);
            QTRY_VERIFY(dial->hasActiveFocus());
            QTest::keyClick(&window, Qt::Key(amount));
        } else {
            // A fast drag covers its 30 pixels in two moves of 15, a slow one in fifteen moves of
            // 2. The first move of a fast drag is thus a large jump, a case in which a scrolling
            // list could take the drag over.
            const int steps = input == "fast" ? 2 : 15;
            // The drifting drag also ends 25 pixels lower. Vertical movement is what the list
            // scrolls by, so the dial has to keep hold of the mouse.
            const int drift = input == "drift" ? 25 : 0;
            QTest::mousePress(&window, Qt::LeftButton, {}, centre);
            for (int step = 1; step <= steps; ++step)
                QTest::mouseMove(&window, centre + QPoint(amount * step / steps, drift * step / steps));
            QTest::mouseRelease(&window, Qt::LeftButton, {}, centre + QPoint(amount, drift));
        }

        const int raw = player_->GetTrackPan(21);
        // Only the direction is checked, so the test does not fix how far a pixel, a notch or a
        // key press turns the dial.
        QVERIFY2(right ? raw > before : raw < before, qPrintable(QStringLiteral("%1 from %2").arg(raw).arg(before)));
        // The dial's own value and the model's have to agree after the raw step, or the dial would
        // show something the player does not hold.
        QVERIFY(qAbs(trackIndex(21).data(MixerTracksModel::PanRole).toDouble() - dial->property("value").toDouble())
                < 1e-6);
        // the list stays where it was
        QCOMPARE(list->property("contentY").toReal(), scrolled);
        view->setParentItem(nullptr);
    }

    // A short drag on a track's volume in the small pane moves it by some
    // decibels, not most of its range; with Shift held, by a few.
    void a_short_volume_drag_in_the_small_pane_data()
    {
        // The lowest level the drag may reach, in decibels. The same 43 pixels are dragged in both
        // rows, so the Shift row asks for a much finer movement.
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<double>("least");
        QTest::newRow("plain") << Qt::KeyboardModifiers() << -20.0;
        QTest::newRow("with Shift") << Qt::KeyboardModifiers(Qt::ShiftModifier) << -3.0;
    }

    void a_short_volume_drag_in_the_small_pane()
    {
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(double, least);
        build();
        QQuickWindow window;
        QVERIFY(showInSmallPane(window));
        QQuickItem* volume = FindItem(qobject_cast<QQuickItem*>(view_.get()), "volumeSlider", 0);
        QVERIFY(volume);
        // The drag starts from the top of the scale, so the decibels reached are also the distance
        // moved.
        QCOMPARE(volume->property("value").toDouble(), 1.0); // the piano at 0 dB
        auto* handle = volume->property("handle").value<QQuickItem*>();
        QVERIFY(handle);
        // The press has to be on the handle's centre. A press elsewhere on the slider could move
        // the handle before the drag begins.
        const QPoint from = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
        QTest::mousePress(&window, Qt::LeftButton, modifiers, from);
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(&window, from - QPoint(43 * step / 10, 0));
        QTest::mouseRelease(&window, Qt::LeftButton, modifiers, from - QPoint(43, 0));

        // The inverse of the slider's exp(dB / 25) scale: a value of 0.787 is about -6 dB. A
        // slider dragged to 0 gives minus infinity, which fails the lower limit below.
        const double decibels = 25 * std::log(volume->property("value").toDouble());
        // The level has to move by more than half a decibel, so a drag that does nothing fails as
        // well as one that goes too far.
        QVERIFY2(decibels < -0.5 && decibels >= least, qPrintable(QString::number(decibels)));
        QVERIFY(int(player_->GetTrackVolume(1)) < 127);
        qobject_cast<QQuickItem*>(view_.get())->setParentItem(nullptr);
    }

    void a_player_without_a_mixer_leaves_the_controller_inert()
    {
        kivo::player::PlayerOptions options;
        options.clock = std::make_shared<kivo::player::VirtualClock>();
        options.audio = std::make_unique<kivo::player::NullAudioOutput>(false);
        options.midi = std::make_unique<SilentMidi>();
        const std::string dir = folder_.path().toStdString();
        // A plain Interface and not the product's player. Made without makePlayer() and its
        // deleter, it has to be shut down by hand at the end of the test.
        auto plain = std::make_shared<Interface>(dir, dir, nullptr, std::move(options));
        // Constructed directly, since the fixture's build() passes the product's player. It has to
        // accept this one, set no model and leave the click volume control at 1.0.
        MixerControllerPL controller(view_.get(), engine_.get(), plain, settings_);
        QVERIFY(!model());
        QCOMPARE(view_->property("clickVolumeControlValueScaledDb").toDouble(), 1.0);
        plain->Shutdown();
    }

    void a_section_request_for_no_section_is_an_error()
    {
        build();
        QSignalSpy errors(controller_.get(), &kivo::qt::QmlController::error);
        // Song 1 has sections 0 and 1, so 2 is the first index past the end and -1 lies before the
        // start. The signals are emitted directly because a model index could not carry such rows.
        emit model()->muteSectionRequested(2, true);
        emit model()->soloSectionRequested(-1, true);
        // One error for each request. The signal's first argument is the message and its second
        // the title.
        QCOMPARE(errors.count(), 2);
        QCOMPARE(errors[0][0].value<std::string>(),
                 std::string("A section mute request was issued for a section that does not exist."));
        QCOMPARE(errors[0][1].value<std::string>(), std::string("Error Muting Section"));
        QCOMPARE(errors[1][1].value<std::string>(), std::string("Error Soloing Section"));
        QCOMPARE(state(), QString("1:- 2:- 9:- 20:- 21:- Instruments:- Vocal Parts:-"));
    }

    void a_player_failure_is_an_error()
    {
        build();
        QSignalSpy errors(controller_.get(), &kivo::qt::QmlController::error);
        // the song changed under the mixer: its tracks are gone
        player_->LoadSong("3");
        // The write itself still succeeds, because the model keeps the old song's rows until it is
        // told to follow. The player's failure shows only in the error signal.
        QVERIFY(write(1, MixerTracksModel::IsMutedRole, true));
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors[0][1].value<std::string>(), std::string("Error Muting Track"));
    }

    // A song change keeps the view's delegates where the new song's sections
    // hold as many tracks, and the view shows just what a mixer made anew for
    // that song shows: no mute, solo, program or list of the old song stays,
    // and nothing is sent to the player.
    void a_song_change_keeps_the_delegates_data()
    {
        QTest::addColumn<QString>("song");
        QTest::addColumn<QList<int>>("keptRows"); // old row of each new track row kept, -1 new
        QTest::newRow("as many tracks") << "4" << QList<int>{0, 1, 2, 3, 4};
        // Song 2 has just a vocal section with two parts, so its rows reuse the delegates of the
        // old vocal rows 3 and 4, not the first two rows of the view.
        QTest::newRow("vocal parts only") << "2" << QList<int>{3, 4};
        QTest::newRow("no tracks") << "3" << QList<int>{};
    }

    void a_song_change_keeps_the_delegates()
    {
        QFETCH(QString, song);
        QFETCH(QList<int>, keptRows);
        build();
        auto* root = qobject_cast<QQuickItem*>(view_.get());
        // The old song's own state: Bass muted and Soprano soloed from the view.
        QMetaObject::invokeMethod(FindItem(root, "muteButton", 1), "clicked");
        QMetaObject::invokeMethod(FindItem(root, "soloButton", 3), "clicked");
        // Guarded pointers, as the song change may delete some of these items. A deleted one turns
        // null and so cannot match a new item at the same address.
        QList<QPointer<QQuickItem>> before;
        for (int t = 0; QQuickItem* name = FindItem(root, "nameText", t); ++t)
            before << name;
        QCOMPARE(before.size(), 5);
        // The local name hides the method, which is why the method is called through this-> in
        // this test.
        QPointer<MixerModel> model = this->model();
        // Made before the song change, so it watches the rows being removed and added.
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);

        player_->LoadSong(song.toStdString());
        // Taken after the new song is loaded and before the mixer follows it. A box that sent its
        // old or reset choice while its list was exchanged would change one of these programs.
        std::map<std::uint16_t, int> programs;
        for (const auto& [id, name] : player_->GetTrackNamesByTrackId())
            programs[id] = player_->GetTrackProgramId(id);
        // The song changes inside the same model object. Replacing the model would make the view
        // build all its delegates again.
        QVERIFY(controller_->FollowSong(settings_));
        QCOMPARE(this->model(), model.data());

        QList<int> kept;
        // An item that was not there before gives -1. Comparing the whole list checks both which
        // delegates stayed and that they kept their order.
        for (int t = 0; QQuickItem* name = FindItem(root, "nameText", t); ++t)
            kept << int(before.indexOf(name));
        QCOMPARE(kept, keptRows);
        for (const auto& [id, program] : programs)
            QCOMPARE(int(player_->GetTrackProgramId(id)), program);

        // The same song in a mixer made anew.
        std::unique_ptr<QObject> freshView = makeView();
        QVERIFY(freshView);
        kivo::qt::PelloraPlayerFactory factory;
        auto fresh = factory.CreateMixerController(freshView.get(), engine_.get(), player_, settings_);
        // Compares everything the two views show, line by line, so Bass's mute or Soprano's solo
        // left over from the old song would stand out.
        QCOMPARE(Shown(root), Shown(qobject_cast<QQuickItem*>(freshView.get())));
        QStringList names;
        for (int t = 0; QQuickItem* name = FindItem(root, "nameText", t); ++t)
            names << name->property("text").toString();
        // The view lists the instruments before the vocal parts, so the expected names are
        // gathered in two passes over the player's tracks.
        QStringList expected;
        for (const auto& [id, name] : player_->GetTrackNamesByTrackId())
            if (!player_->GetTrackIsVocalTrack(id))
                expected << QString::fromStdString(name);
        for (const auto& [id, name] : player_->GetTrackNamesByTrackId())
            if (player_->GetTrackIsVocalTrack(id))
                expected << QString::fromStdString(name);
        QCOMPARE(names, expected);
        // Drops the second controller while the view it was given still exists.
        fresh.reset();
    }

    void the_view_keeps_the_newest_controller()
    {
        build();
        // Moved out so that the next build() does not destroy it: two controllers now share one
        // view.
        auto previous = std::move(controller_);
        QPointer<MixerModel> previousModel = model();
        build();
        QVERIFY(model() && model() != previousModel);
        MixerModel* current = model();
        // The older controller goes last, and on its way out it must not clear a model property
        // that already belongs to the newer one.
        previous.reset();
        QVERIFY(previousModel.isNull());
        QCOMPARE(model(), current);
        // the view lets go of the model before it goes
        controller_.reset();
        QVERIFY(!model());
    }
};

QTEST_MAIN(TestMixerControllerPL)
#include "tst_mixer_controller_pl.moc"
