#pragma once

#include <QObject>
#include <QString>

namespace kivo::qt {

class MixerTracksModel;

// One section of the mixer: its title, group flags and its own tracks.
class MixerSectionItem : public QObject
{
    Q_OBJECT

public:
    MixerSectionItem(QObject* parent, const QString& name, const QString& tooltip);
    ~MixerSectionItem() override;

    const QString& name() const { return name_; }
    const QString& tooltip() const { return tooltip_; }
    bool isMuted() const { return muted_; }
    bool isSolo() const { return solo_; }
    MixerTracksModel* tracksModel() const { return tracksModel_; }

    void setName(const QString& name) { name_ = name; }
    void setTooltip(const QString& tooltip) { tooltip_ = tooltip; }
    void setMuted(bool muted) { muted_ = muted; }
    void setSolo(bool solo) { solo_ = solo; }

    // From the track items' own flags; true for a section without tracks.
    bool allTracksMuted() const;
    bool allTracksSoloed() const;
    bool hasTrack(int trackId) const;

private:
    QString name_;
    QString tooltip_;
    bool muted_ = false;
    bool solo_ = false;
    // A Qt child of the section.
    MixerTracksModel* tracksModel_ = nullptr;
};

} // namespace kivo::qt
