/*
 * Checks two list models against small hand-built trees: one holds the tracks of a section, the
 * other holds the sections. The tests read and write rows by role through data() and setData() and
 * watch which signals follow. A mute, solo, pan, volume or instrument edit of a track sends a
 * request with the track's id before dataChanged; a section's mute or solo edit does the same with
 * the section's row. Each test builds its own models, so no state passes from one to the next.
 */
#include "mixer_model.h"
#include "mixer_section_item.h"
#include "mixer_track_item.h"
#include "mixer_tracks_model.h"
#include "string_value_list_model.h"

#include <QAbstractItemModelTester>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace kivo::qt;

namespace {

// The item comes back without a model, and appendTrack() takes over the unique_ptr. Id 7 gives the
// name "Track 7"; fields not set here keep the item's defaults.
std::unique_ptr<MixerTrackItem> Track(int id, bool muted = false, bool solo = false)
{
    auto track = std::make_unique<MixerTrackItem>();
    track->trackId = id;
    track->name = QStringLiteral("Track %1").arg(id);
    track->muted = muted;
    track->solo = solo;
    return track;
}

// A section with the given track ids, parented to the model and appended.
MixerSectionItem* AddSection(MixerModel& model, const QString& name, std::initializer_list<int> ids)
{
    // The section gets its tracks before the model knows it, so the model receives one filled
    // section instead of later row changes. The tooltip is derived from the name: "Vocal Parts"
    // gives "Vocal Parts tip".
    auto* section = new MixerSectionItem(nullptr, name, name + QStringLiteral(" tip"));
    for (int id : ids)
        section->tracksModel()->appendTrack(Track(id));
    // Parenting hands the section to the model, since a QObject deletes its children. Callers must
    // not delete the returned pointer or use it after the model is gone.
    section->setParent(&model);
    model.appendSection(section);
    return section;
}

// Names of the signals a model emitted, in order.
class SignalOrder : public QObject
{
public:
    // Only dataChanged is hooked up here. Tests append the names of request signals to the same
    // list from their own lambdas, which run during the emit, so the list shows how the signals
    // interleave.
    explicit SignalOrder(QAbstractItemModel* model)
    {
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                    order << QStringLiteral("dataChanged");
                    changedRoles = roles;
                });
    }
    QStringList order;
    // Holds the roles of the latest dataChanged only, because each emission overwrites the one
    // before.
    QList<int> changedRoles;
};

// Gives the tests indexes past the last row.
class OpenTracksModel : public MixerTracksModel
{
public:
    using MixerTracksModel::createIndex;
};

// createIndex() is protected in QAbstractItemModel and does not check the row, so an index made
// with it gets as far as the model's own range check.
class OpenMixerModel : public MixerModel
{
public:
    using MixerModel::createIndex;
};

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the table for
// the slot of the same name without the suffix, which then runs once per row.
class TestMixerModels : public QObject
{
    Q_OBJECT

private slots:
    void new_track_shows_defaults()
    {
        MixerTracksModel model;
        // The tester follows the model's signals and reports broken model rules as test failures.
        // It has to exist before the append to see the row insertion.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.appendTrack(std::make_unique<MixerTrackItem>());
        const QModelIndex row = model.index(0);
        QCOMPARE(model.data(row, MixerTracksModel::IsMutedRole), QVariant(false));
        QCOMPARE(model.data(row, MixerTracksModel::IsSoloRole), QVariant(false));
        QCOMPARE(model.data(row, MixerTracksModel::VolumeScaledDbRole).toFloat(), 1.0f);
        QCOMPARE(model.data(row, MixerTracksModel::PanRole).toFloat(), 0.0f);
        QCOMPARE(model.data(row, MixerTracksModel::EnableMuteRole), QVariant(true));
        QCOMPARE(model.data(row, MixerTracksModel::EnableSoloRole), QVariant(true));
        QCOMPARE(model.data(row, MixerTracksModel::InstrumentRole), QVariant(0));
        QCOMPARE(model.data(row, MixerTracksModel::NameRole).toString(), QString());
        // A track that was never given an id carries -1, which sets it apart from the ids used in
        // these tests.
        QCOMPARE(model.trackAt(0)->trackId, -1);
        QVERIFY(!model.data(row, MixerTracksModel::InstrumentModelRole).value<StringValueListModel*>());
        // 266 is one above the instrumentModel role, and index(1) lies past the single row. Both
        // reads must give an invalid QVariant, not a default value.
        QVERIFY(!model.data(row, 266).isValid());
        QVERIFY(!model.data(model.index(1), MixerTracksModel::NameRole).isValid());
    }

