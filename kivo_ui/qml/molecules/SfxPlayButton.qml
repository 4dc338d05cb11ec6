import QtQuick

// Drawn face of a play/stop button: a green triangle, or a red square while
// playing. It takes no clicks itself; its user lays a mouse area over it.
Item {
    id: root

    property bool playing: false
    // False when the user binds `playing` itself; handleClick then leaves it.
    property bool buttonManagesState: true

    implicitWidth: 24
    implicitHeight: 24

    function handleClick(isPlaying) {
        if (buttonManagesState)
            playing = isPlaying
    }

    function clearCanvas(canvas) {
        eraseSurface(canvas)
        canvas.requestPaint()
    }

    function eraseSurface(canvas) {
        const ctx = canvas.getContext("2d")
        ctx.reset()
        ctx.clearRect(0, 0, canvas.width, canvas.height)
    }

    function drawPlayButton(canvas) {
        const ctx = canvas.getContext("2d")
        const w = canvas.width
        const h = canvas.height
        ctx.fillStyle = "green"
        ctx.beginPath()
        ctx.moveTo(w / 4, h / 4)
        ctx.lineTo(w / 4, 3 * h / 4)
        ctx.lineTo(3 * w / 4, h / 2)
        ctx.closePath()
        ctx.fill()
    }

    function drawStopButton(canvas) {
        const ctx = canvas.getContext("2d")
        ctx.fillStyle = "red"
        ctx.fillRect(canvas.width / 4, canvas.height / 4, canvas.width / 2, canvas.height / 2)
    }

    onPlayingChanged: face.requestPaint()

    Canvas {
        id: face
        objectName: "face"
        anchors.fill: parent

        onPaint: {
            // Not clearCanvas: asking for a repaint from inside the paint
            // would paint for ever.
            root.eraseSurface(face)
            if (root.playing)
                root.drawStopButton(face)
            else
                root.drawPlayButton(face)
        }
    }
}
