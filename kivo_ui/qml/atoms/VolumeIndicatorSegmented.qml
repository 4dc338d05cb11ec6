import QtQuick
import QtQuick.Layouts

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

    // The glow's strength at `position` (0 to 1) along a lit part `width`
    // pixels wide: a blurred edge of 7.25 px (sigma) from either end.
    function glowColor(position, width) {
        const x = position * width
        const strength = 0.26 * (edgeShade(x) + edgeShade(width - x))
        return Qt.rgba(1, 1, 0, Math.min(1, strength))
    }
    // The share of a Gaussian (sigma 7.25 px) beyond an edge `distance`
    // pixels away, with the edge half a pixel out.
    function edgeShade(distance) {
        const t = (distance + 0.5) / (7.25 * Math.SQRT2)
        // erfc(t) / 2 for t >= 0 (Abramowitz and Stegun 7.1.26).
        const k = 1 / (1 + 0.3275911 * t)
        const erfc = k * (0.254829592 + k * (-0.284496736 + k * (1.421413741 + k * (-1.453152027 + k * 1.061405429))))
                * Math.exp(-t * t)
        return erfc / 2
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

        // The segments' lit parts show and hide as the level moves, many
        // times a second while playing, and the reading gets new text. Each
        // item shown or hidden, each new text, would make the window sort
        // its whole scene again for the next frame; under a clip of their
        // own only these parts are.
        Item {
            id: segmentRow
            objectName: "segmentRow"
            clip: true
            Layout.fillWidth: true
            Layout.preferredHeight: meter.segmentHeight
            Layout.alignment: Qt.AlignVCenter

            Repeater {
                model: meter.segments

                Rectangle {
                    id: segment
                    required property int index
                    readonly property real start: index / meter.segments

                    // On whole pixels, so that every gap is `spacing` pixels
                    // wide on each scene graph: the software one would
                    // close a gap that falls between two pixels.
                    x: Math.round(index * (meter.segmentWidth + meter.spacing))
                    width: Math.round(index * (meter.segmentWidth + meter.spacing) + meter.segmentWidth) - x
                    height: segmentRow.height
                    radius: meter.radius
                    color: meter.darkSegmentColor

                    Rectangle {
                        id: lit
                        objectName: "lit"
                        width: Math.max(0, Math.min(segment.width, meter.litWidth(segment.index)))
                        height: parent.height
                        radius: meter.radius
                        // Worked out again only when the fill crosses the
                        // segment's start, not at every level.
                        readonly property bool reached: meter.fill > segment.start
                        color: reached ? meter.interpolateColor(meter.startColor, meter.endColor, segment.start) : "#444"
                        visible: width > 0
                    }
                    // A yellow glow in from the lit part's ends, drawn as a
                    // gradient: a blur effect here cost offscreen passes on
                    // every level update.
                    Rectangle {
                        objectName: "glow"
                        anchors.fill: lit
                        radius: meter.radius
                        visible: meter.enableInnerGlow && lit.visible
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: meter.glowColor(0, lit.width) }
                            GradientStop { position: 1 / 11; color: meter.glowColor(1 / 11, lit.width) }
                            GradientStop { position: 2 / 11; color: meter.glowColor(2 / 11, lit.width) }
                            GradientStop { position: 3 / 11; color: meter.glowColor(3 / 11, lit.width) }
                            GradientStop { position: 4 / 11; color: meter.glowColor(4 / 11, lit.width) }
                            GradientStop { position: 5 / 11; color: meter.glowColor(5 / 11, lit.width) }
                            GradientStop { position: 6 / 11; color: meter.glowColor(6 / 11, lit.width) }
                            GradientStop { position: 7 / 11; color: meter.glowColor(7 / 11, lit.width) }
                            GradientStop { position: 8 / 11; color: meter.glowColor(8 / 11, lit.width) }
                            GradientStop { position: 9 / 11; color: meter.glowColor(9 / 11, lit.width) }
                            GradientStop { position: 10 / 11; color: meter.glowColor(10 / 11, lit.width) }
                            GradientStop { position: 1; color: meter.glowColor(1, lit.width) }
                        }
                    }
                }
            }
        }
        Text {
            objectName: "reading"
            clip: true
            Layout.preferredWidth: 35
            text: meter.reading
            horizontalAlignment: Text.AlignRight
            font.pixelSize: 10
            color: "silver"
        }
    }
}
