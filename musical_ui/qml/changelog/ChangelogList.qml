import QtQuick
import QtQuick.Controls
import com.velmoraworks.kivo_ui

// One list of change-log versions with its title and column headers; a
// left click makes a row current and says which list has the focus.
Item {
    id: root

    KivoTheme { id: theme }

    property bool isLocal: true
    property alias model: listView.model
    property alias index: listView.currentIndex
    property var titles: ["Log Version", "Modified"]
    property int rowHeight: 30
    property var colWidths: [listView.width * 0.35, listView.width * 0.65]
    property var leftSpacerWidth: 10
    property alias title: titleText.text

    signal listHasFocus(bool isLocal)

    function isSelected() {
        return index > -1
    }

    Component.onCompleted: listView.currentIndex = -1

    Column {
        anchors.fill: parent
        anchors.margins: 5

        Text {
            id: titleText
            objectName: "listTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            font.pixelSize: 16
            color: "white"
        }

        Row {
            height: 20
            spacing: 1

            Rectangle {
                width: root.leftSpacerWidth
                height: parent.height
                color: "transparent"
            }

            Repeater {
                model: root.titles

                Text {
                    required property int index
                    required property string modelData
                    width: root.colWidths[index]
                    height: parent.height
                    text: modelData
                    font.pixelSize: 14
                    font.bold: true
                    color: theme.default_text_header_color
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }

        ListView {
            id: listView
            objectName: "listView"
            width: parent.width
            height: parent.height - titleText.height - 20
            clip: true
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.StopAtBounds
            highlightFollowsCurrentItem: true
            highlightMoveDuration: 250
            highlightMoveVelocity: -1

            Rectangle {
                anchors.fill: parent
                z: -1
                color: Qt.lighter(theme.default_bg_color, 1.25)
            }

            highlight: Rectangle {
                color: theme.default_selected_color
            }

            delegate: Item {
                id: row
                required property int index
                required property string version
                required property string modified
                readonly property bool current: ListView.isCurrentItem
                objectName: "logRow" + index
                width: listView.width
                height: root.rowHeight

                Row {
                    anchors.fill: parent

                    Rectangle {
                        width: root.leftSpacerWidth
                        height: parent.height
                        color: "transparent"
                    }

                    Text {
                        width: root.colWidths[0]
                        height: parent.height
                        text: row.version
                        font.pixelSize: 14
                        elide: Text.ElideRight
                        verticalAlignment: Text.AlignVCenter
                        color: row.current ? "white" : theme.default_text_color
                    }

                    Text {
                        width: root.colWidths[1]
                        height: parent.height
                        text: row.modified
                        font.pixelSize: 14
                        elide: Text.ElideRight
                        verticalAlignment: Text.AlignVCenter
                        color: row.current ? "white" : theme.default_text_color
                    }
                }

                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.LeftButton
                    onClicked: {
                        listView.currentIndex = row.index
                        root.listHasFocus(root.isLocal)
                    }
                }
            }

            ScrollBar.vertical: ScrollBar {
                id: scrollBar
                policy: listView.contentHeight > listView.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff

                background: Rectangle {
                    implicitWidth: 20
                    color: Qt.lighter(theme.default_bg_color, 0.7)
                }

                contentItem: Rectangle {
                    implicitWidth: 6
                    implicitHeight: 100
                    color: scrollBar.hovered ? theme.default_bg_color : Qt.lighter(theme.default_bg_color, 0.9)

                    BasicBevel {}
                }
            }
        }
    }
}
