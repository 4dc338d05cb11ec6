import QtQuick

// White box with black text: the field of CustomSpinBox. A multi-line edit,
// so editing finishes when it loses focus.
Rectangle {
    id: root

    property alias text: edit.text
    property alias editable: edit.enabled
    property alias horizontalAlignment: edit.horizontalAlignment

    signal editingFinished()

    color: "white"
    height: 25

    TextEdit {
        id: edit
        anchors.fill: parent
        anchors.leftMargin: 15
        anchors.rightMargin: 15
        color: "black"
        verticalAlignment: TextEdit.AlignVCenter
        selectByMouse: true
        textFormat: TextEdit.PlainText
        onEditingFinished: root.editingFinished()
    }
}
