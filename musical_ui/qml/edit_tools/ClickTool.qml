import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import com.velmoraworks.kivo_ui

// The click resolution of a range: the range's pickers and the click values
// the player allows there, each shown as its note head and number. Every
// picker change asks the controller for the values again.
EditTool {
    id: root

    property alias barModel: panel.inBarModel
    property alias inBarModel: panel.inBarModel
    property alias intValue: valueBox.value
    property alias clickCountModel: valueBox.model
    property alias clickCountIndex: valueBox.currentIndex
    // Set by the controller when it refuses a request; a new choice of
    // position clears it.
    property string message: ""

    signal createClickRequest(string startBar, int startBeat, string endBar, int endBeat, int count)
    signal changeClickRequest(string startBar, int startBeat, string endBar, int endBeat, int count)
    signal clickToolClosing()
    signal updateAvailableClicks()

    function beatNumber(text) {
        const beat = parseInt(text)
        return isNaN(beat) ? 0 : beat
    }

    function accept() {
        root.message = ""
        const inBeat = beatNumber(panel.inBeat)
        const outBeat = beatNumber(panel.outBeat)
        if (root.isEdit)
            root.changeClickRequest(panel.inBar, inBeat, panel.outBar, outBeat, valueBox.value)
        else
            root.createClickRequest(panel.inBar, inBeat, panel.outBar, outBeat, valueBox.value)
        if (root.message === "")
            root.close()
    }

    title: root.isEdit ? "Edit Click Resolution" : "Change Click Resolution"
    width: panel.comboBoxWidth * 2.5
    height: column.implicitHeight + 50
    flags: Qt.Dialog | Qt.CustomizeWindowHint | Qt.WindowTitleHint | Qt.WindowCloseButtonHint

    onWindowClosing: root.clickToolClosing()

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
            hasDuration: true
            Layout.fillWidth: true
            Layout.preferredHeight: panelHeight
            onInBarInputChanged: {
                root.updateAvailableClicks()
                root.inBarChanged()
            }
            onInBeatInputChanged: {
                root.updateAvailableClicks()
                root.inBeatChanged()
            }
            onOutBarInputChanged: root.updateAvailableClicks()
            onOutBeatInputChanged: root.updateAvailableClicks()
            // The shown texts follow an index change only afterwards, and a
            // refilled beat list can keep its index and still show another
            // beat.
            onInBarChanged: positionChosen()
            onOutBarChanged: positionChosen()
            onInBeatChanged: positionChosen()
            onOutBeatChanged: positionChosen()
            onPressEnter: root.accept()

            function positionChosen() {
                root.message = ""
                root.updateAvailableClicks()
            }
        }

        Text {
            text: "Click Resolution"
            font.pixelSize: 14
            color: root.theme.default_text_color
            Layout.alignment: Qt.AlignHCenter
        }

        CustomComboBox {
            id: valueBox
            objectName: "clickValueInput"

            readonly property int value: {
                const number = parseInt(displayText)
                return isNaN(number) ? 0 : number
            }

            focus: true
            mainLabel.visible: false
            // The longest list (nine values) shows whole in the small window:
            // its rows give way down to 30 pixels before the list scrolls.
            rowHeight: Math.max(30, Math.min(40, Math.floor((root.height - 2) / Math.max(1, count))))
            Layout.preferredWidth: panel.comboBoxWidth
            Layout.alignment: Qt.AlignHCenter
            onEnterPressed: root.accept()

            // On whole pixels: the note heads' thin lines blur between two.
            ClickValueLabel {
                objectName: "clickValuePicture"
                x: Math.round((parent.width - width) / 2)
                y: Math.round((parent.height - height) / 2)
                count: valueBox.value
                font: valueBox.font
            }

            delegate: ItemDelegate {
                id: row

                required property var modelData
                required property int index

                width: valueBox.width
                height: valueBox.rowHeight
                padding: 0
                hoverEnabled: true

                onHoveredChanged: {
                    if (hovered)
                        valueBox.comboControl.arrowSelection = false
                }
                onClicked: {
                    valueBox.currentIndex = row.index
                    valueBox.activated(row.index)
                    valueBox.choices.close()
                }

                contentItem: Item {
                    ClickValueLabel {
                        // Centred in what the list's scroll bar leaves free.
                        readonly property Item scrollBar: row.ListView.view ? row.ListView.view.ScrollBar.vertical : null
                        x: Math.round((row.width - (scrollBar ? scrollBar.width : 0) - width) / 2)
                        y: Math.round((parent.height - height) / 2)
                        size: 25
                        count: row.modelData
                        font: valueBox.font
                    }
                }

                background: Rectangle {
                    color: row.ListView.isCurrentItem
                           || (row.hovered && !valueBox.comboControl.arrowSelection)
                           ? Qt.lighter(valueBox.default_popup_bg_color, 1.3) : valueBox.default_popup_bg_color
                }
            }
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
