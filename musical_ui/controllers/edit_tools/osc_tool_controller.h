#pragma once

#include "edit_tool_controller.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace kivo {
class NetworkListModel;
}

namespace kivo::qt {

// Creates and changes OSC cues: a command text sent to one of the show's
// network destinations when playback reaches a bar and beat plus an in
// shift.
class OscToolController : public EditToolController
{
    Q_OBJECT

public:
    OscToolController(QQmlEngine* engine, std::shared_ptr<Interface> player, EditController* editController,
                      QQuickItem* parent);
    ~OscToolController() override;

    void UpdateInShift() override;

    kivo::NetworkListModel* GetNetworkList() const { return networks_.get(); }
    // The row whose network id is that id, or -1.
    int NetworkRow(const std::string& networkId) const;

signals:
    void toolClosing();

public slots:
    void onToolButtonClicked(TL::BarsBeats position = TL::BarsBeats(), std::uint32_t minStartTick = 0);
    void onToolEdit(cmn::KivoEvent* kivoEvent, std::uint32_t minStartTick);
    void onToolCreationRequest(QString bar, int beat, QString value, QString networkId, double inShift);
    void onToolChangeRequest(QString bar, int beat, QString value, QString networkId, double inShift);

private:
    std::unique_ptr<kivo::NetworkListModel> networks_;
};

} // namespace kivo::qt
