import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import com.velmoraworks.kivo_ui
import "local_path.js" as LocalPath

// A read-only file field with a Choose button. `fileUrl` is the chosen URL
// (until then this component's own folder); the field shows its local path.
Item {
    id: root

    property string text: qsTr("Label")
    property alias value: input.text
    readonly property alias theme: ownTheme
    readonly property TextInput field: input.field
    property int spacing: 10
    property int fontSize: 16
    readonly property alias button: chooseButton
    property alias nameFilters: fileDialog.nameFilters
    property url fileUrl: Qt.resolvedUrl(".")

    implicitHeight: caption.implicitHeight + spacing + input.implicitHeight
    implicitWidth: caption.implicitWidth + input.implicitWidth

    function choose() {
        fileDialog.open()
    }

    KivoTheme { id: ownTheme }

    // Never shown; kept so the height matches the other labelled fields.
    Text {
        id: caption
        width: 0
        height: 0
        visible: false
        text: root.text
        font.pixelSize: root.fontSize
        color: ownTheme.default_text_color
    }

    RecessedTextInput {
        id: input
        objectName: "fileField"
        anchors.top: parent.top
        anchors.topMargin: root.spacing
        anchors.left: parent.left
        anchors.right: chooseButton.left
        anchors.rightMargin: root.spacing
        editable: false
        horizontalAlignment: TextInput.AlignLeft
    }

    FlatButton {
        id: chooseButton
        objectName: "chooseButton"
        text: "Choose"
        width: 60
        anchors.right: parent.right
        anchors.top: input.top
        anchors.bottom: input.bottom
        onClicked: root.choose()
        Keys.onReturnPressed: root.choose()
    }

    FileDialog {
        id: fileDialog
        objectName: "fileDialog"
        modality: Qt.WindowModal
        onAccepted: {
            root.fileUrl = selectedFile
            root.value = LocalPath.fromUrl(selectedFile)
            root.textChanged()
        }
    }
}
