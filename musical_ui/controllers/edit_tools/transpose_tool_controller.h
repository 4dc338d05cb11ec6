/*
 * Declares the slots through which the transpose window opens and sends its requests, on top of
 * the shared range controller.
 */
#pragma once

#include "range_tool_controller.h"

#include <QString>

namespace kivo::qt {

// Creates and changes transpositions: a range moved by a number of half steps.
class TransposeToolController : public RangeToolController
{
    Q_OBJECT

public:
    TransposeToolController(QQmlEngine* engine, std::shared_ptr<Interface> player, EditController* editController,
                            QQuickItem* parent);

signals:
    void transposeToolClosing();

public slots:
    // Both positions have defaults, so Qt's meta-object system also offers the slot with fewer
    // arguments, and the window can be opened without a selection.
    void onTransposeButtonClicked(TL::BarsBeats startBarsBeats = TL::BarsBeats(),
                                  TL::BarsBeats endBarsBeats = TL::BarsBeats());
    void onTransposeEdit(cmn::KivoEvent* kivoEvent);
    void onTransposeCreationRequest(QString startBar, int startBeat, QString endBar, int endBeat, int halfSteps);
    void onTransposeChangeRequest(QString startBar, int startBeat, QString endBar, int endBeat, int halfSteps);
};

} // namespace kivo::qt
