#pragma once

#include "edit_tool_controller.h"

namespace kivo::qt {

// Creates and changes markers: a text at a bar and beat.
class MarkerToolController : public EditToolController
{
    Q_OBJECT

public:
    MarkerToolController(QQmlEngine* engine, std::shared_ptr<Interface> player, EditController* editController,
                         QQuickItem* parent);

signals:
    void markerToolClosing();

public slots:
    void onMarkerButtonClicked(TL::BarsBeats position = TL::BarsBeats());
    void onMarkerEdit(cmn::KivoEvent* kivoEvent);
    void onMarkerCreationRequest(QString bar, int beat, QString value);
    void onMarkerChangeRequest(QString bar, int beat, QString value);
};

} // namespace kivo::qt
