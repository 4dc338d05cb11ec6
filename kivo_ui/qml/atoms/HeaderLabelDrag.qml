import QtQuick

// An 8-pixel grip right of a header column: dragged sideways, it sets the
// column's width (desiredWidth) between minWidth and 1024 pixels. The holder
// sizes the column from desiredWidth and has an item `statusLabel`, whose
// height sets the grip line's.
Item {
    id: grip

    KivoTheme { id: theme }

    property var controlToLeft: null
    property var controlToFarLeft: null
    property int colSpacing: 3
    property int minWidth: 40
    property int desiredWidth: 40

    readonly property real labelHeight: typeof statusLabel !== "undefined" && statusLabel ? statusLabel.height : 0

    // Follows the column until the first drag; then stays where dropped.
    x: controlToLeft ? controlToLeft.x + controlToLeft.width + colSpacing : 0
    y: 0
    width: 8
    height: labelHeight

    // The column width for the grip at gripX, held to minWidth ... 1024
    // while dragging and on release alike.
    function widthFor(gripX) {
        const farLeftEnd = controlToFarLeft ? controlToFarLeft.x + controlToFarLeft.width : 0
        return Math.min(1024, Math.max(minWidth, gripX - farLeftEnd - colSpacing + 1))
    }

    Rectangle {
        objectName: "gripLine"
        x: 0
        y: 2
        width: 2
        height: Math.max(0, grip.labelHeight - 4)
        color: theme.bevel_light_color
    }

    MouseArea {
        id: dragArea
        objectName: "gripArea"
        anchors.fill: parent
        cursorShape: Qt.SizeHorCursor
        drag.target: grip
        drag.axis: Drag.XAxis
        // From the first press on the grip stays where the user leaves it,
        // whatever the column's width becomes.
        onPressed: grip.x = grip.x
        onReleased: grip.desiredWidth = grip.widthFor(grip.x)
    }

    onXChanged: {
        if (dragArea.drag.active)
            desiredWidth = widthFor(x)
    }
}
