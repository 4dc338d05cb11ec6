/*
 * Keeps a QML mixer view and the player in step in both directions. The constructor sends the
 * click volume to the player, connects the view's signals and builds a MixerModel from values read
 * out of the player. Edits come back as signals from the view or the models, and the slots turn
 * them into player calls inside guarded, which reports failures through the error signal.
 * FollowSong refills the existing model for another song, while a reset builds a new model and new
 * lists. Track items hold plain pointers into the two lists, so the lists are loaded before any
 * track is made.
 */
#include "mixer_controller_pl.h"

#include "app_settings.h"
#include "general_midi_tables.h"
#include "mixer_model.h"
#include "mixer_section_item.h"
#include "mixer_track_item.h"
#include "mixer_tracks_model.h"
#include "mixer_value_scales.h"
#include "string_value_list_model.h"

#include "kit/outside_text.h"
#include "kivo_player_core/pellora_interface.h"

#include <QDebug>
#include <QQmlEngine>

#include <exception>
#include <limits>
#include <stdexcept>
#include <string>

namespace kivo::qt {

namespace {

// makeTrackItem gives the track with this id the drum kit list; other tracks get the instrument
// list.
constexpr std::uint16_t kDrumTrackId = 9;

// Narrows the int ids used by the models to the player's 16-bit ids. Without the check the cast
// would wrap, so -1 would address track 65535; the exception instead reaches guarded, which
// reports it.
std::uint16_t PlayerTrackId(int trackId)
{
    if (trackId < 0 || trackId > int(std::numeric_limits<std::uint16_t>::max()))
        throw std::out_of_range("The mixer has no track " + std::to_string(trackId) + ".");
    return std::uint16_t(trackId);
}

// The view reads these through the model; the engine must never collect them.
void KeepFromQml(QObject* object)
{
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
}

// The map iterates in key order, so the entries are appended sorted by name and not by program
// number.
std::shared_ptr<StringValueListModel> MakeList(const std::map<QString, int>& table)
{
    auto list = std::make_shared<StringValueListModel>();
    KeepFromQml(list.get());
    for (const auto& [name, program] : table)
        list->append({name, program});
    return list;
}

} // namespace

MixerControllerPL::MixerControllerPL(QObject* mixerView, QQmlEngine* engine, std::shared_ptr<Interface> player,
                                     std::shared_ptr<kivo::AppSettings> settings)
    : MixerController(mixerView, engine)
    , player_(std::dynamic_pointer_cast<PelloraInterface>(player))
{
    // With a player of another kind the cast gives null and the controller stays idle: no signal
    // is connected and no model is built. That is why the slots can use player_ without checking
    // it, and FollowSong returns false.
    if (!player_)
        return;
    // Built while a player notification is being handled: nothing may escape.
    try {
        setUpControls(std::move(settings));
        refresh();
    } catch (const std::exception& e) {
        qWarning() << "The mixer could not be set up:" << e.what();
    }
}

MixerControllerPL::~MixerControllerPL()
{
    // A view still showing this controller's model lets go of it first.
    QObject* view = GetQmlObject();
    // The property is cleared only if it still holds this controller's model, so a model set by a
    // newer controller stays in place.
    if (view && mixerModel_ && view->property("mixerModel").value<QObject*>() == mixerModel_.get())
        view->setProperty("mixerModel", QVariant::fromValue<QObject*>(nullptr));
    // The tracks point into the lists, so the model goes first.
    mixerModel_.reset();
}

// Runs the work before returning, so the slots' lambdas can capture their arguments by reference.
// Only exceptions derived from std::exception become the error signal. Player calls made before
// the throw are not undone.
void MixerControllerPL::guarded(const char* title, const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::exception& e) {
        emit error(e.what(), title);
    }
}

// Runs at construction and again on each FollowSong. Unique connections keep the repeat from
// attaching a slot twice, which would handle one edit two times.
void MixerControllerPL::setUpControls(std::shared_ptr<kivo::AppSettings> settings)
{
    settings_ = std::move(settings);
    // Without settings the click plays at the settings' default, 0 dB.
    const double linear = settings_ ? settings_->GetClickVolumeLinear() : 1.0;
    const double decibels = DbFromLinear(linear);
    // Comes before the check for a view, so the player gets the stored click volume even when
    // there is no view.
    player_->SetClickVolume(RawClickVolumeFromDb(decibels));

    QObject* view = GetQmlObject();
    if (!view)
        return;
    // On the first setup the position is written before clickVolumeSet is connected, so this write
    // cannot come back through onClickVolumeSet_ and save the settings again.
    view->setProperty("clickVolumeControlValueScaledDb", VolumePositionFromDb(decibels));
    connect(view, SIGNAL(clickVolumeSet(double)), this, SLOT(onClickVolumeSet_(double)), Qt::UniqueConnection);
    connect(view, SIGNAL(tempoScaleSet(double)), this, SLOT(onTempoScaleSet_(double)), Qt::UniqueConnection);
    connect(view, SIGNAL(transposeSet(double)), this, SLOT(onTransposeSet_(double)), Qt::UniqueConnection);
    connect(view, SIGNAL(resetMixerClicked()), this, SLOT(onResetClicked_()), Qt::UniqueConnection);
}

