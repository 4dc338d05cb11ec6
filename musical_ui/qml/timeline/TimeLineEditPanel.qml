import QtQuick
import com.velmoraworks.kivo_ui

// The framed timeline strip of the music edit page.
Rectangle {
    id: panel

    KivoTheme { id: theme }

    property alias timelineControl: timeline

    implicitHeight: 220
    color: theme.default_bg_color
    clip: true

    TimeLine {
        id: timeline
        objectName: "timeline"
        width: panel.width
        height: 220
    }

    BasicBevel {}
}
