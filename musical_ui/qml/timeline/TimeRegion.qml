import QtQuick

// A ranged edit on the timeline. When editable, the body moves the whole
// region and the two edge handles move one edge; each drag is reported on
// release in base pixels.
Rectangle {
    id: region

    property real viewScale: 1.0
    property color baseColor: "#6e3493"
    property real basePosition: 0
    property real baseWidth: 150
    property bool editable: false
    property bool selected: false
    // The x as last laid out; an edge drag keeps it while the width changes.
    property real xPos: 0

    readonly property int handleWidth: 3
    readonly property color borderColor: Qt.lighter(baseColor, 1.1)

    signal clicked()
    signal doubleClicked()
    signal dragged(int start, int end, bool adjustLeft, bool adjustRight)
    signal basePositionSet(int pos)
    signal viewScaleSet(double scale)

    x: basePosition * viewScale
    width: baseWidth * viewScale
    height: parent ? parent.height : 50
    z: x
    opacity: 0.7
    radius: 3
    color: bodyArea.containsMouse ? Qt.lighter(baseColor, 1.3) : baseColor
    border.width: 1
    border.color: borderColor

    // A drag sets x by hand; a new position or scale places the region again.
    function relayout() {
        x = Qt.binding(function() { return region.basePosition * region.viewScale })
        rightHandle.x = width - handleWidth
        xPos = x
    }

    function sceneX(area, mouse) {
        return area.mapToItem(null, mouse.x, mouse.y).x
    }

    function report(start, end, adjustLeft, adjustRight) {
        dragged(Math.trunc(start), Math.trunc(end), adjustLeft, adjustRight)
    }

    onBasePositionSet: function(pos) {
        basePosition = pos
        relayout()
    }
    onViewScaleSet: function(scale) {
        viewScale = scale
        relayout()
    }
    Component.onCompleted: relayout()

    MouseArea {
        id: bodyArea
        objectName: "bodyArea"

        property real pressSceneX: 0
        property real startX: 0
        property bool moving: false
        property bool justDragged: false

        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true
        cursorShape: Qt.PointingHandCursor

        onPressed: function(mouse) {
            pressSceneX = region.sceneX(bodyArea, mouse)
            startX = region.x
            moving = false
            justDragged = false
        }
        onPositionChanged: function(mouse) {
            if (!pressed || !region.editable)
                return
            const delta = region.sceneX(bodyArea, mouse) - pressSceneX
            if (!moving && Math.abs(delta) < Qt.styleHints.startDragDistance)
                return
            moving = true
            region.x = startX + delta
            region.xPos = region.x
            rightHandle.x = region.width - region.handleWidth
        }
        onReleased: {
            if (!moving)
                return
            moving = false
            justDragged = true
            region.report(region.x / region.viewScale, (region.x + region.width) / region.viewScale,
                          false, false)
        }
        onClicked: {
            if (justDragged) {
                justDragged = false
                return
            }
            region.clicked()
        }
        onDoubleClicked: region.doubleClicked()
    }

    Rectangle {
        id: leftHandle
        objectName: "leftHandle"
        x: 0
        width: region.handleWidth
        height: region.height
        color: region.borderColor

        MouseArea {
            id: leftArea

            property real pressSceneX: 0
            property real startX: 0
            property real startRight: 0
            property bool moving: false

            anchors.fill: parent
            enabled: region.editable
            hoverEnabled: true
            preventStealing: true
            cursorShape: Qt.SplitHCursor

            onPressed: function(mouse) {
                pressSceneX = region.sceneX(leftArea, mouse)
                startX = region.xPos
                startRight = rightHandle.x
                moving = false
            }
            onPositionChanged: function(mouse) {
                if (!pressed)
                    return
                const delta = region.sceneX(leftArea, mouse) - pressSceneX
                if (!moving && Math.abs(delta) < Qt.styleHints.startDragDistance)
                    return
                moving = true
                // The left edge stops one handle short of the right handle.
                const shift = Math.min(delta, startRight - region.handleWidth)
                rightHandle.x = startRight - shift
                region.baseWidth = (rightHandle.x + region.handleWidth) / region.viewScale
                region.xPos = startX + shift
                region.x = region.xPos
            }
            onReleased: {
                if (!moving)
                    return
                moving = false
                const end = (region.x + region.width) / region.viewScale
                region.report(Math.min(region.x / region.viewScale, end - 3), end, true, false)
            }
        }
    }

    Rectangle {
        id: rightHandle
        objectName: "rightHandle"
        width: region.handleWidth
        height: region.height
        color: region.borderColor

        MouseArea {
            id: rightArea

            property real pressSceneX: 0
            property real startRight: 0
            property bool moving: false

            anchors.fill: parent
            enabled: region.editable
            hoverEnabled: true
            preventStealing: true
            cursorShape: Qt.SplitHCursor

            onPressed: function(mouse) {
                pressSceneX = region.sceneX(rightArea, mouse)
                startRight = rightHandle.x
                moving = false
            }
            onPositionChanged: function(mouse) {
                if (!pressed)
                    return
                const delta = region.sceneX(rightArea, mouse) - pressSceneX
                if (!moving && Math.abs(delta) < Qt.styleHints.startDragDistance)
                    return
                moving = true
                rightHandle.x = Math.max(leftHandle.x + region.handleWidth, startRight + delta)
                region.baseWidth = (rightHandle.x + region.handleWidth) / region.viewScale
                region.x = region.xPos
            }
            onReleased: {
                if (!moving)
                    return
                moving = false
                region.report(region.x / region.viewScale, (region.x + region.width) / region.viewScale,
                              false, true)
            }
        }
    }

    Rectangle {
        objectName: "selectionFrame"
        anchors.fill: parent
        visible: region.selected
        color: "transparent"
        border.color: "white"
        border.width: 1
        radius: 3
        opacity: 0.7
    }
}
