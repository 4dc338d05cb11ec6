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

private:
    // A name of blanks only shows as nothing on the timeline and in the
    // marker list: refused in the window, which stays open.
    bool RefusedAsNameless(const QString& value) const;
};

} // namespace kivo::qt
