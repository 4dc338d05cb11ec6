import QtQuick

// The playhead: a thin line across the whole strip at its base position.
Item {
    id: playhead

    property int basePos: 0
    property real viewScale: 1.0

    x: basePos * viewScale
    width: 1
    height: parent ? parent.height : 0

    Rectangle {
        width: 1
        height: parent.height
        color: "#26A5DE"
    }
}