// Builds new lists and a new model from the player's present state. The old ones are held in
// locals meanwhile, which leaves the members empty until the new objects are stored.
void MixerControllerPL::refresh()
{
    // The view may still show the previous model and lists; they go only
    // after it has been given the new ones.
    auto previousModel = std::move(mixerModel_);
    auto previousInstruments = std::move(instrumentList_);
    auto previousDrumKits = std::move(drumKitList_);
    try {
        loadInstrumentLists();
        buildMixerModel();
    } catch (...) {
        // The three go back together, because the old tracks point into the old lists and the view
        // may still show the old model.
        mixerModel_ = std::move(previousModel);
        instrumentList_ = std::move(previousInstruments);
        drumKitList_ = std::move(previousDrumKits);
        throw;
    }
}

void MixerControllerPL::loadInstrumentLists()
{
    instrumentList_ = MakeList(GeneralMidiInstruments());
    drumKitList_ = MakeList(GeneralMidiDrumKits());
}

// Reads the current song's tracks from the player into new sections, instruments before vocal
// parts. The lists must be loaded by now, since makeTrackItem stores pointers to them.
std::vector<std::unique_ptr<MixerSectionItem>> MixerControllerPL::makeSections()
{
    const std::map<std::uint16_t, std::string> names = player_->GetTrackNamesByTrackId();

    auto instruments = std::make_unique<MixerSectionItem>(nullptr, QStringLiteral("Instruments"), QString());
    auto vocals = std::make_unique<MixerSectionItem>(
        nullptr, QStringLiteral("Vocal Parts"), QStringLiteral("Virtual instrument representation of vocal parts"));

    for (const auto& [id, name] : names) {
        // Track names come from the show's files.
        auto track = makeTrackItem(id, QString::fromStdString(kit::outside_text::ForScreen(name)));
        MixerSectionItem* section = player_->GetTrackIsVocalTrack(id) ? vocals.get() : instruments.get();
        section->tracksModel()->appendTrack(std::move(track));
    }

    std::vector<std::unique_ptr<MixerSectionItem>> sections;
    // Goes through pointers to the owners so that a section with tracks can be moved into the
    // result, while an empty one stays behind and is freed on return.
    for (auto* owned : {&instruments, &vocals}) {
        MixerSectionItem* section = owned->get();
        if (section->tracksModel()->rowCount() == 0)
            continue; // destroyed with its owner
        // The section's own solo and mute flags summarise its tracks, so they are set only once
        // all tracks have been added.
        section->setSolo(section->allTracksSoloed());
        section->setMuted(section->allTracksMuted());
        KeepFromQml(section);
        KeepFromQml(section->tracksModel());
        sections.push_back(std::move(*owned));
    }
    return sections;
}

void MixerControllerPL::buildMixerModel()
{
    auto model = std::make_unique<MixerModel>();
    KeepFromQml(model.get());
    for (std::unique_ptr<MixerSectionItem>& section : makeSections()) {
        // The model becomes the parent before the unique_ptr lets go, so the section has an owner
        // at every moment.
        section->setParent(model.get());
        model->appendSection(section.release());
    }
    // Stored before connecting, because connectSections works on the member. The view gets the
    // model last, when its signals already have their receivers.
    mixerModel_ = std::move(model);
    connectSections();

    if (QObject* view = GetQmlObject())
        view->setProperty("mixerModel", QVariant::fromValue(mixerModel_.get()));
}

void MixerControllerPL::connectSections()
{
    for (int row = 0; row < mixerModel_->rowCount(); ++row)
        connectSection(mixerModel_->sectionAt(row));
}

// Moves the existing model to the player's current song, keeping the lists and the model object
// the view is bound to. Returns false if there is nothing to reuse, if the view shows a different
// model, or if an exception interrupts the update.
bool MixerControllerPL::FollowSong(std::shared_ptr<kivo::AppSettings> settings)
{
    QObject* view = GetQmlObject();
    if (!player_ || !mixerModel_ || !instrumentList_ || !view
        || view->property("mixerModel").value<QObject*>() != mixerModel_.get())
        return false;
    // Handled while a player notification is: nothing may escape.
    try {
        setUpControls(std::move(settings));
        mixerModel_->updateSections(makeSections());
        // The update can bring in sections whose track models have no receivers yet; the unique
        // connections leave those already connected as they are.
        connectSections();
    } catch (const std::exception& e) {
        qWarning() << "The mixer could not follow the song:" << e.what();
        return false;
    }
    return true;
}

