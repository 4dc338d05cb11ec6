import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects

// Level meter of lit and unlit segments with a dB reading. value is linear:
// 1.0 is full scale, 0 silence. The fill puts x dB where the volume slider
// puts a gain of x dB.
Item {
    id: meter

    property real value: 0.0
    property int segments: 8
    property color startColor: "green"
    property color endColor: "lightgreen"
    property color darkSegmentColor: "#444"
    property int segmentHeight: 8
    property int spacing: Math.max(Math.ceil(segmentHeight * 0.10), Math.ceil(segmentRow.width / segments * 0.05))
    property int radius: Math.ceil(segmentHeight * 0.10)
    property bool enableInnerGlow: true

    readonly property real decibels: 20 * Math.log10(value)
    readonly property real fill: value > 0 ? Math.exp(decibels / 25) : 0
    readonly property string reading: value === 0 ? "-\u221e dB" : Math.round(decibels) + " dB"

    function interpolateColor(startColor, endColor, progress) {
        return Qt.rgba(startColor.r + (endColor.r - startColor.r) * progress,
                       startColor.g + (endColor.g - startColor.g) * progress,
                       startColor.b + (endColor.b - startColor.b) * progress,
                       startColor.a + (endColor.a - startColor.a) * progress)
    }

    function litWidth(index) {
        const start = index / segments
        if (start + 1 / segments < fill)
            return segmentWidth
        return (fill - start) * (segmentRow.width - spacing * (segments - 1))
    }

    readonly property real segmentWidth: (segmentRow.width - spacing * segments) / segments

    RowLayout {
        anchors.fill: parent
        anchors.margins: 2

        Item {
            id: segmentRow
            Layout.fillWidth: true
            Layout.preferredHeight: meter.segmentHeight
            Layout.alignment: Qt.AlignVCenter

            Repeater {
                model: meter.segments

                Rectangle {
                    id: segment
                    required property int index
                    readonly property real start: index / meter.segments

                    x: index * (meter.segmentWidth + meter.spacing)
                    width: meter.segmentWidth
                    height: segmentRow.height
                    radius: meter.radius
                    color: meter.darkSegmentColor

                    Rectangle {
                        id: lit
                        objectName: "lit"
                        width: Math.max(0, meter.litWidth(segment.index))
                        height: parent.height
                        radius: meter.radius
                        color: meter.fill > segment.start
                               ? meter.interpolateColor(meter.startColor, meter.endColor, segment.start) : "#444"
                        visible: width > 0
                    }
                    InnerShadow {
                        anchors.fill: lit
                        source: lit
                        color: "yellow"
                        radius: 22
                        samples: 32
                        horizontalOffset: 0
                        verticalOffset: 0
                        cached: true
                        smooth: true
                        visible: meter.enableInnerGlow && lit.visible
                    }
                }
            }
        }
        Text {
            objectName: "reading"
            Layout.preferredWidth: 35
            text: meter.reading
            horizontalAlignment: Text.AlignRight
            font.pixelSize: 10
            color: "silver"
        }
    }
}
