import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects

// Packs the bubble buttons declared inside it side by side, one pixel apart,
// in a black frame with a soft drop shadow.
Item {
    id: bar

    default property alias contents: row.children
    property int pad: 0
    property int borderSize: 1
    property int shadowOffsetSize: 2

    width: row.implicitWidth + pad
    height: row.implicitHeight + pad

    Rectangle {
        id: frame
        x: bar.pad / 2
        y: bar.pad / 2
        width: row.implicitWidth + 2 * bar.borderSize
        height: row.implicitHeight + 2 * bar.borderSize
        color: "black"
        border.color: "black"
        border.width: bar.borderSize

        RowLayout {
            id: row
            x: bar.borderSize
            y: bar.borderSize
            spacing: 1
        }
    }

    DropShadow {
        // Blurred when it changes, not in every frame the window draws.
        cached: true
        anchors.fill: frame
        source: frame
        z: -5
        transparentBorder: true
        horizontalOffset: bar.shadowOffsetSize
        verticalOffset: bar.shadowOffsetSize
        radius: 8.0
        samples: 32
        spread: 0
        color: "#44000000"
    }
}
