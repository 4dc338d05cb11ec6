/*
 * Links one timeline item's view to the rest of the timeline. The view's clicks and drags arrive
 * at the slots, which pass them on as signals with the event pointer held here; state goes the
 * other way, written to view properties by WriteViewProperty.
 */
#include "kivo_event_controller.h"

#include "checked_connect.h"

#include <QVariant>

namespace kivo::qt {

KivoEventController::KivoEventController(const cmn::KivoEvent* event, bool editable, QQmlEngine* engine,
                                         const QUrl& qmlFile, QQuickItem* parentRow)
    : QmlController(engine, qmlFile, parentRow, true)
    , event_(event)
{
    // editable_ starts as false, so here only true is written to the view.
    SetEditable(editable);
    if (QObject* view = GetQmlObject())
        CheckedConnect(view, SIGNAL(clicked()), this, SLOT(Clicked_()));
}

KivoEventController::~KivoEventController() = default;

void KivoEventController::SetEditable(bool editable)
{
    if (editable == editable_)
        return;
    editable_ = editable;
    WriteViewProperty("editable", editable);
}

void KivoEventController::SetSelected(bool selected)
{
    selected_ = selected;
    WriteViewProperty("selected", selected);
}

void KivoEventController::Clicked_()
{
    // The selection is turned over before the signal goes out, so a receiver already sees the new
    // state.
    SetSelected(!selected_);
    emit SelectedSignal(event_);
}

void KivoEventController::DoubleClicked_()
{
    emit DoubleClickedSignal();
}

void KivoEventController::Dragged_(int start, int end, bool adjustLeft, bool adjustRight)
{
    emit DraggedSignal(event_, start, end, adjustLeft, adjustRight);
}

void KivoEventController::ConnectPointItemSignals()
{
    if (QObject* view = GetQmlObject()) {
        CheckedConnect(view, SIGNAL(doubleClicked()), this, SLOT(DoubleClicked_()));
        // The two-argument form leaves both edge flags false, which means the item moved as a
        // whole. Views that report edges connect the four-argument form instead.
        CheckedConnect(view, SIGNAL(dragged(int,int)), this, SLOT(Dragged_(int,int)));
    }
}

void KivoEventController::WriteViewProperty(const char* name, const QVariant& value)
{
    if (QObject* view = GetQmlObject())
        CheckedSetProperty(view, name, value);
}

} // namespace kivo::qt
