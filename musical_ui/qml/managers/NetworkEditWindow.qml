import QtQuick
import QtQuick.Window
import QtQuick.Layouts
import QtQml.Models
import com.velmoraworks.kivo_ui

// Creates or edits one OSC network destination. The request goes out on OK;
// the window stays open when the owner answers it with a port message.
Window {
    id: window

    KivoTheme { id: theme }

    property bool isEdit: false
    property alias networkName: nameInput.text
    property alias ipAddress: ipInput.text
    property int port: 5501
    property string mode: "udp"
    property string networkId: ""
    // Set by the owner while it handles a request it refuses.
    property string portMessage: ""

    signal changeRequest(string ip, int port, string mode, string networkName, string networkId)
    signal createRequest(string ip, int port, string mode, string name)
    signal toolClosing()

    readonly property int margin: 16

    // Not a number gives 0; a number is cut to an integer and kept within
    // the integer range, so an out-of-range port stays out of range.
    function portFromText(text) {
        const n = Number(text)
        if (isNaN(n))
            return 0
        return Math.max(-2147483648, Math.min(2147483647, Math.trunc(n)))
    }

    function accept() {
        portMessage = ""
        const portNumber = portFromText(portInput.text)
        if (isEdit)
            changeRequest(ipInput.text, portNumber, mode, nameInput.text, networkId)
        else
            createRequest(ipInput.text, portNumber, mode, nameInput.text)
        if (portMessage === "")
            close()
    }

    visible: false
    title: isEdit ? "Edit Network Destination" : "Create Network Destination"
    modality: Qt.ApplicationModal
    flags: Qt.CustomizeWindowHint | Qt.Dialog | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    color: theme.default_bg_color
    width: content.implicitWidth + 2 * margin
    height: content.implicitHeight + 2 * margin

    onVisibleChanged: {
        if (visible) {
            portMessage = ""
            portInput.text = String(port)
            nameInput.forceActiveFocus()
        }
    }
    onPortChanged: portInput.text = String(port)
    onClosing: toolClosing()

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: window.margin
        spacing: 16

        Keys.onEscapePressed: window.close()
        Keys.onReturnPressed: window.accept()

        RowLayout {
            Text { text: "Display Name"; font: theme.default_font; color: theme.default_text_color; Layout.fillWidth: true }
            RecessedTextInput {
                id: nameInput
                objectName: "nameInput"
                text: "Network"
                Layout.preferredWidth: 200
            }
        }
        RowLayout {
            Text { text: "Destination IP Address"; font: theme.default_font; color: theme.default_text_color; Layout.fillWidth: true }
            RecessedTextInput {
                id: ipInput
                objectName: "ipInput"
                text: "127.0.0.1"
                Layout.preferredWidth: 125
            }
        }
        RowLayout {
            Text { text: "Port"; font: theme.default_font; color: theme.default_text_color; Layout.fillWidth: true }
            RecessedTextInput {
                id: portInput
                objectName: "portInput"
                Layout.preferredWidth: 60
            }
        }
        Text {
            objectName: "portMessage"
            visible: window.portMessage !== ""
            text: window.portMessage
            font: theme.default_font
            color: "#de2926"
            Layout.alignment: Qt.AlignRight
        }
        RowLayout {
            Text { text: "Mode"; font: theme.default_font; color: theme.default_text_color; Layout.fillWidth: true }
            CustomComboBox {
                id: modeBox
                objectName: "modeBox"
                Layout.preferredWidth: 100
                textRole: "text"
                valueRole: "value"
                model: ListModel { ListElement { text: "UDP"; value: "udp" } }
                onEnterPressed: window.accept()
            }
        }
        StandardEditButtons {
            objectName: "editButtons"
            Layout.fillWidth: true
            onOkayClicked: window.accept()
            onCancelClicked: window.close()
        }
    }
}
