import QtQuick
import QtQuick.Controls

// Dark tool tip of the module's controls.
ToolTip {
    id: control

    KivoTheme { id: theme }

    text: ""

    contentItem: Text {
        text: control.text
        font: theme.default_font
        color: theme.light_text_color
    }
    background: Rectangle {
        color: theme.lighter_bg_color_popup
        border.color: theme.light_border_color
        border.width: 1
    }
}
