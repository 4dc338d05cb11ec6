import QtQuick
import QtQuick.Window
import QtQuick.Layouts
import QtQuick.Dialogs
import com.velmoraworks.kivo_ui

// "OSC Manager": incoming OSC, the listening port, the QLab patch file and
// the show's network destinations. OK hands everything to the controller;
// Cancel, Escape and the close button drop what was changed.
Window {
    id: window

    KivoTheme { id: theme }

    property alias oscListenPortString: portInput.text
    property alias oscEnabled: enableBox.checked
    property alias networkModel: networkList.model
    property string defaultQLabLocation: ""
    // Set by the controller when it refuses the listening port.
    property string listenPortMessage: ""
    readonly property alias networkEditWindow: editWindow

    signal okay()
    signal exportQLab(string exportFolder)
    signal createNetwork(string ip, int port, string mode, string name)
    signal editNetwork(int index, string ip, int port, string mode, string name, string networkId)
    signal deleteButton()

    readonly property int margin: 16
    readonly property int rowHeight: 35
    readonly property color panelColor: Qt.lighter(theme.default_bg_color, 1.25)

    visible: false
    title: "OSC Manager"
    modality: Qt.ApplicationModal
    flags: Qt.CustomizeWindowHint | Qt.Dialog | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    color: theme.default_bg_color
    width: 550
    minimumWidth: width
    maximumWidth: width
    height: content.implicitHeight + 2 * margin
    minimumHeight: height
    maximumHeight: height

    onVisibleChanged: if (visible) listenPortMessage = ""
    onDeleteButton: {
        if (networkList.currentIndex !== -1)
            networkList.model.removeRows(networkList.currentIndex, 1)
    }

    FolderDialog {
        id: folderDialog
        objectName: "folderDialog"
        title: "Export QLab OSC Patch File"
        onAccepted: window.exportQLab(selectedFolder.toString())
    }

    NetworkEditWindow {
        id: editWindow
        objectName: "networkEditWindow"
        transientParent: window
        onChangeRequest: (ip, port, mode, networkName, networkId) =>
            window.editNetwork(networkList.currentIndex, ip, port, mode, networkName, networkId)
        onCreateRequest: (ip, port, mode, name) => window.createNetwork(ip, port, mode, name)
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: window.margin
        spacing: 8

        Keys.onEscapePressed: window.close()
        Keys.onReturnPressed: window.okay()

        Text {
            text: "Application OSC Settings"
            font: theme.heavy_label
            color: theme.light_text_color
        }
        Rectangle {
            color: window.panelColor
            Layout.fillWidth: true
            Layout.preferredHeight: settingsColumn.implicitHeight + 2 * window.margin

            ColumnLayout {
                id: settingsColumn
                anchors.fill: parent
                anchors.margins: window.margin
                spacing: 15

                CustomCheckbox {
                    id: enableBox
                    objectName: "enableBox"
                    checkboxTextStr: "Allow incoming OSC connections"
                }
                RowLayout {
                    spacing: 10
                    Text { text: "OSC Listening Port:"; font: theme.default_font; color: theme.default_text_color }
                    RecessedTextInput {
                        id: portInput
                        objectName: "portInput"
                        backgroundColor: theme.light_background_color
                        Layout.preferredWidth: 75
                    }
                    Text { text: "(UDP)"; font: theme.default_font; color: theme.default_text_color }
                }
                Text {
                    objectName: "listenPortMessage"
                    visible: window.listenPortMessage !== ""
                    text: window.listenPortMessage
                    font: theme.default_font
                    color: "#de2926"
                }
                RowLayout {
                    Text { text: "Export QLab OSC Patch File"; font: theme.default_font; color: theme.default_text_color }
                    FlatButton {
                        objectName: "exportButton"
                        text: "Export"
                        onClicked: {
                            folderDialog.currentFolder = window.defaultQLabLocation
                            folderDialog.open()
                        }
                    }
                }
            }
        }
        Text {
            text: "Network Paths"
            font: theme.heavy_label
            color: theme.light_text_color
        }
        Rectangle {
            color: window.panelColor
            clip: true
            Layout.fillWidth: true
            Layout.preferredHeight: networkColumn.implicitHeight + 2 * window.margin

            ColumnLayout {
                id: networkColumn
                anchors.fill: parent
                anchors.margins: window.margin
                spacing: 15

                CustomTwoColumnListView {
                    id: networkList
                    objectName: "networkList"
                    rowHeight: window.rowHeight
                    currentIndex: -1
                    Layout.fillWidth: true
                    Layout.preferredHeight: 200
                }
                RowLayout {
                    Layout.alignment: Qt.AlignHCenter
                    spacing: 10
                    FlatButton {
                        objectName: "newButton"
                        text: "New Network"
                        onClicked: {
                            editWindow.networkName = "New Network Destination"
                            editWindow.ipAddress = "127.0.0.1"
                            editWindow.port = 8000
                            editWindow.mode = "udp"
                            editWindow.isEdit = false
                            editWindow.show()
                        }
                    }
                    FlatButton {
                        objectName: "editButton"
                        text: "Edit"
                        enabled: networkList.currentIndex !== -1
                        onClicked: {
                            const row = networkList.currentIndex
                            const model = networkList.model
                            editWindow.ipAddress = model.dataStr(row, "ipAddress")
                            editWindow.port = model.dataStr(row, "port")
                            editWindow.mode = model.dataStr(row, "mode")
                            editWindow.networkName = model.dataStr(row, "name")
                            editWindow.networkId = model.dataStr(row, "networkId")
                            editWindow.isEdit = true
                            editWindow.show()
                        }
                    }
                    FlatButton {
                        objectName: "deleteButton"
                        text: "Delete"
                        enabled: networkList.currentIndex !== -1
                        onClicked: window.deleteButton()
                    }
                }
            }
        }
        StandardEditButtons {
            objectName: "okCancelButtons"
            Layout.fillWidth: true
            onOkayClicked: window.okay()
            onCancelClicked: window.close()
        }
    }
}
