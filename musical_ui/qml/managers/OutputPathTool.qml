import QtQuick
import com.velmoraworks.kivo_ui

// Name and device of one output path. OK hands both back as a creation or a
// change and closes.
EditTool {
    id: root

    property alias pathName: nameInput.text
    property alias pathDevice: deviceInput.currentValue
    property alias pathDeviceIndex: deviceInput.currentIndex
    property alias deviceList: deviceInput.model

    signal changePathRequest(string pathName, string pathDevice)
    signal createPathRequest(string pathName, string pathDevice)
    signal pathToolClosing()

    // A name the list does not hold leaves the selection as it was.
    function selectDevice(pathDevice) {
        const devices = deviceList || []
        for (let i = 0; i < devices.length; ++i) {
            if (devices[i] === pathDevice) {
                deviceInput.currentIndex = i
                return
            }
        }
    }

    function accept() {
        const device = deviceInput.currentValue === undefined ? "" : String(deviceInput.currentValue)
        if (root.isEdit)
            root.changePathRequest(nameInput.text, device)
        else
            root.createPathRequest(nameInput.text, device)
        root.close()
    }

    title: root.isEdit ? "Edit Output Path" : "Create Output Path"
    width: 250
    height: 250
    flags: Qt.Dialog | Qt.CustomizeWindowHint | Qt.WindowTitleHint | Qt.WindowCloseButtonHint

    onWindowClosing: root.pathToolClosing()

    Text {
        id: nameLabel
        x: 10
        y: 15
        text: "Output Path Name"
        font: root.theme.default_font
        color: root.theme.default_text_color
    }

    RecessedTextInput {
        id: nameInput
        objectName: "pathNameInput"
        anchors.top: nameLabel.bottom
        anchors.topMargin: 15
        x: 10
        width: root.width - 20
        horizontalAlignment: TextInput.AlignLeft
        focus: true
        Keys.onEscapePressed: root.close()
    }

    Text {
        id: deviceLabel
        anchors.top: nameInput.bottom
        anchors.topMargin: 15
        x: 10
        text: "Output Device"
        font: root.theme.default_font
        color: root.theme.default_text_color
    }

    CustomComboBox {
        id: deviceInput
        objectName: "pathDeviceInput"
        anchors.top: deviceLabel.bottom
        anchors.topMargin: 5
        x: 10
        width: root.width - 20
        height: 25
        model: ["Speaker 1", "Speaker 2"]
    }

    StandardEditButtons {
        objectName: "editButtons"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 10
        onOkayClicked: root.accept()
        onCancelClicked: root.close()
    }
}
