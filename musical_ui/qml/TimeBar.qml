import QtQuick

// One bar or beat line of the ruler with its label. The label sits inside
// the line, so fading the line fades its label too; the item is as wide as
// the label, which is what the ruler's collision test measures.
Item {
    id: timeBar

    property string barLabel: ""
    property int basePos: 0
    property real viewScale: 1.0
    property bool isBar: true
    property color barColor: Qt.lighter("#282828", isBar ? 2 : 1.3)
    property color labelColor: isBar ? "white" : Qt.lighter("#282828", 1.6)
    property bool isEndBar: false
    property bool showLabel: true

    // A ruler has a thousand lines or more: the fade animation and the end
    // mark are made only for the lines that need them. One animation serves
    // both directions; a fade already running the asked way goes on.
    property var fade: null
    property var endMark: null

    function fadeTo(opacity) {
        if (!fade) {
            fade = Qt.createComponent("TimeBarFade.qml").createObject(timeBar, { target: line })
            fade.finished.connect(function() {
                if (fade.to === 0) {
                    line.visible = false
                    timeBar.visible = false
                }
            })
        }
        if (fade.running && fade.to === opacity)
            return
        fade.stop()
        fade.to = opacity
        fade.start()
    }

    function fadeInMethod() {
        visible = true
        line.visible = true
        fadeTo(1)
    }

    function fadeOutMethod() {
        if (line.opacity === 0)
            return
        fadeTo(0)
    }

    onIsEndBarChanged: {
        if (isEndBar && !endMark) {
            endMark = Qt.createComponent("TimeBarEndMark.qml").createObject(line, {
                objectName: "endMark", color: Qt.binding(function() { return timeBar.barColor })
            })
        }
        if (endMark)
            endMark.visible = isEndBar
    }

    x: basePos * viewScale
    width: label.implicitWidth + 4
    height: parent ? parent.height : 0

    Rectangle {
        id: line
        objectName: "line"
        width: 1
        height: parent.height
        color: timeBar.barColor

        Text {
            id: label
            objectName: "label"
            x: 3
            y: 10
            text: timeBar.barLabel
            textFormat: Text.PlainText
            font.pixelSize: 10
            color: timeBar.labelColor
            visible: timeBar.showLabel
        }
    }
}
