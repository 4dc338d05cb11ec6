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

    void ConnectViewSignals() override;

signals:
    void repeatToolClosing();

public slots:
    void onRepeatButtonClicked(TL::BarsBeats startBarsBeats = TL::BarsBeats(),
                               TL::BarsBeats endBarsBeats = TL::BarsBeats());
    void onRepeatEdit(cmn::KivoEvent* kivoEvent);
    void onRepeatCreationRequest(QString startBar, int startBeat, QString endBar, int endBeat, int count);
    void onRepeatChangeRequest(QString startBar, int startBeat, QString endBar, int endBeat, int count);
    void onRepeatToolClosing();

protected:
    cmn::KivoEvent MakeEvent(std::uint32_t start, std::uint32_t end, std::uint32_t eventId, int value) const override;
    void ShowValue(const cmn::KivoEvent& event) override;
    void ChangeValue(const cmn::KivoEvent& event, int value) override;
};

} // namespace kivo::qt
