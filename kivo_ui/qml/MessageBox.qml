import QtQuick
import QtQuick.Layouts

// A bare text at the top of a 500 by 500 item; its view decides the rest.
Item {
    property alias text: label.text

    width: 500
    height: 500

    ColumnLayout {
        anchors.fill: parent

        Text {
            id: label
            objectName: "messageBoxText"
            Layout.alignment: Qt.AlignTop
        }
    }
}
