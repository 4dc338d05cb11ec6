import QtQuick

// Raised frame: light top and left, dark right and a dark line just below the
// parent. Edge colours follow the parent's colour.
Item {
    id: bevel
    anchors.fill: parent

    KivoTheme { id: theme }

    property int bevel_width: 1
    property color bevel_dark_color: bevel.parentColor(0.9)
    property color bevel_light_color: bevel.parentColor(1.3)
    property bool hide_left: false
    property bool hide_top: false
    property bool hide_bottom: false
    property alias bgcolor: fill.color
    property alias bgvisible: fill.visible

    // A parent without a colour gives transparent edges.
    function parentColor(factor) {
        if (!parent || parent.color === undefined)
            return "transparent"
        return Qt.lighter(parent.color, factor)
    }

    Rectangle {
        id: fill
        anchors.fill: parent
        color: "white"
        visible: false
    }
    Rectangle {
        anchors.right: parent.right
        width: theme.bevel_width
        height: parent.height
        color: bevel.bevel_dark_color
    }
    Rectangle {
        anchors.left: parent.left
        width: theme.bevel_width
        height: parent.height
        color: bevel.bevel_light_color
        visible: !bevel.hide_left
    }
    Rectangle {
        anchors.top: parent.top
        width: parent.width
        height: theme.bevel_width
        color: bevel.bevel_light_color
        visible: !bevel.hide_top
    }
    Rectangle {
        y: parent.height
        width: parent.width
        height: bevel.bevel_width
        color: bevel.bevel_dark_color
        visible: !bevel.hide_bottom
    }
}
