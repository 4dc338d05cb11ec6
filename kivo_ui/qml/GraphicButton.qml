import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects

// Small bevelled button with an image above a tiny caption; the face sinks
// onto its shadow while pressed. Uses the holder's theme.
Item {
    id: root

    property alias text: caption.text
    property alias imageSource: image.source
    property alias imageWidth: image.width
    property alias imageHeight: image.height
    property alias imageSourceSize: image.sourceSize
    property bool showImage: true
    property int offsetSize: 2
    property bool hasImageSource: image.source.toString() !== ""
    property alias toolTip: toolTip

    signal clicked()

    width: 64
    height: showImage && hasImageSource ? 42 : 42 - 24

    Button {
        id: face
        x: pressed ? root.offsetSize : 0
        y: pressed ? root.offsetSize : 0
        width: root.width
        height: root.height
        padding: 0
        // Clicks must not leave a focus mark on the main window.
        focusPolicy: Qt.TabFocus

        onClicked: root.clicked()
        Keys.onReturnPressed: root.clicked()

        contentItem: ColumnLayout {
            spacing: 0

            Image {
                id: image
                visible: root.hasImageSource && root.showImage
                Layout.preferredWidth: 18
                Layout.preferredHeight: visible ? 18 : 0
                Layout.alignment: Qt.AlignHCenter
                fillMode: Image.PreserveAspectFit
                smooth: true
                clip: true
                opacity: root.enabled ? 1.0 : 0.3
            }
            Text {
                id: caption
                Layout.fillWidth: true
                Layout.fillHeight: true
                font.pixelSize: 9
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: !root.enabled ? "#666666" : (face.hovered ? "white" : "silver")
            }
        }

        background: Rectangle {
            color: !root.enabled ? Qt.lighter(theme.default_bg_color, 1.35)
                                 : (face.pressed || face.hovered ? Qt.lighter(theme.default_bg_color, 1.3)
                                                                 : theme.default_bg_color)

            FocusHighlight {
                anchors.fill: parent
                visible: face.activeFocus
            }
            BasicBevel {
                bevel_width: 1
            }
        }

        KivoToolTip {
            id: toolTip
            visible: face.hovered && text !== ""
            delay: 500
        }
    }

    DropShadow {
        // Blurred when it changes, not in every frame the window draws.
        cached: true
        anchors.fill: face
        source: face
        z: -1
        transparentBorder: true
        horizontalOffset: face.pressed ? 0 : root.offsetSize
        verticalOffset: face.pressed ? 0 : root.offsetSize
        radius: 8.0
        samples: 16
        spread: 0
        color: "#66000000"
    }
}
