import QtQuick
import QtQuick.Controls
import com.velmoraworks.kivo_ui

// The active audio players of the host's model, one row each. Play and stop
// go to the model's own functions; seeks go out as `setPosition`.
Item {
    id: root

    property alias model: list.model
    property Item background: backgroundRect
    property Component delegate: defaultRow
    property var theme: ownTheme

    signal setPosition(int playerId, real position)

    implicitWidth: 200
    implicitHeight: 300

    KivoTheme { id: ownTheme }

    Rectangle {
        id: backgroundRect
        anchors.fill: parent
        color: root.theme.default_bg_color
    }

    Component {
        id: defaultRow

        ActiveAudioDelegate {
            width: list.width - (scrollBar.visible ? scrollBar.width : 0)
            height: 40
            theme: root.theme
            // Inside a row `model` is the row's data; the functions belong to
            // the list's model itself.
            onPlayTrack: (playerId) => list.model.playTrack(playerId)
            onStopTrack: (playerId, isUrgent) => list.model.stopTrack(playerId, isUrgent)
            onSetPosition: (playerId, position) => root.setPosition(playerId, position)
        }
    }

    ListView {
        id: list
        objectName: "activeAudioListView"
        anchors.fill: parent
        spacing: 5
        clip: true
        delegate: root.delegate
        ScrollBar.vertical: CustomScrollBar { id: scrollBar }
    }
}
