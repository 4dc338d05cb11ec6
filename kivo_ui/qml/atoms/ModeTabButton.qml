import QtQuick
import QtQuick.Controls as QQC

// Flat text tab of the main window's mode bar; a strip along the top marks
// the selected and the hovered tab. Uses the holder's theme.
QQC.TabButton {
    id: control

    property bool isSelected: QQC.TabBar.tabBar ? QQC.TabBar.tabBar.currentIndex === QQC.TabBar.index : false
    property color selectedColor: "white"
    property color hoverColor: "dimgray"

    text: qsTr("Tab")
    implicitHeight: 35
    width: 1.2 * implicitWidth
    font.pixelSize: 14

    contentItem: Text {
        height: control.height
        text: control.text
        font.family: control.font.family
        font.pixelSize: control.font.pixelSize
        font.bold: control.isSelected
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: !control.enabled ? "dimgray" : (control.isSelected ? "white" : "gray")
    }

    background: Rectangle {
        color: !control.isSelected && control.hovered ? Qt.lighter(theme.default_bg_color, 1.3) : "transparent"

        Rectangle {
            objectName: "topStrip"
            width: parent.width
            height: 3
            visible: control.isSelected || control.hovered
            color: control.isSelected ? control.selectedColor : control.hoverColor
        }
        // Only sets the cursor; the button below takes the press.
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.NoButton
            cursorShape: control.hovered && !control.isSelected ? Qt.PointingHandCursor : Qt.ArrowCursor
        }
    }
}
