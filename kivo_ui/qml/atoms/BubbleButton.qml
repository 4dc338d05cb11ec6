import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.impl as QQCImpl

// Square transport button: dark gradient face, 22-pixel icon, optional blue
// glow, toggled tint and drop-down chevron. A press held for
// shortPressAndHoldDelay ms also reports shortPressAndHold().
Button {
    id: control

    KivoTheme { id: theme }

    property color textColor: "silver"
    property bool showText: false
    property bool toggled: false
    property bool colorToggledOn: false
    property bool radiant: false
    property bool showDownChevron: false
    property var imageSource
    property var toggledOnImageSource
    property int pressOffsetX: 2
    property int pressOffsetY: 4
    property int shortPressAndHoldDelay: 500
    property alias toolTip: toolTip

    signal shortPressAndHold()

    implicitHeight: 52
    implicitWidth: implicitHeight
    // Clicks must not leave a focus mark on the main window.
    focusPolicy: Qt.TabFocus
    font: theme.default_font

    onPressed: holdTimer.start()
    onReleased: holdTimer.stop()
    onCanceled: holdTimer.stop()
    Keys.onReturnPressed: control.clicked()

    Timer {
        id: holdTimer
        objectName: "holdTimer"
        interval: control.shortPressAndHoldDelay
        repeat: false
        onTriggered: control.shortPressAndHold()
    }

    background: Item {
        Rectangle {
            id: face
            // Kept here for the glow: a binding to a gradient stop's colour
            // is not told when that colour changes.
            readonly property color topColor: !control.enabled ? "#181818"
                : control.pressed ? Qt.lighter(Qt.lighter("#181818", 0.4))
                : control.hovered ? Qt.lighter(Qt.lighter("#181818", 0.6))
                : Qt.lighter("black")
            readonly property color bottomColor: !control.enabled ? "#333333"
                : control.pressed ? Qt.lighter(Qt.lighter("#282828", 0.8))
                : control.hovered ? Qt.lighter("#222222")
                : "#333333"

            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0.0; color: face.topColor }
                GradientStop { position: 1.0; color: face.bottomColor }
            }
        }
        FocusHighlight {
            anchors.fill: parent
            visible: control.activeFocus
        }
        // The face recoloured in one hue, its lightness kept and pulled
        // towards white (or black, below 0) by `lightness`. The face is a
        // grey gradient, so its recoloured copy is a gradient of the two
        // recoloured ends: no shader over the face.
        Rectangle {
            id: glow
            property real hue: 0.547
            property real saturation: 0.87
            property real lightness: 0.10

            function recoloured(grey) {
                const light = (Math.max(grey.r, grey.g, grey.b) + Math.min(grey.r, grey.g, grey.b)) / 2
                const pulled = lightness >= 0 ? light + (1 - light) * lightness : light * (1 + lightness)
                return Qt.hsla(hue, saturation, pulled, 1)
            }

            anchors.fill: face
            visible: control.radiant && control.enabled
            gradient: Gradient {
                GradientStop { position: 0.0; color: glow.recoloured(face.topColor) }
                GradientStop { position: 1.0; color: glow.recoloured(face.bottomColor) }
            }

            // The pulse, in 800 ms steps to each stop and round again, the
            // first step from its start: `ms` into it.
            function pulseAt(ms, start, stops) {
                const loop = stops.length * 800
                const into = ms % loop
                const index = Math.floor(into / 800)
                const from = index > 0 ? stops[index - 1] : ms < loop ? start : stops[stops.length - 1]
                return from + (stops[index] - from) * (into % 800) / 800
            }

            // Time into the pulse, held while the glow is hidden (not radiant,
            // disabled, or the button not shown): shown again, it resumes
            // from where it stopped.
            property real pulseMs: 0

            // A slow pulse needs a few steps a second, not the screen's rate:
            // an animation would draw the window at its full frame rate
            // while the player waits, this repaints the face alone 10
            // times a second.
            Timer {
                objectName: "glowStep"
                interval: 100
                repeat: true
                running: glow.visible
                onTriggered: {
                    glow.pulseMs += interval
                    glow.lightness = glow.pulseAt(glow.pulseMs, 0.10, [0.35, 0.10, 0.16, 0.05])
                    glow.hue = glow.pulseAt(glow.pulseMs, 0.547, [0.547, 0.58])
                }
            }
        }
        Image {
            id: chevron
            source: "qrc:/images/arrow_drop_down.svg"
            fillMode: Image.PreserveAspectFit
            visible: control.showDownChevron
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.rightMargin: control.pressed ? control.pressOffsetX : control.pressOffsetX + 3
            anchors.bottomMargin: control.pressed ? control.pressOffsetY : control.pressOffsetY + 3
            opacity: control.enabled && !control.pressed ? 1.0 : 0.5
        }
    }

    contentItem: ColumnLayout {
        spacing: 0

        Item { Layout.fillHeight: true }
        Item {
            id: iconCell
            Layout.preferredWidth: 22
            Layout.preferredHeight: 22
            Layout.alignment: Qt.AlignHCenter
            Layout.leftMargin: control.pressed ? control.pressOffsetX : 0
            Layout.topMargin: control.pressed ? control.pressOffsetY : 0

            Image {
                id: icon
                anchors.fill: parent
                fillMode: Image.PreserveAspectFit
                source: (control.toggled && control.toggledOnImageSource ? control.toggledOnImageSource
                                                                          : control.imageSource) || ""
                opacity: control.enabled && !control.pressed ? 1.0 : 0.5
            }
            // The white icon recoloured blue (its lightness 1 pulled 30 %
            // towards black), tinted once and laid over it.
            QQCImpl.ColorImage {
                anchors.fill: icon
                source: icon.source
                fillMode: icon.fillMode
                color: Qt.hsla(0.547, 0.82, 0.7, 1)
                opacity: icon.opacity
                visible: control.toggled && control.colorToggledOn && control.enabled
            }
        }
        Text {
            visible: control.showText
            Layout.fillWidth: true
            text: control.text
            font: theme.default_font
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            color: control.down ? Qt.lighter(control.textColor, 0.75) : control.textColor
            opacity: control.enabled ? 1.0 : 0.3
        }
        Item { Layout.fillHeight: true }
    }

    KivoToolTip {
        id: toolTip
        visible: control.hovered && text !== ""
        delay: 500
    }
}
