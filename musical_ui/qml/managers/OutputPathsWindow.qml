import QtQuick
import QtQuick.Window
import QtQuick.Controls
import QtQuick.Layouts
import com.velmoraworks.kivo_ui

// "Output Paths": the show's named output paths with the device each plays
// on here. The path tool asks for a name and a device; the controller makes
// the change.
Window {
    id: window

    KivoTheme { id: theme }

    property alias model: list.model
    property alias currentIndex: list.currentIndex
    property alias showOutputPathTool: pathTool.visible
    property alias deviceList: pathTool.deviceList
    property var titles: ["Name", "Output Device"]
    property int rowHeight: 30
    property var colWidths: [list.width / 2, list.width / 2]
    property int leftSpacerWidth: 10

    signal newOutputPath()
    signal editOutputPath()
    signal deleteOutputPath()
    signal closeWindow()
    signal createPathRequest(string pathName, string pathDevice)
    signal changePathRequest(string pathName, string pathDevice)

    visible: false
    title: "Output Paths"
    modality: Qt.ApplicationModal
    flags: Qt.Dialog | Qt.CustomizeWindowHint | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    width: 600
    height: 600 / 1.618
    color: theme.default_bg_color

    function openNewPath() {
        pathTool.pathName = ""
        pathTool.pathDeviceIndex = 0
        pathTool.isEdit = false
        pathTool.visible = true
    }

    function openEditPath() {
        pathTool.pathName = window.model.PathName(window.currentIndex)
        pathTool.selectDevice(window.model.PathDeviceName(window.currentIndex))
        pathTool.isEdit = true
        pathTool.visible = true
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 15

        // Sized by the layout: the titles follow the list's columns.
        Item {
            Layout.fillWidth: true
            implicitHeight: 20

            Row {
                anchors.fill: parent
                spacing: 1
                Item { width: window.leftSpacerWidth; height: 1 }
                Repeater {
                    model: window.titles
                    Text {
                        width: window.colWidths[index]
                        text: modelData
                        font.pixelSize: 14
                        color: theme.default_text_header_color
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: Qt.lighter(theme.default_bg_color, 1.25)

            ListView {
                id: list
                objectName: "outputPathList"
                anchors.fill: parent
                clip: true
                currentIndex: -1
                highlightFollowsCurrentItem: true
                highlightMoveDuration: 250
                highlight: Rectangle { color: theme.default_selected_color }

                delegate: Item {
                    id: row
                    required property int index
                    required property string path_name
                    required property string path_device_name
                    width: list.width
                    height: window.rowHeight

                    Row {
                        anchors.fill: parent
                        Item { width: window.leftSpacerWidth; height: 1 }
                        Repeater {
                            model: [row.path_name, row.path_device_name]
                            Text {
                                width: list.width / 2
                                height: window.rowHeight
                                text: modelData
                                elide: Text.ElideRight
                                verticalAlignment: Text.AlignVCenter
                                font: theme.default_font
                                color: row.index === list.currentIndex ? "white" : theme.default_text_color
                            }
                        }
                    }

                    MouseArea {
                        anchors.fill: parent
                        acceptedButtons: Qt.LeftButton | Qt.RightButton
                        onClicked: list.currentIndex = row.index
                    }
                }

                ScrollBar.vertical: ScrollBar {
                    id: scrollBar
                    policy: ScrollBar.AlwaysOn
                    width: 20
                    background: Rectangle { color: Qt.lighter(theme.default_bg_color, 0.7) }
                    contentItem: Rectangle {
                        implicitWidth: 6
                        implicitHeight: 100
                        color: scrollBar.hovered ? theme.default_bg_color : Qt.lighter(theme.default_bg_color, 0.90)
                        BasicBevel {}
                    }
                }
            }
        }

        Text {
            Layout.fillWidth: true
            Layout.preferredHeight: 100
            text: "Output paths are used to name a location on the stage where a sound should be played.\nYou can then map that location to a physical speaker specific to the machine you run it on.\nThe named location will be available everywhere, but the output device must be selected on\neach machine you run.\nThat way, you can practice at different locations and still hear your music and sound effects."
            font: theme.default_font
            color: theme.default_text_color
            wrapMode: Text.WordWrap
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 10

            FlatButton {
                objectName: "newPathButton"
                text: "New Path"
                implicitHeight: 30
                onClicked: window.openNewPath()
            }
            FlatButton {
                objectName: "editPathButton"
                text: "Edit"
                implicitHeight: 30
                enabled: window.currentIndex !== -1
                onClicked: window.openEditPath()
            }
            FlatButton {
                objectName: "deletePathButton"
                text: "Delete"
                implicitHeight: 30
                enabled: window.currentIndex !== -1
                onClicked: window.deleteOutputPath()
            }
            FlatButton {
                objectName: "closeButton"
                text: "Close"
                implicitHeight: 30
                onClicked: window.closeWindow()
            }
        }
    }

    OutputPathTool {
        id: pathTool
        objectName: "outputPathTool"
        visible: false
        onCreatePathRequest: (pathName, pathDevice) => window.createPathRequest(pathName, pathDevice)
        onChangePathRequest: (pathName, pathDevice) => window.changePathRequest(pathName, pathDevice)
    }
}
