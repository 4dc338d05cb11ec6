import QtQuick
import QtQuick.Layouts

// Why the tool refused its last request. Its two lines are kept free while
// there is none, so the window, fixed in size, has room when one comes.
Text {
    id: root

    objectName: "toolMessage"
    font: theme.small_font
    color: Qt.lighter(theme.caesuraColor, 1.5)
    wrapMode: Text.WordWrap
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    elide: Text.ElideRight
    maximumLineCount: 2
    Layout.fillWidth: true
    Layout.preferredHeight: Math.ceil(metrics.lineSpacing * 2)

    FontMetrics {
        id: metrics
        font: root.font
    }
}
