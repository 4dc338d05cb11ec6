import QtQuick
import QtQuick.Layouts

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

    // The frame's shadow, drawn once as a picture whose middle stretches
    // with the frame: no blur to compile and run when the window shows.
    BorderImage {
        objectName: "frameShadow"
        x: frame.x + bar.shadowOffsetSize - 8
        y: frame.y + bar.shadowOffsetSize - 8
        z: -5
        width: frame.width + 16
        height: frame.height + 16
        border { left: 12; top: 12; right: 12; bottom: 12 }
        source: "qrc:/images/bubble_bar_shadow.png"
    }
}
