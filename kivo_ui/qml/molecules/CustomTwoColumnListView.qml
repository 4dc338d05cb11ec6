import QtQuick
import QtQuick.Controls

// A focusable list of rows with two text columns (the model's roles `first`
// and `second`). Up and Down move the current row within the list; the
// highlight glides after it. The theme is the holder's `theme`.
ListView {
    id: list

    property int rowHeight: 30
    property var colWidths: [width / 2, width / 2]
    property var leftSpacerWidth: 10

    clip: true
    // Focus by Tab here and by a click on a row (the delegate).
    activeFocusOnTab: true
    headerPositioning: ListView.OverlayHeader
    highlightFollowsCurrentItem: true
    highlightMoveDuration: 250
    highlightMoveVelocity: -1
    highlightResizeDuration: 0
    flickableDirection: Flickable.VerticalFlick

    // The view's own handling would leave the current row at -2 after Up
    // with no current row; here it stays within -1 ... count - 1.
    Keys.onUpPressed: (event) => {
        if (currentIndex > 0)
            currentIndex = currentIndex - 1
        event.accepted = true
    }
    Keys.onDownPressed: (event) => {
        if (currentIndex < count - 1)
            currentIndex = currentIndex + 1
        event.accepted = true
    }

    // Both scroll with the rows, beneath them.
    Rectangle {
        objectName: "listBackground"
        z: -1
        y: list.originY
        width: list.width
        height: list.contentHeight
        color: Qt.lighter(theme.default_bg_color, 1.25)
    }
    Rectangle {
        objectName: "focusFrame"
        z: 0.5
        y: list.originY
        width: list.width
        height: list.contentHeight
        visible: list.activeFocus
        color: "transparent"
        border.width: 2
        border.color: theme.default_selected_color_intense
        opacity: 0.7
    }

    highlight: Rectangle {
        objectName: "listHighlight"
        width: list.currentItem ? list.currentItem.width : 0
        height: list.currentItem ? list.currentItem.height : 0
        color: theme.default_selected_color
    }

    delegate: Item {
        id: row

        required property int index
        required property var model
        readonly property bool current: ListView.isCurrentItem

        width: parent ? parent.width : 125
        height: list.rowHeight

        Row {
            Item {
                width: list.leftSpacerWidth
                height: list.rowHeight
            }
            Text {
                objectName: "firstText"
                width: list.colWidths[0]
                height: list.rowHeight
                text: row.model.first ?? ""
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                font: theme.default_font
                color: row.current ? "white" : theme.default_text_color
            }
            Text {
                objectName: "secondText"
                width: list.colWidths[1]
                height: list.rowHeight
                text: row.model.second ?? ""
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                font: theme.default_font
                color: row.current ? "white" : theme.default_text_color
            }
        }
        FocusHighlight {
            objectName: "rowFocusHighlight"
            anchors.fill: parent
            visible: row.current && list.activeFocus
        }
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton
            onClicked: {
                list.currentIndex = row.index
                list.forceActiveFocus(Qt.MouseFocusReason)
            }
        }
    }

    ScrollBar.vertical: CustomScrollBar {
        objectName: "listScrollBar"
        policy: ScrollBar.AlwaysOn
    }
}
