import QtQuick
import QtQuick.Layouts
import com.velmoraworks.kivo_ui

// One MIDI command of the MIDI Manager: its name, the status, channel and
// note that trigger it, Learn and a lamp. The lists follow the index
// properties and write the user's choice back into them, so that the
// controller can always put a list back by setting its property.
Item {
    id: root

    KivoTheme { id: theme }

    property bool learnedCommand: false
    property bool learningCommand: false
    property var columnWidths
    property alias commandName: nameLabel.text
    property alias midiStatusModel: statusBox.model
    property bool enabledCommand: true
    property int midiStatusIndex: -1
    property int channelIndex: -1
    property int midiNoteIndex: -1
    property bool initializing: true

    signal learnClicked()
    signal midiStatusChanged(int newStatus)
    signal channelChanged(int newChannel)
    signal noteChanged(int newNote)

    readonly property var defaultWidths: [125, 150, 75, 75, 100, 40]
    // What the name needs to read whole.
    readonly property real nameWidth: nameLabel.implicitWidth

    function cellWidth(cell) {
        return columnWidths && columnWidths.length > cell ? columnWidths[cell] : defaultWidths[cell]
    }

    // Entries with the role "number", from low to high inclusive. The
    // second role keeps the combo box's rows on "number": with one role the
    // delegate's modelData is that role's value, which the box would read
    // as a row object and show blank.
    function createListModel(low, high, parent) {
        const model = Qt.createQmlObject("import QtQuick; ListModel {}", parent)
        for (let n = low; n <= high; ++n)
            model.append({ number: n, value: n })
        return model
    }

    height: 35
    implicitHeight: 35
    implicitWidth: row.implicitWidth

    onMidiStatusIndexChanged: statusBox.currentIndex = midiStatusIndex
    onChannelIndexChanged: channelBox.currentIndex = channelIndex
    onMidiNoteIndexChanged: noteBox.currentIndex = midiNoteIndex

    RowLayout {
        id: row
        anchors.fill: parent
        spacing: 0

        Text {
            id: nameLabel
            objectName: "commandName"
            Layout.preferredWidth: root.cellWidth(0)
            text: "Command"
            font: theme.default_font
            color: theme.default_text_color
            elide: Text.ElideRight

            HoverHandler { id: nameHover }
            KivoToolTip {
                visible: nameHover.hovered && nameLabel.truncated
                delay: 1000
                timeout: 5000
                text: nameLabel.text
            }
        }

        Item {
            Layout.preferredWidth: root.cellWidth(1)
            Layout.fillHeight: true
            CustomComboBox {
                id: statusBox
                objectName: "statusBox"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 10
                height: 30
                textRole: "displayname"
                valueRole: "value"
                currentIndex: -1
                enabled: root.enabledCommand
                onCurrentIndexChanged: root.midiStatusIndex = currentIndex
                onCurrentValueChanged: {
                    if (root.initializing || currentIndex < 0 || currentIndex >= count)
                        return
                    root.midiStatusChanged(currentValue)
                }
            }
        }

        Item {
            Layout.preferredWidth: root.cellWidth(2)
            Layout.fillHeight: true
            CustomComboBox {
                id: channelBox
                objectName: "channelBox"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 10
                height: 30
                textRole: "number"
                model: root.createListModel(1, 16, channelBox)
                currentIndex: -1
                enabled: root.enabledCommand
                onCurrentIndexChanged: {
                    root.channelIndex = currentIndex
                    if (!root.initializing && currentIndex >= 0)
                        root.channelChanged(currentIndex)
                }
            }
        }

        Item {
            Layout.preferredWidth: root.cellWidth(3)
            Layout.fillHeight: true
            CustomComboBox {
                id: noteBox
                objectName: "noteBox"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 10
                height: 30
                textRole: "number"
                model: root.createListModel(0, 127, noteBox)
                currentIndex: -1
                enabled: root.enabledCommand
                onCurrentIndexChanged: {
                    root.midiNoteIndex = currentIndex
                    if (!root.initializing && currentIndex >= 0)
                        root.noteChanged(currentIndex)
                }
            }
        }

        Item {
            Layout.preferredWidth: root.cellWidth(4)
            Layout.fillHeight: true
            FlatButton {
                id: learnButton
                objectName: "learnButton"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 10
                height: 30
                text: "Learn"
                // A row that is learning keeps Learn: a second press cancels.
                enabled: root.enabledCommand || root.learningCommand
                onClicked: root.learnClicked()
            }
        }

        Item {
            Layout.preferredWidth: root.cellWidth(5)
            Layout.fillHeight: true
            Indicator {
                objectName: "commandLamp"
                anchors.centerIn: parent
                value: root.learnedCommand
                learning: root.learningCommand
            }
        }
    }
}