    void role_names()
    {
        MixerTracksModel tracks;
        // The role numbers are written out instead of taken from the enum, so that reordering the
        // roles fails here. Qt::UserRole is 256, which makes 257 the first role after it.
        QCOMPARE(tracks.roleNames().value(257), QByteArray("isMuted"));
        QCOMPARE(tracks.roleNames().value(259), QByteArray("volumeScaledDb"));
        QCOMPARE(tracks.roleNames().value(265), QByteArray("instrumentModel"));
        QCOMPARE(tracks.roleNames().size(), 9);
        MixerModel sections;
        // Comparing the whole hash also catches a role that was added or dropped.
        QCOMPARE(sections.roleNames(),
                 (QHash<int, QByteArray>{{257, "name"}, {258, "isMuted"}, {259, "isSolo"},
                                         {260, "tracksModel"}, {261, "tooltip"}}));
    }

    // An empty request name marks an edit that is stored and announced by dataChanged but sends no
    // request, as for the name and the enable flag.
    void track_edit_requests_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QVariant>("requestValue");
        // The cast to int is needed because Qt Test checks that a streamed value has exactly the
        // column's type.
        QTest::newRow("mute") << int(MixerTracksModel::IsMutedRole) << QVariant(true)
                              << QByteArray("muteTrackRequested") << QVariant(true);
        QTest::newRow("solo") << int(MixerTracksModel::IsSoloRole) << QVariant(true)
                              << QByteArray("soloTrackRequested") << QVariant(true);
        QTest::newRow("pan") << int(MixerTracksModel::PanRole) << QVariant(-0.5)
                             << QByteArray("panTrackRequested") << QVariant(-0.5);
        QTest::newRow("instrument") << int(MixerTracksModel::InstrumentRole) << QVariant(40)
                                    << QByteArray("instrumentTrackRequested") << QVariant(40);
        // The edit carries a slider position while the request carries linear gain: this position
        // stands for -6 dB, and 10^(-6/20) is 0.501187.
        QTest::newRow("volume -6 dB") << int(MixerTracksModel::VolumeScaledDbRole) << QVariant(0.7866278611)
                                      << QByteArray("volumeTrackRequested") << QVariant(0.501187);
        QTest::newRow("volume zero") << int(MixerTracksModel::VolumeScaledDbRole) << QVariant(0.0)
                                     << QByteArray("volumeTrackRequested") << QVariant(0.0);
        QTest::newRow("name") << int(MixerTracksModel::NameRole) << QVariant(QStringLiteral("Oboe"))
                              << QByteArray() << QVariant();
        QTest::newRow("enable mute") << int(MixerTracksModel::EnableMuteRole) << QVariant(false)
                                     << QByteArray() << QVariant();
    }
    void track_edit_requests()
    {
        QFETCH(int, role);
        QFETCH(QVariant, value);
        QFETCH(QByteArray, request);
        QFETCH(QVariant, requestValue);

        MixerTracksModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.appendTrack(Track(3));
        // The edit goes to row 1, whose id is 7, so a request that passed the row instead of the
        // id would be noticed.
        model.appendTrack(Track(7));
        SignalOrder order(&model);
        QList<QVariantList> requests;
        // Builds the receiver for one request signal. The name is captured by value because it is
        // a parameter that is gone by the time the signal fires; auto lets the same lambda take
        // bool, integer and floating-point arguments.
        const auto record = [&](const char* name) {
            return [&, name](int id, auto v) {
                order.order << QString::fromLatin1(name);
                requests << QVariantList{id, QVariant::fromValue(v)};
            };
        };
        // The test object outlives this call, but the connections end with the local model, so
        // they do not pile up over the data rows.
        connect(&model, &MixerTracksModel::muteTrackRequested, this, record("muteTrackRequested"));
        connect(&model, &MixerTracksModel::soloTrackRequested, this, record("soloTrackRequested"));
        connect(&model, &MixerTracksModel::panTrackRequested, this, record("panTrackRequested"));
        connect(&model, &MixerTracksModel::volumeTrackRequested, this, record("volumeTrackRequested"));
        connect(&model, &MixerTracksModel::instrumentTrackRequested, this, record("instrumentTrackRequested"));

        QVERIFY(model.setData(model.index(1), value, role));

        QCOMPARE(order.changedRoles, QList<int>{role});
        if (request.isEmpty()) {
            QCOMPARE(order.order, QStringList{"dataChanged"});
        } else {
            // The request must come first: whoever handles it has run before views are told to
            // read the row again.
            QCOMPARE(order.order, (QStringList{QString::fromLatin1(request), "dataChanged"}));
            QCOMPARE(requests.size(), 1);
            QCOMPARE(requests[0][0].toInt(), 7);
            // The expected gain is rounded to six decimals and needs a tolerance. The other values
            // are compared as text, so true matches "true" and 40 matches "40".
            if (requestValue.typeId() == QMetaType::Double)
                QVERIFY(std::abs(requests[0][1].toDouble() - requestValue.toDouble()) < 1e-5);
            else
                QCOMPARE(requests[0][1].toString(), requestValue.toString());
        }
        // Volume and pan are narrowed to float on both sides. 0.7866278611 has no exact float
        // form, so a comparison with the double could fail although the value was kept.
        if (role != MixerTracksModel::VolumeScaledDbRole && role != MixerTracksModel::PanRole)
            QCOMPARE(model.data(model.index(1), role), value);
        else
            QCOMPARE(model.data(model.index(1), role).toFloat(), value.toFloat());
        // the other row is untouched
        QCOMPARE(model.data(model.index(0), MixerTracksModel::NameRole).toString(), QString("Track 3"));
    }

    void track_writes_refused()
    {
        // Declared before the model and so destroyed after it, which keeps the pointer stored in
        // the track valid for the model's whole life.
        StringValueListModel list;
        OpenTracksModel model;
        model.appendTrack(Track(1));
        model.trackAt(0)->instrumentList = &list;
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy mute(&model, &MixerTracksModel::muteTrackRequested);

        QVERIFY(!model.setData(model.index(0), QVariant::fromValue<QObject*>(nullptr),
                               MixerTracksModel::InstrumentModelRole));
        QVERIFY(!model.setData(model.index(0), true, 266));
        // Row 1 of a one-row model is a valid index object with a row out of range, while the next
        // line passes an index that is invalid altogether. The two reach different checks.
        QVERIFY(!model.setData(model.createIndex(1, 0), true, MixerTracksModel::IsMutedRole));
        QVERIFY(!model.setData(QModelIndex(), true, MixerTracksModel::IsMutedRole));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(mute.count(), 0);
        // The refused null write must also have left the old list pointer in place.
        QCOMPARE(model.data(model.index(0), MixerTracksModel::InstrumentModelRole).value<StringValueListModel*>(),
                 &list);
    }

    void same_flag_twice_requests_twice()
    {
        MixerTracksModel model;
        // The track starts out muted, so both writes repeat the value it already has. Each must
        // still send a request; a shortcut for unchanged values in setData() would break this.
        model.appendTrack(Track(4, true));
        QSignalSpy mute(&model, &MixerTracksModel::muteTrackRequested);
        QVERIFY(model.setData(model.index(0), true, MixerTracksModel::IsMutedRole));
        QVERIFY(model.setData(model.index(0), true, MixerTracksModel::IsMutedRole));
        QCOMPARE(mute.count(), 2);
    }

    void section_flags_from_tracks()
    {
        // With no tracks there is none that is unmuted or not soloed, so both questions are
        // answered with true.
        MixerSectionItem empty(nullptr, "Empty", "");
        QVERIFY(empty.allTracksMuted());
        QVERIFY(empty.allTracksSoloed());

        MixerSectionItem section(nullptr, "Instruments", "");
        section.tracksModel()->appendTrack(Track(1, true, true));
        // Both tracks are muted but only the first is soloed, so the muted answer is true and the
        // soloed one false.
        section.tracksModel()->appendTrack(Track(2, true, false));
        QCOMPARE(section.tracksModel()->parent(), &section);
        QVERIFY(section.allTracksMuted());
        QVERIFY(!section.allTracksSoloed());
        // Unmuting one track through its model must change the section's answer at once, without a
        // call on the section itself.
        section.tracksModel()->setData(section.tracksModel()->index(0), false, MixerTracksModel::IsMutedRole);
        QVERIFY(!section.allTracksMuted());
        QVERIFY(section.hasTrack(2));
        QVERIFY(!section.hasTrack(3));
    }

    void sections_and_their_requests()
    {
        OpenMixerModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        MixerSectionItem* instruments = AddSection(model, "Instruments", {1, 2});
        AddSection(model, "Vocal Parts", {5, 2});

        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.data(model.index(1), MixerModel::NameRole).toString(), QString("Vocal Parts"));
        QCOMPARE(model.data(model.index(1), MixerModel::TooltipRole).toString(), QString("Vocal Parts tip"));
        QCOMPARE(model.data(model.index(0), MixerModel::TracksModelRole).value<MixerTracksModel*>(),
                 instruments->tracksModel());
        // Track 2 is in both sections, and the lower row wins. An unknown id gives -1.
        QCOMPARE(model.sectionIndexOfTrack(2), 0);
        QCOMPARE(model.sectionIndexOfTrack(5), 1);
        QCOMPARE(model.sectionIndexOfTrack(9), -1);

        SignalOrder order(&model);
        connect(&model, &MixerModel::muteSectionRequested, this, [&](int row, bool value) {
            // arg() prints a bool as a number, so muting row 1 is noted as "mute 1 1".
            order.order << QStringLiteral("mute %1 %2").arg(row).arg(value);
            // the section stored its flag before asking
            QCOMPARE(model.sectionAt(row)->isMuted(), value);
        });
        connect(&model, &MixerModel::soloSectionRequested, this, [&](int row, bool value) {
            order.order << QStringLiteral("solo %1 %2").arg(row).arg(value);
        });
        QVERIFY(model.setData(model.index(1), true, MixerModel::IsMutedRole));
        QVERIFY(model.setData(model.index(0), true, MixerModel::IsSoloRole));
        QCOMPARE(order.order, (QStringList{"mute 1 1", "dataChanged", "solo 0 1", "dataChanged"}));
        QCOMPARE(model.data(model.index(0), MixerModel::IsSoloRole), QVariant(true));

        // Created after the accepted edits, so its count covers only the refused writes below.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QVERIFY(!model.setData(model.index(0), QVariant(), MixerModel::TracksModelRole));
        QVERIFY(!model.setData(model.index(0), "tip", MixerModel::TooltipRole));
        QVERIFY(!model.setData(model.createIndex(2, 0), true, MixerModel::IsMutedRole));
        QVERIFY(!model.data(model.createIndex(2, 0), MixerModel::NameRole).isValid());
        QCOMPARE(changed.count(), 0);
    }

    void tree_goes_with_the_model()
    {
        // Held on the heap so that the test can destroy the model midway and look at what is left.
        auto model = std::make_unique<MixerModel>();
        MixerSectionItem* section = AddSection(*model, "Instruments", {1});
        // A QPointer turns null when its object is deleted, so the guards can be asked after the
        // whole tree is gone, where raw pointers would dangle.
        QPointer<MixerSectionItem> sectionGuard(section);
        QPointer<MixerTracksModel> tracksGuard(section->tracksModel());
        QPointer<MixerTrackItem> trackGuard(section->tracksModel()->trackAt(0));
        model.reset();
        QVERIFY(sectionGuard.isNull());
        QVERIFY(tracksGuard.isNull());
        QVERIFY(trackGuard.isNull());
    }
};

// Creates an application object before running the slots. The moc output is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMixerModels)
#include "tst_mixer_models.moc"
