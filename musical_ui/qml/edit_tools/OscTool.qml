import QtQuick
import QtQuick.Layouts
import com.velmoraworks.kivo_ui

// An OSC cue: its bar, beat and shift, the network destination and the
// command text. The controller fills the pickers, the destinations and the
// text; OK hands the shown choice back and closes.
EditTool {
    id: root

    property alias inBarModel: panel.inBarModel
    property alias strValue: commandText.text
    property alias networkModel: networkPicker.model
    property alias networkCurrentIndex: networkPicker.currentIndex
    property alias inShift: panel.inShift
    property alias inShiftMax: panel.inMaxMicroshift
    property alias inShiftEnabled: panel.inShiftEnabled
    property int inShiftMin: 0

    signal createRequest(string bar, int beat, string text, string networkId, real inShift)
    signal changeRequest(string bar, int beat, string text, string networkId, real inShift)
    signal toolClosing()

    function chosenNetworkId() {
        if (networkPicker.currentIndex < 0)
            return ""
        const value = networkPicker.currentValue
        return value === undefined || value === null ? "" : String(value)
    }

    function accept() {
        const beat = parseInt(panel.inBeat)
        const args = [panel.inBar, isNaN(beat) ? 0 : beat, commandText.text, chosenNetworkId(), panel.inShift]
        if (root.isEdit)
            root.changeRequest(args[0], args[1], args[2], args[3], args[4])
        else
            root.createRequest(args[0], args[1], args[2], args[3], args[4])
        root.close()
    }

    title: root.isEdit ? "Edit OSC Command" : "Create OSC Command"
    width: panel.comboBoxWidth * 4.5
    height: column.implicitHeight + 50
    flags: Qt.Dialog | Qt.CustomizeWindowHint | Qt.WindowTitleHint | Qt.WindowCloseButtonHint

    onWindowClosing: root.toolClosing()

    ColumnLayout {
        id: column
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 25
        spacing: 15
        // Escape from any part that leaves it is Cancel; an open list takes
        // its own Escape first.
        Keys.onEscapePressed: root.close()

        BarAndBeatPanel {
            id: panel
            objectName: "barAndBeatPanel"
            hasDuration: false
            hasMicroshift: true
            inMinMicroshift: root.inShiftMin
            Layout.fillWidth: true
            Layout.preferredHeight: panelHeight
            onInBarInputChanged: root.inBarChanged()
            onInBeatInputChanged: root.inBeatChanged()
            onPressEnter: root.accept()
        }

        Text {
            text: "Network"
            font: root.theme.default_font
            color: root.theme.default_text_color
            Layout.alignment: Qt.AlignHCenter
        }

        CustomComboBox {
            id: networkPicker
            objectName: "networkPicker"
            textRole: "name"
            valueRole: "networkId"
            Layout.preferredWidth: 200
            Layout.alignment: Qt.AlignHCenter
            onEnterPressed: root.accept()
        }

        Text {
            text: "OSC Command"
            font: root.theme.default_font
            color: root.theme.default_text_color
            Layout.alignment: Qt.AlignHCenter
        }

        RecessedTextInput {
            id: commandText
            objectName: "oscCommandInput"
            horizontalAlignment: TextInput.AlignLeft
            focus: true
            Layout.fillWidth: true
        }

        Text {
            text: "Example Commands"
            font: root.theme.default_font
            color: root.theme.default_text_color
            Layout.alignment: Qt.AlignHCenter
        }

        TextEdit {
            objectName: "exampleCommands"
            readOnly: true
            text: "/kivo/volume (-#db)\n/kivo/fadeout (#time)\n/kivo/fadeto (-#db) (#time)"
            font.family: "Courier New"
            font.pixelSize: root.theme.default_font.pixelSize - 2
            color: root.theme.default_text_color
            wrapMode: TextEdit.WrapAnywhere
            Layout.fillWidth: true
        }

        StandardEditButtons {
            objectName: "editButtons"
            Layout.fillWidth: true
            onOkayClicked: root.accept()
            onCancelClicked: root.close()
        }

        EventIdLabel {
            objectName: "eventIdLabel"
            value: root.eventId
            visible: false
        }
    }
}
