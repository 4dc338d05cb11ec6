import QtQuick
import QtQuick.Layouts

// One label and value pair of the status banner. The background shows only
// while there is something to read.
Item {
    id: pair

    property int spaceAroundText: 0
    property color labelColor: "#959595"
    property color backgroundColor: "transparent"
    property color valueColor: "white"
    property int labelFontSize: 12
    property real barBackgroundOpacity: 1.0
    property alias labelText: label.text
    property alias valueText: value.text

    implicitHeight: row.implicitHeight + 2 * spaceAroundText
    implicitWidth: row.implicitWidth + 4 * spaceAroundText

    Rectangle {
        id: background
        objectName: "background"
        anchors.fill: parent
        radius: 3
        opacity: pair.barBackgroundOpacity
        color: label.text !== "" || value.text !== "" ? pair.backgroundColor : "transparent"
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.topMargin: pair.spaceAroundText
        anchors.bottomMargin: pair.spaceAroundText
        anchors.leftMargin: 2 * pair.spaceAroundText
        anchors.rightMargin: 2 * pair.spaceAroundText

        Text {
            id: label
            objectName: "label"
            color: pair.labelColor
            font.pixelSize: pair.labelFontSize
        }
        Text {
            id: value
            objectName: "value"
            color: pair.valueColor
            font.pixelSize: pair.labelFontSize
            visible: text !== ""
        }
    }
}
