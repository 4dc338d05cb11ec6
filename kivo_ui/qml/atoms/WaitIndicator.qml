import QtQuick

// Small pie that fills clockwise over a given number of seconds and then
// hides itself.
Rectangle {
    id: indicator

    property real progress: 0
    property real angle: 0
    property real totalTime: 10.0
    property real startTime: 0
    property alias timer: ticker
    property color pieColor: "#219ebc"

    function start(timeInSec) {
        if (!(timeInSec > 0))
            return
        totalTime = timeInSec
        ticker.start()
        visible = true
    }

    function stop() {
        ticker.stop()
        visible = false
    }

    width: 32
    height: 32
    color: "transparent"
    visible: false

    Timer {
        id: ticker
        interval: 50
        repeat: true
        onRunningChanged: {
            if (running)
                indicator.startTime = Date.now()
        }
        onTriggered: {
            indicator.progress = (Date.now() - indicator.startTime) / 1000 / indicator.totalTime
            if (indicator.progress >= 1) {
                indicator.progress = 1
                indicator.stop()
            }
            indicator.angle = indicator.progress * 360
            pie.requestPaint()
        }
    }

    Canvas {
        id: pie
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.clearRect(0, 0, width, height)
            const cx = width / 2
            const cy = height / 2
            const begin = -Math.PI / 2
            ctx.beginPath()
            ctx.moveTo(cx, cy)
            ctx.arc(cx, cy, width / 2, begin, begin + indicator.angle * Math.PI / 180, false)
            ctx.lineTo(cx, cy)
            ctx.closePath()
            ctx.fillStyle = indicator.pieColor
            ctx.fill()
        }
    }
}
