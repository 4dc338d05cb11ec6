#pragma once

#include "qml_controller.h"

// Complete, so that the signals' event pointer is a known meta-type.
#include "kivo_core/kivo_event.h"

namespace kivo::qt {

// Base of the timeline's item controllers: the change-log event an item
// shows (none for key, tempo and meter labels), whether the user may edit it
// and whether it is selected. Turns the view's click, double click and drag
// into signals that carry the event.
//
// A drag can make the receiver rebuild the timeline, which deletes this
// controller: whoever does so must use deleteLater, and the slots touch
// nothing of this object after they emit.
class KivoEventController : public QmlController
{
    Q_OBJECT

public:
    // Creates the view from the QML file under the row item, owns it and
    // connects its clicked() to Clicked_().
    KivoEventController(const cmn::KivoEvent* event, bool editable, QQmlEngine* engine,
                        const QUrl& qmlFile, QQuickItem* parentRow);
    ~KivoEventController() override;

    void SetEditable(bool editable);
    void SetSelected(bool selected);
    void SetEvent(const cmn::KivoEvent* event) { event_ = event; }

    const cmn::KivoEvent* GetEvent() const { return event_; }
    bool IsEditable() const { return editable_; }
    bool IsSelected() const { return selected_; }

public slots:
    virtual void Clicked_();
    virtual void DoubleClicked_();
    // Also connectable with two or three arguments: the missing flags are false.
    virtual void Dragged_(int start, int end, bool adjustLeft = false, bool adjustRight = false);

signals:
    void SelectedSignal(const cmn::KivoEvent* event);
    void DoubleClickedSignal();
    // start and end in base pixels, as the view reports them.
    void DraggedSignal(const cmn::KivoEvent* event, int start, int end, bool adjustLeft, bool adjustRight);

protected:
    // Connects the view's doubleClicked() and dragged(int, int) as every
    // point item does.
    void ConnectPointItemSignals();
    void WriteViewProperty(const char* name, const QVariant& value);

private:
    const cmn::KivoEvent* event_ = nullptr;
    bool editable_ = false;
    bool selected_ = false;
};

} // namespace kivo::qt
