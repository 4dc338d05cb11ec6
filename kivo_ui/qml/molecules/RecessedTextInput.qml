import QtQuick
import QtQuick.Controls

// The standard single-line field, sunk into the surface, with a focus frame
// and a Copy, Cut and Paste menu on the right button.
Rectangle {
    id: root

    KivoTheme { id: theme }

    property alias text: input.text
    property color textColor: input.enabled ? theme.default_text_color : Qt.lighter(theme.default_text_color, 0.8)
    property bool editable: true
    property alias horizontalAlignment: input.horizontalAlignment
    property real textIndent: 5
    property font font: theme.default_font
    readonly property TextInput field: input
    property color backgroundColor: editable ? Qt.lighter(theme.default_bg_color, 1.25)
                                             : Qt.lighter(Qt.lighter(theme.default_bg_color, 1.25), 0.8)
    property real rectHeight: input.implicitHeight + 6

    signal editingFinished()
    signal textEdited()

    // Focusing the component always lands in the field.
    function forceActiveFocus() {
        input.forceActiveFocus()
    }

    color: "transparent"
    clip: true
    implicitHeight: rectHeight
    implicitWidth: input.implicitWidth

    onFocusChanged: {
        if (focus)
            input.forceActiveFocus()
    }

    Rectangle {
        id: background
        anchors.fill: parent
        color: root.backgroundColor

        RecessedBevel {}

        Rectangle {
            anchors.fill: parent
            color: "transparent"
            border.width: 2
            border.color: theme.default_selected_color_intense
            opacity: 0.7
            visible: input.activeFocus
        }
    }

    TextInput {
        id: input
        anchors.fill: parent
        anchors.leftMargin: root.textIndent
        verticalAlignment: TextInput.AlignVCenter
        font: root.font
        color: root.textColor
        selectionColor: theme.default_selected_color_intense
        selectByMouse: true
        // The selection must outlive the focus moving to the context menu.
        persistentSelection: true
        activeFocusOnTab: true
        enabled: root.editable

        onActiveFocusChanged: {
            if (activeFocus)
                selectAll()
        }
        onEditingFinished: root.editingFinished()
        onTextEdited: root.textEdited()
    }

    MouseArea {
        anchors.fill: input
        acceptedButtons: Qt.RightButton
        enabled: input.enabled
        onClicked: contextMenu.popup(input, 0, 0)
    }

    KivoCustomMenu {
        id: contextMenu
        objectName: "contextMenu"

        Action {
            text: "Copy"
            enabled: input.selectedText !== ""
            onTriggered: input.copy()
        }
        Action {
            text: "Cut"
            enabled: input.selectedText !== ""
            onTriggered: input.cut()
        }
        Action {
            text: "Paste"
            onTriggered: input.paste()
        }
    }
}
