#pragma once

#include "range_tool_controller.h"

#include <QString>

namespace kivo::qt {

// Creates and changes tempo scales: a range played at a percentage of its
// tempo. The window works in whole percent, the change log in factors.
class TempoToolController : public RangeToolController
{
    Q_OBJECT

public:
    TempoToolController(QQmlEngine* engine, std::shared_ptr<Interface> player, EditController* editController,
                        QQuickItem* parent);

signals:
    void tempoToolClosing();

public slots:
    void onTempoButtonClicked(TL::BarsBeats startBarsBeats = TL::BarsBeats(),
                              TL::BarsBeats endBarsBeats = TL::BarsBeats());
    void onTempoEdit(cmn::KivoEvent* kivoEvent);
    void onTempoCreationRequest(QString startBar, int startBeat, QString endBar, int endBeat, int percent);
    void onTempoChangeRequest(QString startBar, int startBeat, QString endBar, int endBeat, int percent);

protected:
    // The player applies overlapping scales both and warns of them at every
    // load, so a range that meets another scale is not sent.
    QString Conflict(std::uint32_t start, std::uint32_t end) const override;

private:
    // A typed percent beyond what the player scales by is refused in the
    // window, which keeps it to be put right, rather than quietly changed.
    bool RefusedOutOfRange(int percent) const;
};

} // namespace kivo::qt