// Takes a snapshot of the player's values for one track, converting pan and volume from the
// player's raw scale to the view's. The item does not own the list it points to.
std::unique_ptr<MixerTrackItem> MixerControllerPL::makeTrackItem(std::uint16_t trackId, const QString& name)
{
    auto track = std::make_unique<MixerTrackItem>();
    KeepFromQml(track.get());
    track->trackId = trackId;
    track->muted = player_->GetTrackIsMuted(trackId);
    track->solo = player_->GetTrackIsSoloed(trackId);
    track->pan = PanFromRaw(player_->GetTrackPan(trackId));
    track->volumePosition = VolumePositionFromRaw(player_->GetTrackVolume(trackId));
    track->instrument = player_->GetTrackProgramId(trackId);
    track->instrumentList = trackId == kDrumTrackId ? drumKitList_.get() : instrumentList_.get();
    track->name = name;
    return track;
}

void MixerControllerPL::connectSection(MixerSectionItem* section)
{
    const MixerTracksModel* tracks = section->tracksModel();
    connect(tracks, &MixerTracksModel::instrumentTrackRequested, this,
            &MixerControllerPL::instrumentTrackRequested, Qt::UniqueConnection);
    connect(tracks, &MixerTracksModel::muteTrackRequested, this, &MixerControllerPL::muteTrackRequested,
            Qt::UniqueConnection);
    connect(tracks, &MixerTracksModel::panTrackRequested, this, &MixerControllerPL::panTrackRequested,
            Qt::UniqueConnection);
    connect(tracks, &MixerTracksModel::soloTrackRequested, this, &MixerControllerPL::soloTrackRequested,
            Qt::UniqueConnection);
    connect(tracks, &MixerTracksModel::volumeTrackRequested, this, &MixerControllerPL::volumeTrackRequested,
            Qt::UniqueConnection);
    // These two signals belong to the whole model, yet this runs once per section. The unique
    // connection keeps two sections from causing two calls per request.
    connect(mixerModel_.get(), &MixerModel::muteSectionRequested, this, &MixerControllerPL::muteSectionRequested_,
            Qt::UniqueConnection);
    connect(mixerModel_.get(), &MixerModel::soloSectionRequested, this, &MixerControllerPL::soloSectionRequested_,
            Qt::UniqueConnection);
}

// Sets the mute in the player and, if asked, recomputes the flag of the track's section. A
// section-wide request passes false, as it changes the tracks one after another and the section
// would be recomputed for each.
void MixerControllerPL::setTrackMuted(int trackId, bool value, bool refreshSection)
{
    player_->SetTrackIsMuted(PlayerTrackId(trackId), value);
    if (!refreshSection)
        return;
    const int row = mixerModel_->sectionIndexOfTrack(trackId);
    if (MixerSectionItem* section = mixerModel_->sectionAt(row)) {
        section->setMuted(section->allTracksMuted());
        mixerModel_->announceRowChanged(row);
    }
}

// Soloing one track silences the others, so each change recomputes the muted-by-other-solo state
// of all tracks in the model. With tracks 0, 1 and 2, soloing 1 sets it on 0 and 2 and clears it
// on 1. Soloing 2 as well clears it on 2. Ending the solo of 1 then sets it on 1, and ending that
// of 2 clears it everywhere.
void MixerControllerPL::setTrackSoloed(int trackId, bool value, bool refreshSection)
{
    player_->SetTrackIsSoloed(PlayerTrackId(trackId), value);

    // Turning a solo on settles the question at once. Turning one off needs a search for another
    // soloed track, which relies on the player already having the new value from the call above.
    bool someSoloed = value;
    for (int s = 0; !someSoloed && s < mixerModel_->rowCount(); ++s) {
        const MixerTracksModel* tracks = mixerModel_->sectionAt(s)->tracksModel();
        for (int t = 0; !someSoloed && t < tracks->rowCount(); ++t)
            someSoloed = player_->GetTrackIsSoloed(PlayerTrackId(tracks->trackAt(t)->trackId));
    }
    for (int s = 0; s < mixerModel_->rowCount(); ++s) {
        const MixerTracksModel* tracks = mixerModel_->sectionAt(s)->tracksModel();
        for (int t = 0; t < tracks->rowCount(); ++t) {
            const std::uint16_t id = PlayerTrackId(tracks->trackAt(t)->trackId);
            // Goes through a separate player call and not SetTrackIsMuted, so the mute chosen by
            // the user is not written here.
            player_->SetTrackIsMutedByOtherSolo(id, someSoloed && !player_->GetTrackIsSoloed(id));
        }
    }

    if (!refreshSection)
        return;
    const int row = mixerModel_->sectionIndexOfTrack(trackId);
    if (MixerSectionItem* section = mixerModel_->sectionAt(row)) {
        section->setSolo(section->allTracksSoloed());
        mixerModel_->announceRowChanged(row);
    }
}

