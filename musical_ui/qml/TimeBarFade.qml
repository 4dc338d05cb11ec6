import QtQuick

// The fade of one ruler line, made only when a line first fades.
NumberAnimation {
    property: "opacity"
    duration: 500
}
