import QtQuick
import QtQuick.Window
import QtQuick.Layouts
import com.velmoraworks.kivo_ui

// "MIDI Manager": the MIDI source the player listens to and one row per
// remote-control command; the controller puts the rows into the command
// column.
Window {
    id: window

    KivoTheme { id: theme }

    property var commandModel
    property alias sourceModel: sourceBox.model
    property alias sourceStatus: sourceLamp.value
    property int sourceIndex: 0
    property ListModel midiStatusModel: ListModel {}
    property alias commandColumnObject: commandColumn
    property bool showMSCOptions: false

    signal sourceSelected(int sourceIndex)

    readonly property int margin: 16

    // Entries with the one role "number", from low to high inclusive.
    function createListModel(low, high, parent) {
        const model = Qt.createQmlObject("import QtQuick; ListModel {}", parent)
        for (let n = low; n <= high; ++n)
            model.append({ number: n })
        return model
    }

    visible: false
    title: "MIDI Manager"
    modality: Qt.ApplicationModal
    flags: Qt.CustomizeWindowHint | Qt.Dialog | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    color: theme.default_bg_color
    width: 660
    minimumWidth: 660
    maximumWidth: 660
    height: content.implicitHeight + 2 * margin
    minimumHeight: height
    maximumHeight: height

    onSourceIndexChanged: sourceBox.currentIndex = sourceIndex

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: window.margin
        spacing: 10

        Rectangle {
            objectName: "sourcePanel"
            color: Qt.lighter(theme.default_bg_color, 1.25)
            Layout.preferredHeight: 50
            Layout.preferredWidth: sourceRow.implicitWidth + 20

            RowLayout {
                id: sourceRow
                anchors.fill: parent
                anchors.margins: 10
                spacing: 10

                Text {
                    text: "MIDI Source"
                    font: theme.default_font
                    color: theme.default_text_color
                }
                CustomComboBox {
                    id: sourceBox
                    objectName: "sourceBox"
                    Layout.preferredWidth: 250
                    Layout.preferredHeight: 30
                    currentIndex: window.sourceIndex
                    // The list shows what the controller reports back.
                    onActivated: (index) => {
                        window.sourceIndex = currentIndex
                        window.sourceSelected(currentIndex)
                    }
                }
                Indicator {
                    id: sourceLamp
                    objectName: "sourceLamp"
                }
            }
        }

        Rectangle {
            objectName: "mscPanel"
            visible: window.showMSCOptions
            color: Qt.lighter(theme.default_bg_color, 1.25)
            Layout.preferredHeight: 50
            Layout.preferredWidth: mscRow.implicitWidth + 20

            RowLayout {
                id: mscRow
                anchors.fill: parent
                anchors.margins: 10
                spacing: 10

                Text {
                    text: "MSC Device ID"
                    font: theme.default_font
                    color: theme.default_text_color
                }
                CustomSpinBox {
                    Layout.preferredWidth: 125
                    from: 0
                    to: 127
                    intValue: 78
                }
            }
        }

        Rectangle {
            objectName: "commandPanel"
            color: Qt.lighter(theme.default_bg_color, 1.25)
            Layout.fillWidth: true
            Layout.preferredHeight: commandPanelColumn.implicitHeight

            ColumnLayout {
                id: commandPanelColumn
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 0

                RowLayout {
                    Layout.leftMargin: 10
                    Layout.topMargin: 10
                    spacing: 0
                    Repeater {
                        model: [["Command", 125], ["MIDI Status", 150], ["Channel", 75], ["Note", 75],
                                ["Learn", 100], ["Status", 40]]
                        Text {
                            required property var modelData
                            required property int index
                            Layout.preferredWidth: modelData[1]
                            text: modelData[0]
                            font: theme.default_font
                            color: theme.default_text_color
                            horizontalAlignment: index === 5 ? Text.AlignHCenter : Text.AlignLeft
                        }
                    }
                }

                Column {
                    id: commandColumn
                    objectName: "commandColumn"
                    Layout.margins: 10
                    Layout.fillWidth: true
                }
            }
        }

        Item {
            Layout.fillHeight: true
        }

        FlatButton {
            objectName: "closeButton"
            Layout.alignment: Qt.AlignRight
            text: "Close"
            focus: true
            Keys.onEscapePressed: window.close()
            onClicked: window.close()
        }
    }
}
