import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import com.velmoraworks.kivo_ui
import "local_path.js" as LocalPath

// A caption over a folder field with a Choose button. The user's changes,
// typed or chosen, are reported through the change signal of `text`.
Item {
    id: root

    property string text: qsTr("Label")
    property alias value: input.text
    readonly property alias theme: ownTheme
    readonly property TextInput field: input.field
    property int spacing: 10
    property int fontSize: 16
    readonly property alias button: chooseButton

    implicitHeight: caption.implicitHeight + spacing + input.implicitHeight
    implicitWidth: caption.implicitWidth + input.implicitWidth

    function choose() {
        folderDialog.open()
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
        objectName: "directoryField"
        anchors.top: caption.bottom
        anchors.topMargin: root.spacing
        anchors.left: parent.left
        anchors.right: chooseButton.left
        anchors.rightMargin: root.spacing
        horizontalAlignment: TextInput.AlignLeft
        onTextEdited: root.textChanged()
    }

    FlatButton {
        id: chooseButton
        objectName: "chooseButton"
        text: "Choose"
        width: 80
        anchors.right: parent.right
        anchors.top: input.top
        anchors.bottom: input.bottom
        onClicked: root.choose()
        Keys.onReturnPressed: root.choose()
    }

    FolderDialog {
        id: folderDialog
        objectName: "folderDialog"
        modality: Qt.WindowModal
        onAccepted: {
            root.value = LocalPath.fromUrl(selectedFolder)
            root.textChanged()
        }
    }
}
