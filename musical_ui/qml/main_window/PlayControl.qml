import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import com.velmoraworks.kivo_ui

// The transport bar: song steps, stop, play, pause and the flow-control exit,
// and, where the product shows it, the fade button whose held press offers
// other fade times.
Item {
    id: playControl

    KivoTheme {
        id: theme
    }

    property alias pauseEnabled: pauseButton.enabled
    property alias pauseToggled: pauseButton.toggled
    property alias stopToggled: stopButton.toggled
    property alias fadeEnabled: fadeButton.enabled
    property alias fadeToggled: fadeButton.toggled
    // Lights the Exit Vamp button.
    property bool highlightContinueButton: false
    property bool showFade: true

    signal play()
    signal stop()
    signal pause()
    signal fade(int fadeTimeMs)
    signal continueFlow()
    signal nextSong()
    signal prevSong()

    enabled: true
    height: 52
    implicitHeight: 52
    implicitWidth: row.implicitWidth

    RowLayout {
        id: row
        anchors.left: parent.left
        spacing: 15

        BubbleButtonBar {
            id: transportBar
            objectName: "transportBar"
            Layout.preferredWidth: width
            Layout.preferredHeight: height

            BubbleButton {
                id: prevButton
                objectName: "prevButton"
                text: "Prev"
                imageSource: "qrc:/images/previous.svg"
                textColor: theme.default_text_color
                toolTip.text: "Select previous song in playlist"
                onClicked: playControl.prevSong()
            }
            BubbleButton {
                id: nextButton
                objectName: "nextButton"
                text: "Next"
                imageSource: "qrc:/images/next.svg"
                textColor: theme.default_text_color
                toolTip.text: "Select next song in playlist"
                onClicked: playControl.nextSong()
            }
            BubbleButton {
                id: stopButton
                objectName: "stopButton"
                text: "Stop"
                imageSource: "qrc:/images/stop2.svg"
                textColor: theme.default_text_color
                toolTip.text: "Stop playback and return playhead to beginning of timeline"
                onClicked: playControl.stop()
            }
            BubbleButton {
                id: playButton
                objectName: "playButton"
                text: "Play"
                imageSource: "qrc:/images/play.svg"
                textColor: theme.default_text_color
                toolTip.text: "Play selected song from playlist / resume playback in timeline"
                onClicked: playControl.play()
            }
            BubbleButton {
                id: pauseButton
                objectName: "pauseButton"
                text: "Pause"
                imageSource: "qrc:/images/pause.svg"
                textColor: theme.default_text_color
                toolTip.text: "Pause playback and playhead in timeline"
                enabled: false
                checkable: true
                colorToggledOn: true
                onClicked: playControl.pause()
            }
            BubbleButton {
                id: continueButton
                objectName: "continueButton"
                text: "Exit Vamp"
                imageSource: "qrc:/images/exit-vamp.svg"
                toolTip.text: "(1) Resume playback after Caesura (2) Jump to end of Skip (3) Exit a Vamp"
                checkable: true
                colorToggledOn: true
                radiant: playControl.highlightContinueButton
                toggled: playControl.highlightContinueButton
                onClicked: playControl.continueFlow()
            }
        }

        BubbleButtonBar {
            id: fadeBar
            objectName: "fadeBar"
            visible: playControl.showFade
            Layout.preferredWidth: visible ? width : 0
            Layout.preferredHeight: height

            BubbleButton {
                id: fadeButton
                objectName: "fadeButton"
                text: "Fade"
                imageSource: "qrc:/images/fade.svg"
                textColor: theme.default_text_color
                toolTip.text: "Fade out the selected song and cue next song (hold for timing options)"
                enabled: false
                visible: playControl.showFade
                width: visible ? implicitWidth : 0
                Layout.preferredWidth: visible ? implicitWidth : 0
                showDownChevron: true
                onClicked: playControl.fade(3000)
                onShortPressAndHold: fadeTimes.popup(fadeButton, 0, fadeButton.height)
            }
        }
    }

    CustomContextMenu {
        id: fadeTimes
        objectName: "fadeTimes"

        Action {
            text: "1 second"
            onTriggered: playControl.fade(1000)
        }
        Action {
            text: "3 seconds"
            onTriggered: playControl.fade(3000)
        }
        Action {
            text: "5 seconds"
            onTriggered: playControl.fade(5000)
        }
        Action {
            text: "7 seconds"
            onTriggered: playControl.fade(7000)
        }
    }
}
