import QtQuick
import QtQuick.Window
import QtQuick.Layouts
import QtQuick.Controls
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
    // The command column is as wide as the longest command name; the other
    // columns hold their controls.
    readonly property real widestCommandName: {
        let widest = commandHeaderMetrics.advanceWidth
        const rows = commandColumn.children
        for (let i = 0; i < rows.length; ++i)
            widest = Math.max(widest, rows[i].nameWidth || 0)
        return widest
    }
    readonly property var columnWidths: [Math.max(125, Math.ceil(widestCommandName) + 10), 150, 75, 75, 100, 40]
    readonly property real contentWidth: columnWidths.reduce((sum, w) => sum + w, 0) + 2 * margin + 2 * 10 + 12
    // What the window manager's title bar and borders take from the screen.
    readonly property int frameRoom: 48
    // All rows shown, unless the screen is too short: then the rows scroll.
    readonly property int naturalHeight: Math.ceil(content.implicitHeight) + 2 * margin
    readonly property int screenRoom: screen ? Math.min(screen.height, screen.desktopAvailableHeight) - frameRoom
                                             : naturalHeight
    // Two rows at least stay in view.
    readonly property real leastRowsHeight: Math.min(commandColumn.implicitHeight, 2 * 35)
    readonly property int leastHeight: naturalHeight - commandColumn.implicitHeight + leastRowsHeight
    readonly property int fittedHeight: Math.min(naturalHeight, Math.max(screenRoom, leastHeight))

    TextMetrics {
        id: commandHeaderMetrics
        font: theme.default_font
        text: "Command"
    }

    // Entries with the one role "number", from low to high inclusive.
    function createListModel(low, high, parent) {
        const model = Qt.createQmlObject("import QtQuick; ListModel {}", parent)
        for (let n = low; n <= high; ++n)
            model.append({ number: n })
        return model
    }

    // Called before the window is shown. The controller adds the rows after
    // the window is made, and the column and the layouts take them in only
    // when polished, which a hidden window is not; but a window manager
    // holds a window to the size hints it was mapped with.
    function fitToContent() {
        commandColumn.forceLayout()
        commandPanelColumn.ensurePolished()
        content.ensurePolished()
        fitHeight()
    }

    // The bounds are set before the size, widening first, so that no step
    // asks for a size outside the bounds of the moment.
    function fitHeight() {
        const fitted = fittedHeight
        if (fitted > maximumHeight) {
            maximumHeight = fitted
            minimumHeight = fitted
        } else {
            minimumHeight = fitted
            maximumHeight = fitted
        }
        height = fitted
    }

    visible: false
    title: "MIDI Manager"
    modality: Qt.ApplicationModal
    flags: Qt.CustomizeWindowHint | Qt.Dialog | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    color: theme.default_bg_color
    width: fittedWidth
    minimumWidth: fittedWidth
    maximumWidth: fittedWidth
    readonly property int fittedWidth: Math.max(660, Math.ceil(contentWidth))

    onSourceIndexChanged: sourceBox.currentIndex = sourceIndex
    onFittedHeightChanged: fitHeight()
    Component.onCompleted: fitHeight()

    ColumnLayout {
        id: content
        objectName: "content"
        anchors.fill: parent
        anchors.margins: window.margin
        spacing: 10

        Rectangle {
            objectName: "sourcePanel"
            color: Qt.lighter(theme.default_bg_color, 1.25)
            Layout.preferredHeight: 50
            Layout.minimumHeight: 50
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
            Layout.minimumHeight: 50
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
            Layout.fillHeight: true
            Layout.preferredHeight: commandPanelColumn.implicitHeight
            Layout.minimumHeight: header.implicitHeight + 10 + 2 * 10 + window.leastRowsHeight

            ColumnLayout {
                id: commandPanelColumn
                anchors.fill: parent
                spacing: 0

                RowLayout {
                    id: header
                    Layout.leftMargin: 10
                    Layout.topMargin: 10
                    Layout.minimumHeight: implicitHeight
                    spacing: 0
                    Repeater {
                        model: ["Command", "MIDI Status", "Channel", "Note", "Learn", "Status"]
                        Text {
                            required property var modelData
                            required property int index
                            Layout.preferredWidth: window.columnWidths[index]
                            text: modelData
                            font: theme.default_font
                            color: theme.default_text_color
                            horizontalAlignment: index === 5 ? Text.AlignHCenter : Text.AlignLeft
                        }
                    }
                }

                // Scrolls only when the screen is too short for all rows.
                Flickable {
                    id: commandScroller
                    objectName: "commandScroller"
                    Layout.margins: 10
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    implicitHeight: commandColumn.implicitHeight
                    contentWidth: width
                    contentHeight: commandColumn.implicitHeight
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    interactive: contentHeight > height
                    ScrollBar.vertical: CustomScrollBar {
                        policy: commandScroller.contentHeight > commandScroller.height
                                ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                    }

                    Column {
                        id: commandColumn
                        objectName: "commandColumn"
                        width: commandScroller.width
                        // The rows come from the controller; each takes the
                        // window's columns.
                        onChildrenChanged: {
                            for (let i = 0; i < children.length; ++i)
                                if (children[i].nameWidth !== undefined)
                                    children[i].columnWidths = Qt.binding(() => window.columnWidths)
                        }
                    }
                }
            }
        }

        Item {
            Layout.fillHeight: true
        }

        FlatButton {
            objectName: "closeButton"
            Layout.alignment: Qt.AlignRight
            Layout.minimumHeight: implicitHeight
            text: "Close"
            focus: true
            Keys.onEscapePressed: window.close()
            onClicked: window.close()
        }
    }
}