void MixerControllerPL::instrumentTrackRequested(int trackId, int value)
{
    guarded("Error Setting Instrument", [&] {
        // Program numbers are 0-127.
        const int program = value < 0 ? 0 : (value > 127 ? 127 : value);
        player_->SetTrackProgramId(PlayerTrackId(trackId), std::uint8_t(program));
    });
}

void MixerControllerPL::muteTrackRequested(int trackId, bool value)
{
    guarded("Error Muting Track", [&] { setTrackMuted(trackId, value, true); });
}

void MixerControllerPL::soloTrackRequested(int trackId, bool value)
{
    guarded("Error Soloing Track", [&] { setTrackSoloed(trackId, value, true); });
}

void MixerControllerPL::panTrackRequested(int trackId, double value)
{
    guarded("Error Setting Pan", [&] { player_->SetTrackPan(PlayerTrackId(trackId), RawFromPan(value)); });
}

void MixerControllerPL::volumeTrackRequested(int trackId, double linearVolume)
{
    guarded("Error Setting Volume",
            [&] { player_->SetTrackVolume(PlayerTrackId(trackId), RawFromLinearVolume(linearVolume)); });
}

void MixerControllerPL::muteSectionRequested_(int index, bool value)
{
    // Covers both a missing model and an index that yields no section; either is reported as an
    // error and changes nothing.
    MixerSectionItem* section = mixerModel_ ? mixerModel_->sectionAt(index) : nullptr;
    if (!section) {
        emit error("A section mute request was issued for a section that does not exist.", "Error Muting Section");
        return;
    }
    guarded("Error Muting Section", [&] {
        MixerTracksModel* tracks = section->tracksModel();
        for (int row = 0; row < tracks->rowCount(); ++row) {
            MixerTrackItem* track = tracks->trackAt(row);
            setTrackMuted(track->trackId, value, false);
            // The item follows only after the player has accepted the value. If a track fails, the
            // loop ends there, and the tracks before it keep their new state in both places.
            track->muted = value;
            tracks->announceRowChanged(row);
        }
    });
}

void MixerControllerPL::soloSectionRequested_(int index, bool value)
{
    MixerSectionItem* section = mixerModel_ ? mixerModel_->sectionAt(index) : nullptr;
    if (!section) {
        emit error("A section solo request was issued for a section that does not exist.", "Error Soloing Section");
        return;
    }
    guarded("Error Soloing Section", [&] {
        MixerTracksModel* tracks = section->tracksModel();
        for (int row = 0; row < tracks->rowCount(); ++row) {
            MixerTrackItem* track = tracks->trackAt(row);
            // Tracks already in the wanted state are skipped, which saves the pass over all tracks
            // that setTrackSoloed makes for each change.
            if (track->solo == value)
                continue;
            setTrackSoloed(track->trackId, value, false);
            track->solo = value;
            tracks->announceRowChanged(row);
        }
    });
}

void MixerControllerPL::onClickVolumeSet_(double valueDB)
{
    guarded("Error Setting Click Volume", [&] {
        // The player comes first, so a value it rejects with an exception is not saved. The
        // settings hold the linear factor, which setUpControls turns back into decibels.
        player_->SetClickVolume(RawClickVolumeFromDb(valueDB));
        if (settings_) {
            settings_->SetClickVolumeLinear(LinearFromDb(valueDB));
            settings_->Save();
        }
    });
}

void MixerControllerPL::onTempoScaleSet_(double value)
{
    guarded("Error Setting Tempo Scale", [&] {
        player_->SetTempoScale(TempoScaleFactor(value));
        player_->UpdateOnce();
    });
}

void MixerControllerPL::onTransposeSet_(double value)
{
    guarded("Error Setting Transposition", [&] {
        player_->SetTransposition(TranspositionSemitones(value));
        player_->UpdateOnce();
    });
}

void MixerControllerPL::onResetClicked_()
{
    guarded("Error Resetting Mixer", [&] {
        player_->ResetMixerToDefaultSettings();
        // The reset changes values only in the player, so the model is rebuilt to read them back;
        // the order matters, as an earlier refresh would show the old values.
        refresh();
    });
}

} // namespace kivo::qt
