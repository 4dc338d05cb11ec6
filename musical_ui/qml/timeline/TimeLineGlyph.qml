import QtQuick

// The glyph of an OSC cue, centred on its position; dimmed and not to be
// opened while OSC is switched off.
Item {
    id: glyph

    property real viewScale: 1
    property int basePosition: 0
    property bool editable: false
    property bool selected: false
    property bool enableOsc: true
    property string glyphPath: "qrc:/images/sfx.svg"

    signal clicked()
    signal doubleClicked()
    signal dragged(int start, int end)

    // A drag sets x by hand; a new position or scale places the item again.
    function place() {
        x = Qt.binding(function() { return glyph.viewScale * glyph.basePosition - 10 })
    }

    width: 20
    height: 20
    x: viewScale * basePosition - 10
    z: 5000
    onViewScaleChanged: place()
    onBasePositionChanged: place()

    Image {
        objectName: "glyphImage"
        anchors.fill: parent
        source: glyph.glyphPath
        sourceSize: Qt.size(40, 40)
        fillMode: Image.PreserveAspectFit
        opacity: glyph.enableOsc ? 1 : 0.3
    }

    TimeLineDragArea {
        objectName: "mouseArea"
        anchors.fill: parent
        enabled: glyph.editable
        onTapped: glyph.clicked()
        onDoubleClicked: {
            if (glyph.enableOsc)
                glyph.doubleClicked()
        }
        // The glyph is drawn centred on its position: its centre is where
        // it was dropped.
        onDragFinished: glyph.dragged(Math.trunc((glyph.x + glyph.width / 2) / glyph.viewScale),
                                      Math.trunc((glyph.x + glyph.width) / glyph.viewScale))
    }

    Rectangle {
        objectName: "selectionFrame"
        anchors.fill: parent
        visible: glyph.selected
        color: "transparent"
        border.color: "white"
        border.width: 1
        radius: 3
        opacity: 0.7
    }
}
