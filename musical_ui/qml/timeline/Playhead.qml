import QtQuick

// The playhead: a thin line across the whole strip at its base position.
// While playing, the position comes about 30 times a second; the line glides
// from where it was drawn to each new position over the time between two of
// them, so it moves every frame. x itself is always the exact position.
Item {
    id: playhead

    property int basePos: 0
    property real viewScale: 1.0

    // Steps forward no longer than this (pixels) that follow the last one
    // within stepMsMax are glided; anything else is drawn at once.
    readonly property real glideMax: 64
    readonly property int stepMsMax: 250

    property int previousBase: 0
    property double previousMs: 0

    x: basePos * viewScale
    width: 1
    height: parent ? parent.height : 0

    onBasePosChanged: {
        const now = Date.now()
        const step = (basePos - previousBase) * viewScale
        const interval = now - previousMs
        glide.stop()
        const from = line.x - step
        if (step > 0 && interval <= stepMsMax && -from <= glideMax) {
            line.x = from
            // A little longer than the time to the next report, so the
            // animation runs on through it: an animation starting anew
            // asks every window of the application for a frame.
            glide.duration = Math.min(150, Math.max(10, interval * 1.5))
            glide.start()
        } else {
            line.x = 0
        }
        previousBase = basePos
        previousMs = now
    }
    onViewScaleChanged: {
        glide.stop()
        line.x = 0
    }

    Rectangle {
        id: line
        objectName: "playheadLine"
        width: 1
        height: parent.height
        color: "#26A5DE"
    }

    NumberAnimation {
        id: glide
        target: line
        property: "x"
        to: 0
    }
}
