#pragma once

#include "edit_tool_controller.h"

namespace kivo::qt {

// Creates and changes caesuras: a bar and beat plus an in shift of ticks, so
// that a caesura can sit between beats.
class CaesuraToolController : public EditToolController
{
    Q_OBJECT

public:
    CaesuraToolController(QQmlEngine* engine, std::shared_ptr<Interface> player, EditController* editController,
                          QQuickItem* parent);

    void UpdateInShift() override;

    // The note the window shows for a caesura of that version target.
    static QString NoteForVersionTarget(std::uint8_t versionTarget);

signals:
    void caesuraToolClosing();

public slots:
    void onCaesuraButtonClicked(TL::BarsBeats position = TL::BarsBeats(), std::uint32_t minStartTick = 0);
    void onCaesuraEdit(cmn::KivoEvent* kivoEvent);
    void onCaesuraCreationRequest(QVariant bar, QVariant beat, double inShift);
    void onCaesuraChangeRequest(QVariant bar, QVariant beat, double inShift);

private:
    // A spot the change log already stops at is refused in the window, which
    // stays open; the change-log editor holds the rule.
    bool RefusedAsTaken(const cmn::KivoEvent& caesura);
};

} // namespace kivo::qt
