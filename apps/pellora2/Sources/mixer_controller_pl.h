#pragma once

#include "mixer_controller.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Interface;
class PelloraInterface;
class StringValueListModel;

namespace kivo {
class AppSettings;
} // namespace kivo

namespace kivo::qt {

class MixerModel;
class MixerSectionItem;
class MixerTrackItem;

// The product's mixer: builds the mixer model from the player's tracks for
// the current song and turns the view's edits into player calls.
class MixerControllerPL : public MixerController
{
    Q_OBJECT

public:
    MixerControllerPL(QObject* mixerView, QQmlEngine* engine, std::shared_ptr<Interface> player,
                      std::shared_ptr<kivo::AppSettings> settings);
    ~MixerControllerPL() override;

    bool FollowSong(std::shared_ptr<kivo::AppSettings> settings) override;

private slots:
    void instrumentTrackRequested(int trackId, int value);
    void muteTrackRequested(int trackId, bool value);
    void soloTrackRequested(int trackId, bool value);
    void panTrackRequested(int trackId, double value);
    void volumeTrackRequested(int trackId, double linearVolume);
    void muteSectionRequested_(int index, bool value);
    void soloSectionRequested_(int index, bool value);
    void onClickVolumeSet_(double valueDB);
    void onTempoScaleSet_(double value);
    void onTransposeSet_(double value);
    void onResetClicked_();

private:
    void setUpControls(std::shared_ptr<kivo::AppSettings> settings);
    void refresh();
    void loadInstrumentLists();
    void buildMixerModel();
    // The player's tracks of the current song, by section; sections without
    // tracks left out.
    std::vector<std::unique_ptr<MixerSectionItem>> makeSections();
    void connectSections();
    std::unique_ptr<MixerTrackItem> makeTrackItem(std::uint16_t trackId, const QString& name);
    void connectSection(MixerSectionItem* section);
    void setTrackMuted(int trackId, bool value, bool refreshSection);
    void setTrackSoloed(int trackId, bool value, bool refreshSection);

    // Runs a slot's work; a failure becomes the error signal.
    void guarded(const char* title, const std::function<void()>& work);

    std::shared_ptr<PelloraInterface> player_;
    std::unique_ptr<MixerModel> mixerModel_;
    std::shared_ptr<StringValueListModel> instrumentList_;
    std::shared_ptr<StringValueListModel> drumKitList_;
    std::shared_ptr<kivo::AppSettings> settings_;
};

} // namespace kivo::qt
