/*
 * Gives the shared range tool the signal and slots of a cut, which add only their names to what
 * RangeToolController does.
 */
#pragma once

#include "range_tool_controller.h"

#include <QVariant>

namespace kivo::qt {

// Creates and changes cuts: a range of the song that is left out.
class CutToolController : public RangeToolController
{
    Q_OBJECT

public:
    CutToolController(QQmlEngine* engine, std::shared_ptr<Interface> player, EditController* editController,
                      QQuickItem* parent);

signals:
    void cutToolClosing();

public slots:
    void onCutButtonClicked(TL::BarsBeats startBarsBeats = TL::BarsBeats(),
                            TL::BarsBeats endBarsBeats = TL::BarsBeats());
    void onCutEdit(cmn::KivoEvent* kivoEvent);
    // Connected by name through the tool table, so a new name or parameter list here needs the
    // same change in the table's row.
    void onCutCreationRequest(QVariant startBar, QVariant startBeat, QVariant endBar, QVariant endBeat);
    void onCutChangeRequest(QVariant startBar, QVariant startBeat, QVariant endBar, QVariant endBeat);
};

} // namespace kivo::qt
