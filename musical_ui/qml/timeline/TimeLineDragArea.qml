import QtQuick

// Mouse area of the timeline's point items: once the pointer has gone the
// drag distance it moves its target sideways, and it tells when such a drag
// ends. The click that ends a drag is not reported as a tap.
MouseArea {
    id: area

    property Item target: parent
    property bool dragEnabled: true
    property bool moving: false
    property real pressSceneX: 0
    property real startX: 0
    property bool justDragged: false

    signal tapped()
    signal dragFinished()

    preventStealing: true

    onPressed: function(mouse) {
        pressSceneX = area.mapToItem(null, mouse.x, mouse.y).x
        startX = target.x
        moving = false
        justDragged = false
    }
    onPositionChanged: function(mouse) {
        if (!pressed || !dragEnabled)
            return
        const delta = area.mapToItem(null, mouse.x, mouse.y).x - pressSceneX
        if (!moving && Math.abs(delta) < Qt.styleHints.startDragDistance)
            return
        moving = true
        target.x = startX + delta
    }
    onReleased: {
        if (!moving)
            return
        moving = false
        justDragged = true
        dragFinished()
    }
    onClicked: {
        if (justDragged) {
            justDragged = false
            return
        }
        tapped()
    }
}
