import QtQuick
import QtQuick.Controls.impl as QQCImpl

// A click resolution as the user reads it: the note that clicks, then the
// clicks a bar as a number, which stays readable where the picture's own
// small digits do not. The black note heads are drawn white, tinted once
// when they load.
Row {
    id: root

    property int count: 0
    property int size: 20
    property alias font: number.font
    property color color: "white"

    spacing: Math.round(size / 4)

    QQCImpl.ColorImage {
        objectName: "noteHeadImage"
        y: Math.round((root.height - height) / 2)
        width: root.size
        height: root.size
        source: root.count > 0 ? "qrc:/images/notehead-" + root.count + ".svg" : ""
        sourceSize.width: root.size
        sourceSize.height: root.size
        color: root.color
    }

    Text {
        id: number
        objectName: "clickCountText"
        y: Math.round((root.height - height) / 2)
        text: root.count > 0 ? String(root.count) : ""
        color: root.color
    }
}
