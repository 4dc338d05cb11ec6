import QtQuick
import QtQuick.Controls

// Dark scroll bar, shown also when everything fits.
ScrollBar {
    id: control

    KivoTheme { id: theme }

    policy: ScrollBar.AlwaysOn

    background: Rectangle {
        implicitWidth: 20
        implicitHeight: 20
        color: Qt.lighter(theme.default_bg_color, 0.7)
    }

    contentItem: Rectangle {
        implicitWidth: 20
        implicitHeight: 20
        color: control.hovered ? theme.default_selected_color : theme.lighter_bg_color_popup

        BasicBevel {}
    }
}
