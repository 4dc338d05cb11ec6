#pragma once

#include <QObject>
#include <QString>

class StringValueListModel;

namespace kivo::qt {

// What the mixer shows of one player track. Owned by its tracks model.
class MixerTrackItem : public QObject
{
    Q_OBJECT

public:
    MixerTrackItem();
    ~MixerTrackItem() override;

    QString name;
    // The player's unsigned 16-bit track id; -1 until set.
    qint32 trackId = -1;
    bool muted = false;
    bool solo = false;
    // Slider position: s stands for 25·ln(s) dB, 1.0 is 0 dB.
    float volumePosition = 1.0f;
    // -1 left, 0 centre, +1 right.
    float pan = 0.0f;
    bool enableMute = true;
    bool enableSolo = true;
    // Program number.
    qint32 instrument = 0;
    // The list the instrument box offers; owned by the mixer controller.
    StringValueListModel* instrumentList = nullptr;
};

} // namespace kivo::qt
