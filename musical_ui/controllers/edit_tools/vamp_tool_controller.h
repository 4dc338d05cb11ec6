#pragma once

#include "range_tool_controller.h"

#include <QString>

namespace kivo::qt {

// Creates and changes vamps: a range that plays over and over, a given number
// of times or, with a count of 0, until the user moves on.
class VampToolController : public RangeToolController
{
    Q_OBJECT

public:
    VampToolController(QQmlEngine* engine, std::shared_ptr<Interface> player, EditController* editController,
                       QQuickItem* parent);

signals:
    void vampToolClosing();

public slots:
    void onVampButtonClicked(TL::BarsBeats startBarsBeats = TL::BarsBeats(),
                             TL::BarsBeats endBarsBeats = TL::BarsBeats());
    void onVampEdit(cmn::KivoEvent* kivoEvent);
    void onVampCreationRequest(QString startBar, int startBeat, QString endBar, int endBeat, int count);
    void onVampChangeRequest(QString startBar, int startBeat, QString endBar, int endBeat, int count);

protected:
    // A count of 0 shows as infinite.
    void ShowValue(const cmn::KivoEvent& event) override;
};

} // namespace kivo::qt
