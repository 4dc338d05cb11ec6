import QtQuick

// Translucent overlay a control shows over itself while it has active focus.
Item {
    KivoTheme { id: theme }

    Rectangle {
        anchors.fill: parent
        color: theme.default_selected_color_intense
        border.color: "transparent"
        border.width: 1
        opacity: 0.7
    }
}
