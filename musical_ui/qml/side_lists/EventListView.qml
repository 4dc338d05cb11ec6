import QtQuick
import QtQuick.Controls
import com.velmoraworks.kivo_ui

// The current song's change-log events: icon, in, out, type and value.
Rectangle {
    id: root

    KivoTheme { id: theme }

    color: theme.dark_background_color

    property alias model: list.model
    property alias currentIndex: list.currentIndex
    property bool enableOsc: true
    property var headerNames: ["", "In", "Out", "Type", "Value"]
    property var headerWidths: [0.07, 0.22, 0.22, 0.19, 0.3]
    readonly property int itemRowHeight: 25
    readonly property int headerRowHeight: 35
    property real headerBarWidth: list.width - scrollBar.width - 10

    signal currentItemChanged(int index)
    signal editSelectedItem()

    function getSourceImage(type) {
        switch (type) {
        case "Caesura": return "qrc:/images/caesura.svg"
        case "Click": return "qrc:/images/click_event.svg"
        case "Cut": return "qrc:/images/cut.svg"
        case "Fermata":
        case "Skip": return "qrc:/images/fermata_event.svg"
        case "Repeat": return "qrc:/images/repeat_event.svg"
        case "Tempo":
        case "TempoScale": return "qrc:/images/tempo_event.svg"
        case "Vamp": return "qrc:/images/vamp_event.svg"
        case "Transpose": return "qrc:/images/transpose_event.svg"
        case "Sfx": return "qrc:/images/sfx.svg"
        case "Ambient Sfx": return "qrc:/images/ambient_audio_event.svg"
        case "OSC": return "qrc:/images/lan.svg"
        default: return ""
        }
    }

    // Room between a column's text and the next column.
    readonly property int columnGap: 8
    // What the In, Out and Type columns need for their longest texts; the
    // value column has what is left and elides, with the whole text in a
    // tooltip.
    readonly property var neededWidths: [0, positionTextWidth + columnGap, positionTextWidth + columnGap,
        typeTextWidth + columnGap]
    readonly property var columnWidths: {
        const widths = []
        for (let k = 0; k < 4; ++k)
            widths.push(Math.max(Math.floor(root.headerWidths[k] * root.headerBarWidth),
                                 Math.ceil(root.neededWidths[k])))
        // A narrow list takes back from the In and Out columns what they
        // have beyond their texts before the value column goes short.
        const wanted = root.headerWidths[4] * root.headerBarWidth
        let rest = root.headerBarWidth - widths.reduce((sum, w) => sum + w, 0)
        for (let k = 1; k <= 2 && rest < wanted; ++k) {
            const spare = widths[k] - Math.ceil(root.neededWidths[k])
            const taken = Math.min(spare, Math.ceil((wanted - rest) / (3 - k)))
            widths[k] -= taken
            rest += taken
        }
        widths.push(Math.max(0, rest))
        return widths
    }

    function columnWidth(k) {
        return root.columnWidths[k]
    }

    // A row's text; one cut short shows the whole of it on hover.
    component CellText: Text {
        id: cell
        height: parent.height
        verticalAlignment: Text.AlignVCenter
        color: "white"
        font: theme.default_font
        elide: Text.ElideRight
        maximumLineCount: 1

        HoverHandler { id: cellHover }
        KivoToolTip {
            visible: cellHover.hovered && cell.truncated
            delay: 1000
            timeout: 5000
            text: cell.text
        }
    }

    FontMetrics {
        id: textMetrics
        font: theme.default_font
    }
    // The longest bar and beat, and the type names the list shows.
    readonly property real positionTextWidth: textMetrics.advanceWidth("888.88")
    readonly property real typeTextWidth: {
        let widest = 0
        for (const name of ["Ambient Sfx", "Caesura", "Click", "Cut", "OSC", "Repeat", "Sfx", "Skip",
                            "TempoScale", "Transpose", "Vamp"])
            widest = Math.max(widest, textMetrics.advanceWidth(name))
        return widest
    }

    Rectangle {
        id: header
        objectName: "eventListHeader"
        width: parent.width
        height: root.headerRowHeight
        color: theme.default_bg_color

        Row {
            x: 10
            height: parent.height
            Repeater {
                model: root.headerNames.length
                Text {
                    required property int index
                    width: root.columnWidth(index)
                    height: header.height
                    verticalAlignment: Text.AlignVCenter
                    text: root.headerNames[index]
                    color: theme.default_text_header_color
                    font: theme.default_font
                    elide: Text.ElideRight
                }
            }
        }
    }
    Rectangle {
        id: darkLine
        anchors.top: header.bottom
        width: parent.width
        height: theme.bevel_width
        color: theme.bevel_dark_color
    }
    Rectangle {
        id: lightLine
        anchors.top: darkLine.bottom
        width: parent.width
        height: theme.bevel_width
        color: theme.bevel_light_color
    }

    ListView {
        id: list
        objectName: "eventList"
        anchors.top: lightLine.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        currentIndex: -1
        boundsBehavior: Flickable.StopAtBounds
        highlightFollowsCurrentItem: true
        highlightMoveDuration: 250
        highlightResizeDuration: 0

        onCurrentIndexChanged: root.currentItemChanged(currentIndex)

        ScrollBar.vertical: CustomScrollBar {
            id: scrollBar
            active: true
        }

        highlight: Rectangle {
            width: list.width
            height: root.itemRowHeight
            color: theme.default_selected_color
        }

        delegate: Item {
            id: row
            required property int index
            required property string type
            required property string count
            // "in" is a JavaScript keyword: read the roles through model.
            required property var model

            width: list.width - scrollBar.width
            height: root.itemRowHeight

            MouseArea {
                anchors.fill: parent
                onClicked: {
                    list.currentIndex = row.index
                    root.currentItemChanged(row.index)
                }
                onDoubleClicked: {
                    if (row.type === "OSC" && !root.enableOsc)
                        return
                    root.editSelectedItem()
                }
            }

            Row {
                x: 10
                height: parent.height

                Item {
                    width: root.columnWidth(0)
                    height: parent.height
                    Image {
                        objectName: "eventIcon"
                        anchors.centerIn: parent
                        height: typeText.contentHeight
                        width: height
                        sourceSize.height: height
                        fillMode: Image.PreserveAspectFit
                        source: root.getSourceImage(row.type)
                    }
                }
                CellText {
                    objectName: "inText"
                    width: root.columnWidth(1)
                    text: row.model["in"]
                }
                CellText {
                    objectName: "outText"
                    width: root.columnWidth(2)
                    text: row.model.out
                }
                CellText {
                    id: typeText
                    objectName: "typeText"
                    width: root.columnWidth(3)
                    text: row.type
                }
                CellText {
                    objectName: "valueText"
                    width: root.columnWidth(4)
                    text: row.count
                    visible: row.type !== "Click"
                }
                // A click resolution as the click tool shows it.
                Item {
                    width: root.columnWidth(4)
                    height: parent.height
                    visible: row.type === "Click"
                    ClickValueLabel {
                        objectName: "eventClickValue"
                        anchors.verticalCenter: parent.verticalCenter
                        size: typeText.contentHeight
                        count: row.type === "Click" ? parseInt(row.count) || 0 : 0
                        font: theme.default_font
                    }
                }
            }
        }
    }
}
