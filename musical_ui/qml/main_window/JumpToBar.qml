import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import com.velmoraworks.kivo_ui

// The jump-to-bar popup: a bar number field with Cancel and OK. The player
// decides whether the bar exists; result() closes the popup on success and
// otherwise shows "Bar not found!" selected, so that typing replaces it.
Item {
    id: jumpToBar

    KivoTheme {
        id: theme
    }

    // The text of the last submission.
    property string barNum: "0"
    property alias promptText: placeholder.text

    signal ok()

    function open() {
        popup.open()
    }

    function exit() {
        field.text = ""
        field.forceActiveFocus()
        popup.close()
    }

    function result(success) {
        if (success) {
            popup.close()
            return
        }
        field.text = "Bar not found!"
        field.selectAll()
    }

    function submit() {
        barNum = field.displayText
        field.text = ""
        field.forceActiveFocus()
        ok()
    }

    Popup {
        id: popup
        objectName: "jumpToBarPopup"
        modal: true
        x: 300
        y: 220
        width: 280
        height: 50
        padding: 0

        background: Rectangle {
            color: theme.light_background_color
        }
        Overlay.modal: Rectangle {
            color: "#88000000"
        }

        onOpened: field.forceActiveFocus()
        onClosed: jumpToBar.exit()

        contentItem: Item {
            RowLayout {
                anchors.verticalCenter: parent.verticalCenter
                anchors.left: parent.left
                anchors.leftMargin: 10
                spacing: 10

                TextField {
                    id: field
                    objectName: "barField"
                    Layout.preferredWidth: 120
                    Layout.preferredHeight: 40
                    color: theme.light_text_color
                    verticalAlignment: TextInput.AlignVCenter
                    background: Rectangle {
                        color: "black"
                    }
                    onAccepted: jumpToBar.submit()

                    Text {
                        id: placeholder
                        objectName: "placeholder"
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        padding: 10
                        text: "Enter Bar Number"
                        color: theme.default_text_color
                        font: field.font
                        visible: field.text.length === 0 && field.preeditText.length === 0
                    }
                }
                FlatButton {
                    objectName: "cancelButton"
                    text: "Cancel"
                    Layout.preferredWidth: 60
                    onClicked: jumpToBar.exit()
                }
                FlatButton {
                    objectName: "okButton"
                    text: "OK"
                    Layout.preferredWidth: 60
                    // Like Enter: the result closes the popup or shows why not.
                    onClicked: jumpToBar.submit()
                }
            }
        }
    }
}
