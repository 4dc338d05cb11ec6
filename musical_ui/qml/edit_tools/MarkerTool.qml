import QtQuick
import QtQuick.Layouts
import com.velmoraworks.kivo_ui

// A marker's bar, beat and text. The controller fills the pickers and the
// text; OK, or Return in a picker or the text, hands the shown choice back
// and closes unless the controller refused it. A new choice clears the
// refusal's message.
CheckedToolWindow {
    id: root

    property alias barModel: panel.inBarModel
    property alias inBarModel: panel.inBarModel
    property alias strValue: markerText.text

    signal createMarkerRequest(string bar, int beat, string text)
    signal changeMarkerRequest(string bar, int beat, string text)
    signal markerToolClosing()

    title: root.isEdit ? "Edit Marker" : "Create Marker"
    width: panel.comboBoxWidth * 2.5
    height: column.implicitHeight + 50
    flags: Qt.Dialog | Qt.CustomizeWindowHint | Qt.WindowTitleHint | Qt.WindowCloseButtonHint

    onWindowClosing: root.markerToolClosing()
    onOkay: {
        const beat = parseInt(panel.inBeat)
        const request = root.isEdit ? root.changeMarkerRequest : root.createMarkerRequest
        request(panel.inBar, isNaN(beat) ? 0 : beat, markerText.text)
    }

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
            hasMicroshift: false
            Layout.fillWidth: true
            Layout.preferredHeight: panelHeight
            onInBarInputChanged: root.inBarChanged()
            onInBeatInputChanged: root.inBeatChanged()
            onPressEnter: root.accept()
            onInBarChanged: root.message = ""
            onInBeatChanged: root.message = ""
        }

        Text {
            text: "Marker"
            font: root.theme.default_font
            color: root.theme.default_text_color
            Layout.alignment: Qt.AlignHCenter
        }

        RecessedTextInput {
            id: markerText
            objectName: "markerTextInput"
            horizontalAlignment: TextInput.AlignLeft
            focus: true
            Layout.fillWidth: true
            onTextEdited: root.message = ""
        }

        Connections {
            target: markerText.field
            function onAccepted() { root.accept() }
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

        EventIdLabel {
            objectName: "eventIdLabel"
            value: root.eventId
            visible: false
        }
    }
}
