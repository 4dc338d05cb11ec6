import QtQuick
import QtQuick.Window
import QtQuick.Controls
import QtQuick.Layouts
import com.velmoraworks.kivo_ui

// The notices of the software components the application uses.
Window {
    id: window

    property alias acknowledgementText: notices.text

    width: 640
    height: 480
    color: theme.default_bg_color
    visible: true
    flags: Qt.WindowCloseButtonHint | Qt.CustomizeWindowHint | Qt.Dialog | Qt.WindowTitleHint
    modality: Qt.ApplicationModal

    KivoTheme {
        id: theme
    }

    Item {
        anchors.fill: parent
        anchors.margins: 15

        ColumnLayout {
            anchors.fill: parent

            Text {
                objectName: "introductionText"
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                font: theme.default_font
                color: theme.light_text_color
                text: qsTr("Velmora Works uses a variety of software components in its code. We acknowledge "
                           + "the following software components and licenses used in our code.")
            }

            Flickable {
                id: flickable
                objectName: "noticesFlickable"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                interactive: false

                ScrollBar.vertical: CustomScrollBar {
                    id: scrollBar
                    objectName: "noticesScrollBar"
                }

                TextArea.flickable: TextArea {
                    id: notices
                    objectName: "noticesText"
                    font: theme.default_font
                    color: theme.default_text_color
                    wrapMode: TextArea.WordWrap
                    readOnly: true
                    selectByMouse: true
                    background: null
                    // the lines wrap before the scroll bar, which lies over the text
                    rightPadding: padding + scrollBar.width

                    MouseArea {
                        anchors.fill: parent
                        acceptedButtons: Qt.NoButton
                        cursorShape: Qt.IBeamCursor
                    }
                }
            }

            FlatButton {
                objectName: "closeButton"
                Layout.alignment: Qt.AlignHCenter | Qt.AlignVCenter
                text: "Close"
                isDefault: true
                onClicked: window.close()
            }
        }
    }
}
