import QtQuick
import com.velmoraworks.kivo_ui

// A round lamp: lit, off, or in the learning colour while a MIDI command is
// being learned.
Rectangle {
    id: lamp

    KivoTheme { id: theme }

    property int size: 16
    property bool value: false
    property bool learning: false

    width: size
    height: size
    radius: size / 2
    color: learning ? "#87CEEB" : (value ? theme.on_indicator_color : theme.off_indicator_color)
}
