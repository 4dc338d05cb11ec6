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

    function columnWidth(k) {
        return Math.floor(root.headerWidths[k] * root.headerBarWidth)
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
                Text {
                    width: root.columnWidth(1)
                    height: parent.height
                    verticalAlignment: Text.AlignVCenter
                    text: row.model["in"]
                    color: "white"
                    font: theme.default_font
                    elide: Text.ElideRight
                }
                Text {
                    width: root.columnWidth(2)
                    height: parent.height
                    verticalAlignment: Text.AlignVCenter
                    text: row.model.out
                    color: "white"
                    font: theme.default_font
                    elide: Text.ElideRight
                }
                Text {
                    id: typeText
                    width: root.columnWidth(3)
                    height: parent.height
                    verticalAlignment: Text.AlignVCenter
                    text: row.type
                    color: "white"
                    font: theme.default_font
                    elide: Text.ElideRight
                }
                Text {
                    width: root.headerWidths[4] * root.headerBarWidth
                    height: parent.height
                    verticalAlignment: Text.AlignVCenter
                    text: row.count
                    color: "white"
                    font: theme.default_font
                    elide: Text.ElideRight
                    visible: row.type !== "Click"
                }
                // A click resolution as the click tool shows it.
                Item {
                    width: root.headerWidths[4] * root.headerBarWidth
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
