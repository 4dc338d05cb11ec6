import QtQuick
import QtQuick.Controls

// Separator line between groups of a KivoCustomMenu.
MenuSeparator {
    KivoTheme { id: theme }

    contentItem: Rectangle {
        implicitHeight: 1
        color: theme.light_border_color
    }
    background: Rectangle {
        implicitHeight: 8
        color: theme.lighter_bg_color_popup
    }
}
