import QtQuick
import QtQuick.Window
import QtQuick.Layouts
import com.velmoraworks.kivo_ui

// "Event Log Manager": the local and the server versions side by side; the
// controller loads the one picked.
Window {
    id: window

    KivoTheme { id: theme }

    property alias localModel: localList.model
    property alias serverModel: serverList.model

    signal loadSelectedLocal(int index)
    signal loadSelectedServer(int index)

    visible: false
    width: 650
    height: 400
    minimumWidth: 500
    minimumHeight: 300
    flags: Qt.CustomizeWindowHint | Qt.Dialog | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    title: "Event Log Manager"
    modality: Qt.ApplicationModal
    color: theme.default_bg_color

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 15

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ChangelogList {
                id: localList
                objectName: "localList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.alignment: Qt.AlignTop | Qt.AlignLeft
                title: "Local Logs"
                isLocal: true
                onListHasFocus: serverList.index = -1
            }

            ChangelogList {
                id: serverList
                objectName: "serverList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.alignment: Qt.AlignTop | Qt.AlignLeft
                title: "Server Logs"
                isLocal: false
                onListHasFocus: localList.index = -1

                WaitIndicator {
                    objectName: "serviceWaitIndicator"
                    anchors.centerIn: parent
                }
            }
        }

        FlatButton {
            objectName: "loadSelectedButton"
            Layout.alignment: Qt.AlignHCenter
            text: "Load Selected"
            font.pixelSize: 14
            enabled: localList.index > -1 || serverList.index > -1
            onClicked: {
                if (localList.isSelected())
                    window.loadSelectedLocal(localList.index)
                else
                    window.loadSelectedServer(serverList.index)
            }
        }
    }
}
