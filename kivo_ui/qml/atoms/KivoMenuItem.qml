import QtQuick
import QtQuick.Controls

// Plain menu item: white text on a dark band. Uses the holder's theme.
MenuItem {
    id: item

    property alias menuText: label.text

    Rectangle {
        anchors.fill: parent
        color: Qt.darker(theme.default_bg_color, 1.1)
    }
    Text {
        id: label
        anchors.fill: parent
        leftPadding: 10
        topPadding: 10
        color: "white"
        font.pixelSize: theme.default_font.pixelSize
    }
}
