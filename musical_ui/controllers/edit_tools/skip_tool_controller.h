#pragma once

#include "range_tool_controller.h"

#include <QVariant>

namespace kivo::qt {

// Creates and changes skips over a range of the song (the change log's
// fermata events).
class SkipToolController : public RangeToolController
{
    Q_OBJECT

public:
    SkipToolController(QQmlEngine* engine, std::shared_ptr<Interface> player, EditController* editController,
                       QQuickItem* parent);

signals:
    void skipToolClosing();

public slots:
    void onSkipButtonClicked(TL::BarsBeats startBarsBeats = TL::BarsBeats(),
                             TL::BarsBeats endBarsBeats = TL::BarsBeats());
    void onSkipEdit(cmn::KivoEvent* kivoEvent);
    void onSkipCreationRequest(QVariant startBar, QVariant startBeat, QVariant endBar, QVariant endBeat);
    void onSkipChangeRequest(QVariant startBar, QVariant startBeat, QVariant endBar, QVariant endBeat);
};

} // namespace kivo::qt
