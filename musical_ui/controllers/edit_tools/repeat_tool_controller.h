/*
 * Declares the slots through which the repeat window opens and sends its requests, on top of the
 * shared range controller.
 */
#pragma once

#include "range_tool_controller.h"

#include <QString>

namespace kivo::qt {

// Creates and changes repeats: a range played a given number of times.
class RepeatToolController : public RangeToolController
{
    Q_OBJECT

public:
    RepeatToolController(QQmlEngine* engine, std::shared_ptr<Interface> player, EditController* editController,
                         QQuickItem* parent);

signals:
    void repeatToolClosing();

public slots:
    // With the default arguments, Qt's meta-object system also offers this slot with one or no
    // argument, so a caller without a selection can still open the window.
    void onRepeatButtonClicked(TL::BarsBeats startBarsBeats = TL::BarsBeats(),
                               TL::BarsBeats endBarsBeats = TL::BarsBeats());
    void onRepeatEdit(cmn::KivoEvent* kivoEvent);
    void onRepeatCreationRequest(QString startBar, int startBeat, QString endBar, int endBeat, int count);
    void onRepeatChangeRequest(QString startBar, int startBeat, QString endBar, int endBeat, int count);
};

} // namespace kivo::qt
