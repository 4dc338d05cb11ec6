import QtQuick
import QtQuick.Controls
import com.velmoraworks.kivo_ui

// A caption over a boxed, scrolling list of file names.
Item {
    id: root

    property string text: ""
    property alias value: list.model
    property alias model: list.model
    readonly property alias theme: ownTheme
    property int spacing: 5
    property int fontSize: 16

    implicitHeight: caption.implicitHeight + list.implicitHeight
    implicitWidth: caption.implicitWidth + list.implicitWidth

    KivoTheme { id: ownTheme }

    Text {
        id: caption
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        text: root.text
        font.pixelSize: root.fontSize
        color: ownTheme.default_text_color
    }

    Rectangle {
        objectName: "listBox"
        anchors.top: caption.bottom
        anchors.topMargin: root.spacing
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        color: ownTheme.light_background_color
        border.width: 2
        border.color: ownTheme.light_border_color
        radius: 2

        ListView {
            id: list
            objectName: "fileList"
            anchors.fill: parent
            anchors.margins: 2
            clip: true
            ScrollBar.vertical: CustomScrollBar { policy: ScrollBar.AsNeeded }

            delegate: Text {
                required property var modelData
                width: ListView.view.width
                text: modelData
                padding: 5
                font.pixelSize: 14
                color: ownTheme.default_text_color
                elide: Text.ElideRight
            }
        }
    }
}
