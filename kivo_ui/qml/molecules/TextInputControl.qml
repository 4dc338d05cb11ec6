import QtQuick
import QtQuick.Controls
import com.velmoraworks.kivo_ui

// A caption over a text field. The user's edits are reported through the
// change signal of `text`; focus given to the control goes to the field.
FocusScope {
    id: root

    property string text: qsTr("Label")
    property alias value: input.text
    readonly property alias theme: ownTheme
    readonly property TextInput field: input.field
    property int spacing: 5
    property int fontSize: 16
    readonly property bool hasFocus: root.focus

    implicitHeight: caption.implicitHeight + spacing + input.implicitHeight
    implicitWidth: caption.implicitWidth + input.implicitWidth

    onActiveFocusChanged: {
        if (activeFocus)
            input.forceActiveFocus()
    }

    KivoTheme { id: ownTheme }

    Text {
        id: caption
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        text: root.text
        font.pixelSize: root.fontSize
        color: ownTheme.default_text_color
    }

    RecessedTextInput {
        id: input
        objectName: "textField"
        anchors.top: caption.bottom
        anchors.topMargin: root.spacing
        anchors.left: parent.left
        anchors.right: parent.right
        horizontalAlignment: TextInput.AlignLeft
        onTextEdited: root.textChanged()
    }
}
