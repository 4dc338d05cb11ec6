import QtQuick
import QtQuick.Controls

// Flat rounded progress bar; after each change a bright tip at the leading
// edge fades back into the fill within a second. While `indeterminate`, a
// short block runs to and fro instead, for work of no known size.
ProgressBar {
    id: control

    property color fillColor: "#26a5de"
    property color backgroundColor: "#525252"
    property int boxRadius: 3
    property int barHeight: 12

    // Runs the tip's fade from the start. The end is taken from the value
    // itself: a value change reaches this before the tip's width follows it.
    function restartTip() {
        const span = to - from
        const position = span > 0 ? Math.min(Math.max((value - from) / span, 0), 1) : 0
        const tipWidth = position * 64 > boxRadius ? position * 64 : 0
        tipAnimation.to = tipWidth > 0 ? (tipWidth - 1) / tipWidth : 0.0
        tipAnimation.restart()
    }

    onValueChanged: restartTip()
    Component.onCompleted: restartTip()

    background: Rectangle {
        implicitWidth: 200
        implicitHeight: control.barHeight
        color: control.backgroundColor
        radius: control.boxRadius
    }

    contentItem: Item {
        implicitWidth: 200
        implicitHeight: control.barHeight
        clip: true

        Rectangle {
            id: busyBlock
            objectName: "busyBlock"
            visible: control.indeterminate
            width: parent.width / 4
            height: parent.height
            color: control.fillColor
            radius: control.boxRadius

            SequentialAnimation on x {
                running: control.indeterminate && control.visible
                loops: Animation.Infinite
                NumberAnimation {
                    from: 0
                    to: busyBlock.parent.width - busyBlock.width
                    duration: 900
                    easing.type: Easing.InOutQuad
                }
                NumberAnimation {
                    from: busyBlock.parent.width - busyBlock.width
                    to: 0
                    duration: 900
                    easing.type: Easing.InOutQuad
                }
            }
        }

        Rectangle {
            id: fill
            objectName: "fill"
            visible: !control.indeterminate
            width: control.visualPosition * parent.width
            height: parent.height
            color: control.fillColor
            radius: control.boxRadius
            clip: true

            Rectangle {
                id: tip
                objectName: "tip"
                readonly property real wanted: control.visualPosition * 64
                anchors.right: parent.right
                width: wanted > control.boxRadius ? wanted : 0
                height: parent.height
                radius: fill.width <= control.boxRadius
                        || (1 - control.visualPosition) * control.contentItem.width <= control.boxRadius
                        ? control.boxRadius : 0
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0.0; color: control.fillColor }
                    GradientStop { id: movingStop; position: 0.0; color: control.fillColor }
                    GradientStop { position: 1.0; color: Qt.lighter(control.fillColor, 1.6) }
                }
            }
        }
    }

    NumberAnimation {
        id: tipAnimation
        target: movingStop
        property: "position"
        from: 0.0
        duration: 1000
        easing.type: Easing.Linear
    }
}
