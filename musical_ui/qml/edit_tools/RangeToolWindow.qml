import QtQuick
import QtQuick.Layouts
import com.velmoraworks.kivo_ui

// The window of a tool over a range of the song: the In and Out pickers,
// the tool's own value input (valueItems), Cancel and OK and the event id.
// A new choice of position clears a refusal's message.
CheckedToolWindow {
    id: root

    property alias panel: barAndBeatPanel
    property alias barModel: barAndBeatPanel.inBarModel
    property alias inBarModel: barAndBeatPanel.inBarModel
    property alias showSelectAll: barAndBeatPanel.showSelectAll
    property alias showEventId: eventIdLabel.visible
    property alias buttons: editButtons
    property alias valueItems: valueColumn.data

    width: barAndBeatPanel.comboBoxWidth * 2.5
    height: column.implicitHeight + 50
    flags: Qt.Dialog | Qt.CustomizeWindowHint | Qt.WindowTitleHint | Qt.WindowCloseButtonHint

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 25
        spacing: 15
        // Keys start here, and Escape from any part that leaves it is Cancel;
        // an open list takes its own Escape first.
        focus: true
        Keys.onEscapePressed: root.close()

        BarAndBeatPanel {
            id: barAndBeatPanel
            objectName: "barAndBeatPanel"
            Layout.fillWidth: true
            Layout.preferredHeight: panelHeight
            onInBarInputChanged: root.inBarChanged()
            onInBeatInputChanged: root.inBeatChanged()
            onPressEnter: root.accept()
            onInBarChanged: root.message = ""
            onInBeatChanged: root.message = ""
            onOutBarChanged: root.message = ""
            onOutBeatChanged: root.message = ""
        }

        ColumnLayout {
            id: valueColumn
            Layout.alignment: Qt.AlignHCenter
            spacing: 15
            visible: children.length > 0
        }

        RangeToolMessage {
            text: root.message
        }

        StandardEditButtons {
            id: editButtons
            objectName: "editButtons"
            Layout.fillWidth: true
            onOkayClicked: root.accept()
            onCancelClicked: root.close()
        }

        EventIdLabel {
            id: eventIdLabel
            objectName: "eventIdLabel"
            value: root.eventId
            Layout.fillWidth: true
        }
    }
}
