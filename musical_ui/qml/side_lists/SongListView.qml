import QtQuick
import QtQuick.Controls
import com.velmoraworks.kivo_ui

// The show's songs with their playback state; a click on a state icon moves
// the state on, a click elsewhere on a row asks for that song.
Rectangle {
    id: root

    KivoTheme { id: theme }

    color: theme.dark_background_color

    property alias model: list.model
    property alias currentIndex: list.currentIndex
    readonly property int status_col_size: 60
    readonly property int song_num_col_width: 45
    readonly property int itemRowHeight: 25
    readonly property int headerRowHeight: 35

    signal attaccaStateChanged(string song_number)
    signal itemClicked(int index)

    function stateIcon(status) {
        switch (status) {
        case "continue": return "qrc:/images/down.svg"
        case "x": return "qrc:/images/x.svg"
        default: return "qrc:/images/check.svg"
        }
    }

    function stateToolTip(status) {
        switch (status) {
        case "plays": return "Play song when cued"
        case "continue": return "Auto-play next song (attacca)"
        case "x": return "Skip song"
        default: return ""
        }
    }

    Rectangle {
        id: header
        objectName: "songListHeader"
        width: parent.width
        height: root.headerRowHeight
        color: theme.default_bg_color

        Row {
            height: parent.height
            Text {
                width: root.song_num_col_width
                height: header.height
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: "#"
                color: theme.default_text_header_color
                font: theme.default_font
            }
            Text {
                id: stateHeader
                width: root.status_col_size
                height: header.height
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: "State"
                color: theme.default_text_header_color
                font: theme.default_font

                HoverHandler { id: stateHeaderHover }
                KivoToolTip {
                    visible: stateHeaderHover.hovered
                    delay: 500
                    text: "Click icons below to change the playback state"
                }
            }
            Text {
                width: header.width - root.song_num_col_width - root.status_col_size
                height: header.height
                verticalAlignment: Text.AlignVCenter
                text: "Song Name"
                color: theme.default_text_header_color
                font: theme.default_font
                elide: Text.ElideRight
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
        objectName: "songList"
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
            required property string song_number
            required property string status
            required property string song_name

            width: list.width - scrollBar.width
            height: root.itemRowHeight

            MouseArea {
                anchors.fill: parent
                onClicked: {
                    list.currentIndex = row.index
                    root.itemClicked(row.index)
                }
            }

            Row {
                height: parent.height
                Text {
                    width: root.song_num_col_width
                    height: row.height
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: row.song_number
                    color: "white"
                    font: theme.default_font
                }
                Item {
                    objectName: "stateCell"
                    width: root.status_col_size
                    height: row.height

                    Image {
                        id: stateImage
                        objectName: "stateIcon"
                        anchors.centerIn: parent
                        width: 20
                        height: 20
                        sourceSize.width: 20
                        sourceSize.height: 20
                        fillMode: Image.PreserveAspectFit
                        antialiasing: true
                        smooth: true
                        source: root.stateIcon(row.status)
                    }
                    // Above the row's own mouse area: the icon's click does
                    // not change the current row.
                    MouseArea {
                        id: stateMouse
                        anchors.fill: stateImage
                        hoverEnabled: true
                        onClicked: root.attaccaStateChanged(row.song_number)
                    }
                    KivoToolTip {
                        visible: stateMouse.containsMouse && text !== ""
                        delay: 500
                        text: root.stateToolTip(row.status)
                    }
                }
                Text {
                    id: nameText
                    objectName: "songName"
                    width: row.width - root.song_num_col_width - root.status_col_size - 40
                    height: row.height
                    verticalAlignment: Text.AlignVCenter
                    text: row.song_name
                    color: "white"
                    font: theme.default_font
                    elide: Text.ElideRight
                    maximumLineCount: 1

                    HoverHandler { id: nameHover }
                    KivoToolTip {
                        visible: nameHover.hovered && nameText.truncated
                        delay: 1000
                        timeout: 5000
                        text: nameText.text
                    }
                }
            }
        }
    }
}
