import QtQuick
import QtQuick.Layouts

// Right-aligned Cancel and OK of a dialog. Escape anywhere in the row is
// Cancel and Return is OK, whichever button has the focus; the owner decides
// what either does.
Item {
    id: root

    readonly property alias cancelButton: cancel
    readonly property alias okButton: ok

    signal okayClicked()
    signal cancelClicked()

    implicitWidth: row.implicitWidth
    implicitHeight: cancel.implicitHeight

    function handleKey(event) {
        if (event.key === Qt.Key_Escape) {
            root.cancelClicked()
            event.accepted = true
        } else if (event.key === Qt.Key_Return) {
            root.okayClicked()
            event.accepted = true
        }
    }

    Keys.onPressed: (event) => handleKey(event)

    RowLayout {
        id: row
        anchors.fill: parent
        spacing: 20

        Rectangle {
            color: "transparent"
            Layout.fillWidth: true
        }

        FlatButton {
            id: cancel
            objectName: "cancelButton"
            text: "Cancel"
            Layout.preferredWidth: 80
            Layout.alignment: Qt.AlignRight
            // Before the button's own keys, so Return is OK here too.
            Keys.onPressed: (event) => root.handleKey(event)
            onClicked: root.cancelClicked()

            FocusHighlight {
                anchors.fill: parent
                visible: cancel.activeFocus
            }
        }

        FlatButton {
            id: ok
            objectName: "okButton"
            text: "OK"
            isDefault: true
            Layout.preferredWidth: cancel.width
            Layout.alignment: Qt.AlignRight
            Keys.onPressed: (event) => root.handleKey(event)
            onClicked: root.okayClicked()

            FocusHighlight {
                anchors.fill: parent
                visible: ok.activeFocus
            }
        }
    }
}
