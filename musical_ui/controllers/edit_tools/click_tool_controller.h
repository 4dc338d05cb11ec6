#pragma once

#include "edit_tool_controller.h"

#include <vector>

namespace kivo::qt {

// Creates and changes click resolutions over a range: how many clicks each
// bar gets, out of the values the player allows for the range.
class ClickToolController : public EditToolController
{
    Q_OBJECT

public:
    ClickToolController(QQmlEngine* engine, std::shared_ptr<Interface> player, EditController* editController,
                        QQuickItem* parent);

    // Also the window's call for the values its pickers now allow.
    void ConnectViewSignals() override;

signals:
    void clickToolClosing();

public slots:
    void onClickButtonClicked(TL::BarsBeats startBarsBeats = TL::BarsBeats(),
                              TL::BarsBeats endBarsBeats = TL::BarsBeats());
    void onClickEdit(cmn::KivoEvent* kivoEvent);
    void onClickCreationRequest(QString startBar, int startBeat, QString endBar, int endBeat, int count);
    void onClickChangeRequest(QString startBar, int startBeat, QString endBar, int endBeat, int count);
    void updateClicksModel();

private:
    // The values the player allows between the shown In and Out positions;
    // none while either cannot be resolved.
    std::vector<int> AllowedValues() const;
    std::optional<std::uint32_t> ShownTick(const BarListModel& list, const char* barInput,
                                           const char* beatInput) const;
};

} // namespace kivo::qt
