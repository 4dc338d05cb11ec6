import QtQuick
import QtQuick.Controls
import com.velmoraworks.kivo_ui

// The current song's markers with the bar and beat of each; the row the
// playhead passed last is tinted, the current row highlighted.
Rectangle {
    id: root

    KivoTheme { id: theme }

    color: theme.dark_background_color

    property alias model: list.model
    property alias currentIndex: list.currentIndex
    property int passedIndex: -1
    property int marker_loc_col_width: 100
    readonly property int itemRowHeight: 25
    readonly property int headerRowHeight: 35
    // The rows leave room for the scroll bar; the header lines up with them.
    readonly property real rowWidth: list.width - scrollBar.width

    signal currentItemChanged(int index)
    signal editSelectedItem()
    signal itemClicked()

    Rectangle {
        id: header
        objectName: "markerListHeader"
        width: parent.width
        height: root.headerRowHeight
        color: theme.default_bg_color

        Text {
            x: 10
            width: root.rowWidth - x - root.marker_loc_col_width
            height: parent.height
            verticalAlignment: Text.AlignVCenter
            text: "Marker Name"
            color: theme.default_text_header_color
            font: theme.default_font
            elide: Text.ElideRight
        }
        Text {
            x: root.rowWidth - root.marker_loc_col_width
            width: root.marker_loc_col_width
            height: parent.height
            verticalAlignment: Text.AlignVCenter
            text: "Location"
            color: theme.default_text_header_color
            font: theme.default_font
            elide: Text.ElideRight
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
        objectName: "markerList"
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
            color: Qt.lighter(theme.default_selected_color, 1.1)
        }

        delegate: Item {
            id: row
            required property int index
            required property string name
            required property string location

            width: root.rowWidth
            height: root.itemRowHeight

            Rectangle {
                objectName: "passedBackground"
                anchors.fill: parent
                color: row.index === root.passedIndex && row.index !== list.currentIndex
                       ? Qt.darker(theme.default_selected_color, 1.3) : "transparent"
            }

            MouseArea {
                anchors.fill: parent
                onClicked: {
                    list.currentIndex = row.index
                    root.itemClicked()
                    root.currentItemChanged(list.currentIndex)
                }
                onDoubleClicked: root.editSelectedItem()
            }

            Text {
                id: nameText
                x: 20
                width: parent.width - x - root.marker_loc_col_width
                height: parent.height
                verticalAlignment: Text.AlignVCenter
                text: row.name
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
            Text {
                id: locationText
                x: parent.width - root.marker_loc_col_width
                width: root.marker_loc_col_width
                height: parent.height
                verticalAlignment: Text.AlignVCenter
                text: row.location
                color: "white"
                font: theme.default_font
                elide: Text.ElideRight
                maximumLineCount: 1
                wrapMode: Text.NoWrap

                HoverHandler { id: locationHover }
                KivoToolTip {
                    visible: locationHover.hovered && locationText.truncated
                    delay: 1000
                    timeout: 5000
                    text: locationText.text
                }
            }
        }
    }
}
