import QtQuick
import QtQuick.Layouts
import com.velmoraworks.kivo_ui

// A caesura's bar and beat and its shift after that beat. The controller
// fills the pickers and sets the shift's limits; OK hands the shown choice
// back and closes unless the controller refused it. A new choice clears the
// refusal's message.
CheckedToolWindow {
    id: root

    property alias inBarModel: panel.inBarModel
    property alias inShift: panel.inShift
    property alias inShiftMax: panel.inMaxMicroshift
    property alias inShiftEnabled: panel.inShiftEnabled
    property int inShiftMin: 0
    property string toolNote: ""

    signal createCaesuraRequest(var bar, var beat, real inShift)
    signal changeCaesuraRequest(var bar, var beat, real inShift)
    signal caesuraToolClosing()

    title: root.isEdit ? "Edit Caesura" : "Create Caesura"
    width: panel.comboBoxWidth * 4.5
    height: column.implicitHeight + 50
    flags: Qt.Dialog | Qt.CustomizeWindowHint | Qt.WindowTitleHint | Qt.WindowCloseButtonHint

    onWindowClosing: root.caesuraToolClosing()
    onOkay: {
        const request = root.isEdit ? root.changeCaesuraRequest : root.createCaesuraRequest
        request(panel.inBar, panel.inBeat, panel.inShift)
    }

    ColumnLayout {
        id: column
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 25
        spacing: 15
        // Keys start here, and Escape from any part that leaves it is Cancel;
        // an open list takes its own Escape first.
        focus: true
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
            onInBarChanged: root.message = ""
            onInBeatChanged: root.message = ""
            onInShiftChanged: root.message = ""
        }

        RangeToolMessage {
            text: root.message
        }

        StandardEditButtons {
            objectName: "editButtons"
            Layout.fillWidth: true
            onOkayClicked: root.accept()
            onCancelClicked: root.close()
        }

        Text {
            objectName: "toolNoteLabel"
            text: root.toolNote
            visible: root.toolNote !== ""
            font: root.theme.small_font
            color: root.theme.dim_text_color
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }

        EventIdLabel {
            objectName: "eventIdLabel"
            value: root.eventId
            Layout.topMargin: root.toolNote !== "" ? -10 : 0
        }
    }
}
