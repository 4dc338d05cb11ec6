import QtQuick

// A caesura on the timeline's edits row.
Item {
    id: caesura

    property real viewScale: 1.0
    property int basePosition: 0
    property bool editable: false
    property bool selected: false

    signal clicked()
    signal doubleClicked()
    signal dragged(int start, int end)

    // A drag sets x by hand; a new position or scale places the item again.
    function place() {
        x = Qt.binding(function() { return caesura.viewScale * caesura.basePosition })
    }

    width: 11
    height: 16
    x: viewScale * basePosition
    z: x
    onViewScaleChanged: place()
    onBasePositionChanged: place()

    Image {
        x: 1
        y: 3
        width: 10
        height: 10
        source: "qrc:/images/caesura.svg"
        sourceSize: Qt.size(20, 20)
        fillMode: Image.PreserveAspectFit
    }

    TimeLineDragArea {
        objectName: "mouseArea"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        dragEnabled: caesura.editable
        onTapped: caesura.clicked()
        onDoubleClicked: caesura.doubleClicked()
        onDragFinished: {
            caesura.dragged(Math.trunc(caesura.x / caesura.viewScale),
                            Math.trunc((caesura.x + 11) / caesura.viewScale))
        }
    }

    Rectangle {
        objectName: "selectionFrame"
        anchors.fill: parent
        visible: caesura.selected
        color: "transparent"
        border.color: "white"
        border.width: 1
        radius: 3
        opacity: 0.7
    }
}
