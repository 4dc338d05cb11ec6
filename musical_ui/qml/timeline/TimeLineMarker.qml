import QtQuick
import com.velmoraworks.kivo_ui

// A text label on the timeline: a marker, key, tempo or meter. With the label
// hidden (too close to the next one) a small diamond stands in for it and
// shows the text as a tool tip.
Item {
    id: marker

    property real viewScale: 1.0
    property int basePosition: 0
    property string labelText: "Label"
    property bool visibleLabel: true
    property int diamondSize: 8
    property int diamondHeight: 4
    property color textColorDefault: "white"
    property color textColorHover: "white"
    property color backgroundColorDefault: "#404040"
    property color backgroundColorHover: "white"
    property bool editable: false
    property bool selected: false
    property bool doHighlight: true
    // Markers close together take turns: 0 on the row, 1 just below it.
    property int lane: 0
    property int laneHeight: 12

    readonly property bool labelHovered: labelArea.containsMouse
    readonly property bool diamondHovered: diamondArea.containsMouse

    signal clicked()
    signal doubleClicked()
    signal dragged(int start, int end)

    // A drag sets x by hand; a new position or scale places the item again.
    function place() {
        x = Qt.binding(function() { return marker.viewScale * marker.basePosition })
    }

    function reportDrag() {
        dragged(Math.trunc(x / viewScale), Math.trunc((x + width) / viewScale))
    }

    width: metrics.advanceWidth + 5
    height: visibleLabel ? 20 : diamondHeight
    x: viewScale * basePosition
    y: lane * laneHeight
    z: 16000
    onViewScaleChanged: place()
    onBasePositionChanged: place()

    TextMetrics {
        id: metrics
        font: label.font
        text: label.text
    }

    Text {
        id: label
        objectName: "label"
        visible: marker.visibleLabel
        text: marker.labelText + " "
        font.pixelSize: 10
        color: marker.labelHovered && marker.doHighlight && marker.editable
               ? marker.textColorHover : marker.textColorDefault
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: -2
    }

    TimeLineDragArea {
        id: labelArea
        objectName: "labelArea"
        anchors.fill: parent
        enabled: marker.visibleLabel
        hoverEnabled: true
        cursorShape: marker.editable ? Qt.PointingHandCursor : Qt.ArrowCursor
        target: marker
        dragEnabled: marker.editable
        onTapped: {
            if (marker.editable)
                marker.clicked()
        }
        onDoubleClicked: marker.doubleClicked()
        onDragFinished: marker.reportDrag()
    }

    Rectangle {
        objectName: "labelFrame"
        anchors.fill: parent
        visible: (marker.selected && marker.visibleLabel) || (marker.labelHovered && marker.editable)
        color: "transparent"
        border.color: marker.labelHovered && marker.editable && !marker.selected ? "gray" : "white"
        border.width: 1
        radius: 3
        opacity: 0.7
    }

    Rectangle {
        id: diamond
        objectName: "diamond"
        visible: !marker.visibleLabel
        width: marker.diamondSize
        height: marker.diamondSize
        x: -marker.diamondSize / 2
        y: marker.height / 2 + marker.diamondHeight / 2
        rotation: 45
        border.color: "#515151"
        border.width: 1
        color: marker.diamondHovered && marker.doHighlight && marker.editable
               ? marker.backgroundColorHover : marker.backgroundColorDefault

        Rectangle {
            anchors.fill: parent
            visible: marker.selected
            color: "transparent"
            border.color: "white"
            border.width: 1
            radius: 1
            opacity: 0.7
        }

        TimeLineDragArea {
            id: diamondArea
            objectName: "diamondArea"
            anchors.fill: parent
            enabled: diamond.visible
            hoverEnabled: true
            target: marker
            onTapped: {
                if (marker.editable)
                    marker.clicked()
            }
            onDragFinished: {
                if (marker.editable)
                    marker.reportDrag()
                else
                    marker.place() // nothing moves: back to where the label belongs
            }
        }
    }

    // Made while the diamond is hovered: a strip has many labels and a tool
    // tip is heavy to make.
    Loader {
        objectName: "toolTipLoader"
        active: marker.diamondHovered
        sourceComponent: KivoToolTip {
            objectName: "toolTip"
            text: marker.labelText
            visible: true
            y: -1.1 * height
        }
    }
}
