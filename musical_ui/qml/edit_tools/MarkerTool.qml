import QtQuick
import QtQuick.Layouts
import com.velmoraworks.kivo_ui

// A marker's bar, beat and text. The controller fills the pickers and the
// text; OK hands the shown choice back and closes.
EditTool {
    id: root

    property alias barModel: panel.inBarModel
    property alias inBarModel: panel.inBarModel
    property alias strValue: markerText.text

    signal createMarkerRequest(string bar, int beat, string text)
    signal changeMarkerRequest(string bar, int beat, string text)
    signal markerToolClosing()

    function accept() {
        const beat = parseInt(panel.inBeat)
        if (root.isEdit)
            root.changeMarkerRequest(panel.inBar, isNaN(beat) ? 0 : beat, markerText.text)
        else
            root.createMarkerRequest(panel.inBar, isNaN(beat) ? 0 : beat, markerText.text)
        root.close()
    }

    title: root.isEdit ? "Edit Marker" : "Create Marker"
    width: panel.comboBoxWidth * 2.5
    height: column.implicitHeight + 50
    flags: Qt.Dialog | Qt.CustomizeWindowHint | Qt.WindowTitleHint | Qt.WindowCloseButtonHint

    onWindowClosing: root.markerToolClosing()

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
