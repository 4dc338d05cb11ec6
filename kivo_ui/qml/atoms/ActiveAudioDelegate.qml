import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl as QQCImpl
import com.velmoraworks.kivo_ui

// One active audio player: pin, name, played part and times, a click-to-seek
// area and a play/stop button. It writes the pin and a seek into its row;
// play and stop go out as signals for whoever owns the players.
Item {
    id: root

    required property var model

    property alias background: middle
    property var theme: ownTheme

    signal playTrack(int playerId)
    signal stopTrack(int playerId, bool isUrgent)
    signal setPosition(int playerId, real position)

    function formatTime(time) {
        const minutes = Math.floor(time / 60)
        const seconds = Math.floor(time % 60)
        return minutes + ":" + (seconds < 10 ? "0" : "") + seconds
    }

    function toggleIsPlaying() {
        if (model.isPlaying)
            stopTrack(model.id, false)
        else
            playTrack(model.id)
    }

    // A click in the first or last second goes to the very start or end.
    function seek(x) {
        const duration = model.duration
        if (!(duration > 0))
            return
        const fraction = x / middle.width
        const time = fraction * duration
        let position = fraction
        if (time < 1)
            position = 0
        else if (duration - time < 1)
            position = 1
        model.progress = position
        setPosition(model.id, position)
    }

    function togglePin() {
        model.isPinned = !model.isPinned
        pinIcon.source = "qrc:/images/keep.svg"
    }

    KivoTheme { id: ownTheme }

    Button {
        id: pinButton
        objectName: "pinButton"
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: 48
        height: 48
        hoverEnabled: true
        focusPolicy: Qt.NoFocus
        background: Item {}
        contentItem: Item {
            Image {
                id: pinIcon
                objectName: "pinIcon"
                anchors.centerIn: parent
                width: 20
                height: 20
                sourceSize: Qt.size(20, 20)
                fillMode: Image.PreserveAspectFit
                source: "qrc:/images/keep.svg"
                visible: root.model.isPinned
            }
            // Grey while the row is not pinned: the same picture, tinted once.
            QQCImpl.ColorImage {
                objectName: "pinTint"
                anchors.fill: pinIcon
                source: pinIcon.source
                sourceSize: pinIcon.sourceSize
                fillMode: pinIcon.fillMode
                color: "#5a5a5a"
                visible: !root.model.isPinned
            }
        }

        onClicked: root.togglePin()
        onHoveredChanged: {
            if (hovered && root.model.isPinned)
                pinIcon.source = "qrc:/images/keep_off.svg"
            else if (!hovered)
                pinIcon.source = "qrc:/images/keep.svg"
        }
    }

    Item {
        id: middle
        objectName: "seekArea"
        anchors.left: pinButton.right
        anchors.right: playArea.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom

        Rectangle {
            objectName: "playedPart"
            width: Math.max(0, Math.min(1, root.model.progress)) * middle.width
            height: parent.height
            color: "#10FFFFFF"
        }

        Column {
            anchors.fill: parent
            anchors.margins: 5
            spacing: 5

            Text {
                objectName: "nameText"
                width: parent.width
                text: root.model.name ? root.model.name : "Name not set"
                color: root.theme.light_text_color
                font.pixelSize: root.theme.default_font.pixelSize
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
            Text {
                objectName: "timeText"
                width: parent.width
                text: root.model.duration > 0
                      ? root.formatTime(root.model.progress * root.model.duration) + " / "
                        + root.formatTime(root.model.duration)
                      : "0:00 / 0:00"
                color: root.theme.default_text_color
                font.pixelSize: root.theme.small_font.pixelSize
                verticalAlignment: Text.AlignVCenter
            }
        }

        MouseArea {
            anchors.fill: parent
            onClicked: (mouse) => root.seek(mouse.x)
        }
    }

    Item {
        id: playArea
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 40

        SfxPlayButton {
            id: playButton
            objectName: "playButton"
            anchors.centerIn: parent
            width: 28
            height: 28
            playing: root.model.isPlaying
            buttonManagesState: false

            MouseArea {
                anchors.fill: parent
                onClicked: {
                    playButton.handleClick(root.model.isPlaying)
                    root.toggleIsPlaying()
                }
            }
        }
    }
}
