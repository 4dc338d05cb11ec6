import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import com.velmoraworks.kivo_ui

// The lower half of the main window: the edit bar over the song list, the
// marker list or the mixer, and the change-log event list.
Item {
    id: root

    KivoTheme { id: theme }

    property alias songListControl: songList
    property alias markerListControl: markerList
    property alias eventListControl: eventList
    property alias editBarControl: editBar
    property alias logVersionText: versionLabel.text
    property bool oscEnable: true
    property bool showMixer: false
    property alias mixerControl: mixerView

    signal markerSelected(int index)
    signal editSelectedMarkerItem()
    signal caesuraButtonPressed()
    signal clickButtonPressed()
    signal cutButtonPressed()
    signal markerButtonPressed()
    signal repeatButtonPressed()
    signal skipButtonPressed()
    signal tempoButtonPressed()
    signal transposeButtonPressed()
    signal vampButtonPressed()
    signal oscButtonPressed()

    // The whole bar, tool buttons included, follows the edit permission.
    function setAdminPermission(admin) {
        editBar.enabled = admin
    }

    readonly property real paneWidth: (width - 2 * theme.bevel_width) / 3

    TimeLineEditorBar {
        id: editBar
        objectName: "editBar"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.rightMargin: 15
        enableOsc: root.oscEnable

        onCaesuraButton: root.caesuraButtonPressed()
        onClickButton: root.clickButtonPressed()
        onCutButton: root.cutButtonPressed()
        onMarkerButton: root.markerButtonPressed()
        onRepeatButton: root.repeatButtonPressed()
        onSkipButton: root.skipButtonPressed()
        onTempoScaleButton: root.tempoButtonPressed()
        onTransposeButton: root.transposeButtonPressed()
        onVampButton: root.vampButtonPressed()
        onOscButton: root.oscButtonPressed()
    }

    Row {
        id: panes
        anchors.top: editBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        spacing: theme.bevel_width

        // Songs.
        Rectangle {
            objectName: "songPane"
            width: root.paneWidth
            height: panes.height
            color: theme.default_bg_color

            BasicBevel {}

            CustomTabBar {
                id: songTabs
                objectName: "songTabs"
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                currentIndex: 0

                CustomTabButton {
                    text: "Playlist"
                    source: "qrc:/images/single_note.svg"
                    toolTip.text: "List of songs"
                }
            }
            SongListView {
                id: songList
                objectName: "songList"
                anchors.top: songTabs.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
            }
        }

        // Markers, or the mixer.
        Rectangle {
            objectName: "markerPane"
            width: root.paneWidth
            height: panes.height
            color: theme.default_bg_color

            BasicBevel {}

            CustomTabBar {
                id: markerTabs
                objectName: "markerTabs"
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                currentIndex: root.showMixer ? 1 : 0

                CustomTabButton {
                    text: "Marker List"
                    source: "qrc:/images/marker.svg"
                    toolTip.text: "Reference markers pre-set to match the score"
                }
                CustomTabButton {
                    objectName: "mixerTab"
                    text: "Mixer  "
                    source: "qrc:/images/mixer.svg"
                    iconScale: 1.4
                    toolTip.text: "Control individual parts. This feature is not available in Morven|hall."
                    visible: root.showMixer
                    width: visible ? implicitWidth : 0
                }
            }
            StackLayout {
                objectName: "markerStack"
                anchors.top: markerTabs.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                currentIndex: markerTabs.currentIndex

                MarkerListView {
                    id: markerList
                    objectName: "markerList"
                    onItemClicked: root.markerSelected(currentIndex)
                    onEditSelectedItem: root.editSelectedMarkerItem()
                }
                MixerView {
                    id: mixerView
                    objectName: "mixerView"
                }
            }
        }

        // Change-log events.
        Rectangle {
            objectName: "eventPane"
            width: root.paneWidth
            height: panes.height
            color: theme.default_bg_color

            // The same kind of tab bar as the other panes, so the three rows
            // look alike.
            CustomTabBar {
                id: eventTabs
                objectName: "eventTabs"
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                currentIndex: 0

                CustomTabButton {
                    text: "Event List"
                    source: "qrc:/images/list.svg"
                    toolTip.text: "Pre-set and custom events, color-coded by type"
                }
            }
            Text {
                id: versionLabel
                objectName: "logVersionLabel"
                anchors.right: eventTabs.right
                anchors.rightMargin: 20
                anchors.verticalCenter: eventTabs.verticalCenter
                text: "Log v0.0"
                font: theme.default_font
                color: theme.default_text_header_color

                MouseArea {
                    id: versionHover
                    anchors.fill: parent
                    hoverEnabled: true
                    acceptedButtons: Qt.NoButton
                }
                KivoToolTip {
                    text: "Event log version"
                    delay: 500
                    visible: versionHover.containsMouse
                }
            }
            // Turns while a save is shared or a log downloaded.
            WaitIndicator {
                objectName: "serviceWaitIndicator"
                anchors.right: versionLabel.left
                anchors.rightMargin: 8
                anchors.verticalCenter: eventTabs.verticalCenter
                width: Math.min(32, eventTabs.height - 4)
                height: width
            }
            EventListView {
                id: eventList
                objectName: "eventList"
                anchors.top: eventTabs.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                enableOsc: root.oscEnable
            }
        }
    }
}
