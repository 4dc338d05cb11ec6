import QtQuick

// The second, wider stroke of the double line at the song's end.
Rectangle {
    x: 3
    width: 3
    height: parent ? parent.height : 0
}
