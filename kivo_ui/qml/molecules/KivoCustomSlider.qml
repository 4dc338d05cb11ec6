import QtQuick
import QtQuick.Controls

// Horizontal slider with a zero mark it snaps to, arrow-key steps of its own,
// a right-click popup for typing a value and an Alt+right-click reset.
Slider {
    id: control

    KivoTheme { id: theme }

    property real zeroMark: 0.5
    property int zeroMarkWidth: 2
    property bool showZeroMark: true
    property string barFillColor: "#26a5de"
    property real snapTolerance: 0.03
    property real step: 5.0
    property alias sliderStep: control.step
    readonly property alias isFocused: control.activeFocus
    property var customDisplayFunction: function (value) { return value.toFixed(3) }
    property var customInvertFunction: function (text) { return parseFloat(text) }

    from: 0
    to: 1
    value: 0.5
    focusPolicy: Qt.StrongFocus
    // The wheel over the slider moves it, also inside a scrolling list.
    wheelEnabled: true

    // Runs before the handlers of the slider's users, so they read the mark.
    onMoved: snapToZeroMark()

    function snapToZeroMark() {
        if (showZeroMark && Math.abs(value - zeroMark) / (to - from) < snapTolerance)
            value = zeroMark
    }

    function applyTypedValue() {
        const typed = customInvertFunction(valueContent.item.field.text)
        value = isNaN(typed) ? from : typed
        valuePopup.close()
        moved()
    }

    // With the keys, its arrows move it rather than run a shortcut of the
    // window.
    Keys.onShortcutOverride: (event) => {
        event.accepted = (event.key === Qt.Key_Left || event.key === Qt.Key_Right)
            && !(event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier))
    }
    Keys.onRightPressed: (event) => {
        value = Math.min(value + step, to)
        moved()
        event.accepted = true
    }
    Keys.onLeftPressed: (event) => {
        value = Math.max(value - step, from)
        moved()
        event.accepted = true
    }

    // Shift held, the handle goes a tenth of the pointer's way: a fine
    // setting on a short slider. Without Shift the press is the slider's.
    MouseArea {
        id: fineDrag
        objectName: "fineDrag"

        property real pressX: 0
        property real pressPosition: 0

        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        preventStealing: true

        onPressed: (mouse) => {
            if (!(mouse.modifiers & Qt.ShiftModifier)) {
                mouse.accepted = false
                return
            }
            pressX = mouse.x
            pressPosition = control.position
            control.forceActiveFocus()
        }
        onPositionChanged: (mouse) => {
            const travel = Math.max(1, control.availableWidth - control.handle.width)
            const position = pressPosition + (mouse.x - pressX) / travel / 10
            control.value = control.valueAt(Math.max(0, Math.min(1, position)))
            control.moved()
        }
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onPressed: (mouse) => {
            if (mouse.modifiers & Qt.AltModifier) {
                control.value = control.showZeroMark ? control.zeroMark : 0
                control.moved()
            } else {
                valuePopup.open()
                valueContent.item.field.forceActiveFocus()
            }
        }
    }

    background: Rectangle {
        x: control.leftPadding
        y: control.topPadding + control.availableHeight / 2 - height / 2
        implicitWidth: 200
        implicitHeight: 4
        width: control.availableWidth
        height: implicitHeight
        radius: 2
        color: "#555555"

        Rectangle {
            width: control.visualPosition * parent.width
            height: parent.height
            color: control.barFillColor
            radius: 2
        }
        Rectangle {
            objectName: "zeroMark"
            readonly property real position: (control.zeroMark - control.from) / (control.to - control.from)
            x: position * parent.width - control.handle.width * (position - 0.5) - control.zeroMarkWidth / 2
            y: -7
            z: -1
            width: control.zeroMarkWidth
            height: parent.height + 15
            radius: 1
            color: "#666666"
            visible: control.showZeroMark
        }
    }

    handle: Item {
        x: control.leftPadding + control.visualPosition * (control.availableWidth - width)
        y: control.topPadding + control.availableHeight / 2 - height / 2
        implicitWidth: 16
        implicitHeight: 12

        // The knob's soft shadow, drawn once as a picture of the knob's
        // size: a blur would compile and run a shader for every slider of
        // the mixer when the window first shows.
        Image {
            objectName: "knobShadow"
            x: knob.x - 8
            y: knob.y - 8
            source: "qrc:/images/slider_knob_shadow.png"
        }
        Rectangle {
            id: knob
            anchors.fill: parent
            radius: 2
            color: control.pressed || control.hovered ? Qt.lighter("#69696a", 1.3) : "#69696a"

            FocusHighlight {
                anchors.fill: parent
                visible: control.activeFocus
            }
        }
    }

    Popup {
        id: valuePopup
        objectName: "valuePopup"
        width: 200
        height: 50
        modal: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent

        background: Rectangle {
            color: Qt.darker(theme.default_bg_color, 1.4)
            border.width: 0
        }

        onAboutToShow: valueContent.active = true

        // Made when the popup first opens: most sliders never open it, and
        // a mixer makes many sliders at every song change.
        contentItem: Loader {
            id: valueContent
            active: false
            sourceComponent: Item {
                property alias field: valueField

                Row {
                    anchors.centerIn: parent
                    spacing: 10

                    RecessedTextInput {
                        id: valueField
                        objectName: "valueField"
                        width: 120
                        text: control.customDisplayFunction(control.value)
                        // Return applies the value; the keypad's Enter does not.
                        Keys.onReturnPressed: control.applyTypedValue()
                    }
                    FlatButton {
                        objectName: "okButton"
                        text: "OK"
                        onClicked: control.applyTypedValue()
                    }
                }
            }
        }
    }
}
