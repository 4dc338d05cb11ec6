import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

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

    // The face's soft shadow, drawn once as a picture whose middle
    // stretches with the face: no blur to compile and run when the window
    // shows. It stays put; the pressed face sinks onto it.
    BorderImage {
        objectName: "faceShadow"
        x: root.offsetSize - 8
        y: root.offsetSize - 8
        z: -1
        width: face.width + 16
        height: face.height + 16
        border { left: 14; top: 14; right: 14; bottom: 14 }
        source: "qrc:/images/graphic_button_shadow.png"
    }
}
