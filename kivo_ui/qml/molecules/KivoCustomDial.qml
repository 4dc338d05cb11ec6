import QtQuick
import QtQuick.Controls

// Small round pan control from -1 (left) to 1 (right) that snaps to the
// centre notch.
Dial {
    id: control

    property real zeroMark: 0
    property bool showZeroMark: true
    property real snapTolerance: 0.05
    property bool ctrlPressed: false

    readonly property real faceSize: Math.max(10, Math.min(width, height))
    readonly property real pointerLength: Math.min(width, height) / 4

    from: -1
    to: 1
    value: 0.0
    width: 25
    height: 25
    inputMode: Dial.Horizontal
    // A click gives it the arrow keys, also inside a scrolling list; while
    // it has them they turn it, not a shortcut of the window.
    focusPolicy: Qt.StrongFocus
    Keys.onShortcutOverride: (event) => {
        event.accepted = [Qt.Key_Left, Qt.Key_Right, Qt.Key_Up, Qt.Key_Down, Qt.Key_Home, Qt.Key_End]
            .includes(event.key) && !(event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier))
    }

    onMoved: {
        if (showZeroMark && Math.abs(value - zeroMark) / (to - from) < snapTolerance)
            value = zeroMark
    }

    // A step a notch, as an arrow key turns it. The base dial's own wheel
    // changes the value without a move, which its holder would not hear of,
    // and leaves the wheel to a list it lies in.
    function turnBy(notches) {
        const step = stepSize > 0 ? stepSize : 0.1
        value = Math.max(from, Math.min(to, value + notches * step))
        moved()
    }

    WheelHandler {
        objectName: "dialWheel"
        onWheel: (event) => {
            const delta = event.angleDelta.y !== 0 ? event.angleDelta.y : event.angleDelta.x
            control.turnBy((event.inverted ? -delta : delta) / 120)
        }
    }

    background: Item {
        implicitWidth: 25
        implicitHeight: 25

        Rectangle {
            objectName: "notch"
            x: (parent.width - width) / 2
            y: (parent.height - height) / 2 - control.pointerLength / 2
            z: -1
            width: 3
            height: control.faceSize
            radius: 1
            color: "lime"
            visible: control.showZeroMark
        }
        Rectangle {
            id: face
            x: (parent.width - width) / 2
            y: (parent.height - height) / 2
            width: control.faceSize
            height: control.faceSize
            radius: width / 2
            color: control.pressed || control.hovered ? Qt.lighter("#69696a", 1.3) : "#69696a"
            opacity: control.enabled ? 1 : 0.3
        }
        Rectangle {
            x: face.x
            y: face.y
            width: face.width
            height: face.height
            color: "blue"
            visible: control.ctrlPressed
        }
        Text {
            id: leftLetter
            x: 0
            y: parent.height - height / 2
            text: "L"
            color: "white"
            font.pixelSize: 7
        }
        Text {
            x: parent.width - leftLetter.width
            y: parent.height - height / 2
            text: "R"
            color: "white"
            font.pixelSize: 7
        }
    }

    handle: Rectangle {
        x: control.width / 2 - width / 2
        y: control.height / 2 - control.faceSize / 2
        width: 2
        height: control.pointerLength
        color: "#2d2d2d"
        antialiasing: true
        transform: Rotation {
            origin.x: 1
            origin.y: control.faceSize / 2
            angle: control.angle
        }
    }
}
