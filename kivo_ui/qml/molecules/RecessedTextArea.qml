import QtQuick
import QtQuick.Controls
import com.velmoraworks.kivo_ui

// A sunken multi-line text area. `textEdited` is for the user's own edits:
// text written by a program passes without it.
FocusScope {
    id: root

    property string text: ""
    property alias editable: edit.enabled
    property alias horizontalAlignment: edit.horizontalAlignment
    property real textIndent: 0

    signal editingFinished()
    signal textEdited()

    function forceActiveFocus() {
        edit.forceActiveFocus()
    }

    implicitWidth: edit.implicitWidth
    implicitHeight: edit.implicitHeight

    onTextChanged: {
        if (edit.text !== text)
            internal.copyIn()
    }
    Component.onCompleted: internal.copyIn()

    QtObject {
        id: internal

        // Set while a program's text is copied into the edit.
        property bool copyingIn: false

        function copyIn() {
            copyingIn = true
            edit.text = root.text
            copyingIn = false
        }
    }

    KivoTheme { id: ownTheme }

    Rectangle {
        anchors.fill: parent
        color: Qt.lighter(ownTheme.default_bg_color, 1.25)

        RecessedBevel {}
    }

    TextEdit {
        id: edit
        objectName: "textEdit"
        anchors.fill: parent
        anchors.leftMargin: root.textIndent
        color: ownTheme.default_text_color
        font: ownTheme.default_font
        verticalAlignment: TextEdit.AlignTop
        clip: true
        selectByMouse: true
        focus: true
        selectionColor: ownTheme.default_selected_color_intense

        onActiveFocusChanged: {
            if (activeFocus)
                selectAll()
        }
        onTextChanged: {
            if (internal.copyingIn)
                return
            root.text = text
            root.textEdited()
        }
        onEditingFinished: root.editingFinished()
    }
}
