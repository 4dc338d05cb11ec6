import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Lists the sound-effect sources and the placed instances of a show. The
// host owns the data: it hands in both models and carries out the requests
// the window signals; the window keeps only the selection and which
// instances are being auditioned.
Window {
    id: root

    property alias availableSoundEffectsModel: sourceList.model
    property alias soundEffectInstancesModel: instanceList.model
    property string selectedSfxEffectId: ""
    property string selectedSfxInstanceEventId: ""
    // Event ids being auditioned, in the order they were started.
    property var playing: []

    signal playSfx(string eventId)
    signal stopSfx(string eventId)
    // Raised by the host when an auditioned instance has ended by itself.
    signal sfxFinished(string eventId)
    signal soundEffectSelected(var index)
    signal playStateUpdated()
    signal addSoundEffectInstanceClicked(string effectId)
    signal editSoundEffectInstanceClicked(string eventId)
    signal deleteSoundEffectInstanceClicked(string eventId)
    signal requestClose()
    // For the host's own use; the window neither raises nor handles them.
    signal resetSfxButton(string eventId)
    signal playStateUpdatedExternally(string eventId)

    function playingContains(eventId) {
        return playing.indexOf(eventId) !== -1
    }

    function addToPlaying(eventId) {
        if (!playingContains(eventId))
            playing = playing.concat([eventId])
        playStateUpdated()
    }

    function removeFromPlaying(eventId) {
        // A new list value, so everything bound to `playing` follows.
        playing = playing.filter(id => id !== eventId)
        playStateUpdated()
    }

    function enableModificationButtons() {
        return selectedSfxInstanceEventId !== "" && playing.length === 0
    }

    function enableCreationButton() {
        return playing.length === 0 && sourceList.count > 0
    }

    function requestCreate() {
        addSoundEffectInstanceClicked(selectedSfxEffectId)
        playStateUpdated()
    }

    function requestEdit() {
        stopSfx(selectedSfxInstanceEventId)
        editSoundEffectInstanceClicked(selectedSfxInstanceEventId)
        playStateUpdated()
    }

    function requestDelete() {
        stopSfx(selectedSfxInstanceEventId)
        deleteSoundEffectInstanceClicked(selectedSfxInstanceEventId)
        selectedSfxInstanceEventId = ""
        playStateUpdated()
    }

    function togglePlaying(eventId) {
        if (playingContains(eventId)) {
            stopSfx(eventId)
            removeFromPlaying(eventId)
        } else {
            playSfx(eventId)
            addToPlaying(eventId)
        }
    }

    function instanceModelHolds(eventId) {
        for (let row = 0; row < instanceIds.count; ++row) {
            const entry = instanceIds.objectAt(row)
            if (entry && entry.eventId === eventId)
                return true
        }
        return false
    }

    title: "SFX Manager"
    width: 800
    height: 600
    minimumWidth: 640
    minimumHeight: 480
    color: theme.dark_background_color
    visible: true

    onSfxFinished: (eventId) => {
        if (instanceModelHolds(eventId))
            removeFromPlaying(eventId)
    }
    onClosing: requestClose()

    KivoTheme { id: theme }

    // The instance ids by row, for looking an id up in any model.
    Instantiator {
        id: instanceIds
        model: instanceList.model
        delegate: QtObject {
            required property string eventId
        }
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 15
        spacing: 10

        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Escape || event.key === Qt.Key_Return) {
                event.accepted = true
                root.close()
            }
        }

        RowLayout {
            spacing: 10
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                spacing: 10
                Layout.preferredWidth: root.width * 0.4
                Layout.fillWidth: true
                Layout.fillHeight: true

                Text {
                    text: "SFX Source Files"
                    font.pixelSize: 16
                    color: theme.light_text_color
                    Layout.alignment: Qt.AlignHCenter
                }

                Rectangle {
                    color: theme.default_bg_color
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    BasicBevel {}

                    ListView {
                        id: sourceList
                        objectName: "sourceList"
                        anchors.fill: parent
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        activeFocusOnTab: true
                        ScrollBar.vertical: CustomScrollBar { id: sourceScrollBar }

                        onCurrentItemChanged: {
                            // A list that lost its rows keeps the last choice.
                            if (!currentItem)
                                return
                            root.selectedSfxEffectId = currentItem.sfxid
                            root.soundEffectSelected(currentIndex)
                            root.selectedSfxInstanceEventId = ""
                            sourceList.forceActiveFocus()
                        }

                        Keys.onPressed: (event) => {
                            if (event.key === Qt.Key_Tab) {
                                instanceList.forceActiveFocus()
                                event.accepted = true
                            } else if (event.key === Qt.Key_Backtab) {
                                closeButton.forceActiveFocus()
                                event.accepted = true
                            } else if (event.key === Qt.Key_Space) {
                                // Space is the Create button's key.
                                if (createButton.enabled)
                                    root.requestCreate()
                                event.accepted = true
                            }
                        }

                        delegate: Rectangle {
                            id: sourceRow

                            required property int index
                            required property string sfxid
                            required property string displayname

                            width: sourceList.width - sourceScrollBar.width
                            height: 40
                            color: ListView.isCurrentItem ? Qt.lighter(theme.default_bg_color, 1.3)
                                                          : theme.default_bg_color

                            FocusHighlight {
                                anchors.fill: parent
                                visible: sourceRow.ListView.isCurrentItem && sourceList.activeFocus
                            }

                            Text {
                                id: sourceName
                                x: 10
                                width: parent.width - 20
                                height: parent.height
                                text: sourceRow.displayname
                                color: "white"
                                font: theme.default_font
                                verticalAlignment: Text.AlignVCenter
                                elide: Text.ElideRight
                            }

                            MouseArea {
                                id: sourceMouse
                                anchors.fill: parent
                                hoverEnabled: true
                                onClicked: {
                                    sourceList.currentIndex = sourceRow.index
                                    sourceList.forceActiveFocus()
                                }
                                onDoubleClicked: root.requestCreate()
                            }

                            KivoToolTip {
                                text: sourceRow.displayname
                                visible: sourceMouse.containsMouse && sourceName.truncated
                                delay: 1000
                                timeout: 5000
                            }
                        }
                    }

                    Rectangle {
                        anchors.fill: parent
                        color: "transparent"
                        border.width: 2
                        border.color: theme.default_selected_color_intense
                        opacity: 0.7
                        visible: sourceList.activeFocus
                    }
                }
            }

            ColumnLayout {
                id: instanceColumn
                spacing: 10
                Layout.preferredWidth: root.width * 0.6
                Layout.fillWidth: true
                Layout.fillHeight: true

                Text {
                    text: "Instances"
                    font.pixelSize: 16
                    color: theme.light_text_color
                    Layout.alignment: Qt.AlignHCenter
                }

                Rectangle {
                    color: theme.default_bg_color
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    BasicBevel {}

                    ListView {
                        id: instanceList
                        objectName: "instanceList"
                        anchors.fill: parent
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        activeFocusOnTab: true
                        ScrollBar.vertical: CustomScrollBar { id: instanceScrollBar }

                        onCurrentItemChanged: {
                            root.selectedSfxInstanceEventId = currentItem ? currentItem.eventId : ""
                            root.playStateUpdated()
                        }

                        Keys.onPressed: (event) => {
                            if (event.key === Qt.Key_Space) {
                                // Space is the Edit button's key.
                                if (editButton.enabled)
                                    root.requestEdit()
                                event.accepted = true
                            }
                        }

                        delegate: Rectangle {
                            id: instanceRow

                            required property int index
                            required property string eventId
                            required property string summary
                            required property bool isReady

                            width: instanceList.width - instanceScrollBar.width
                            height: 40
                            color: ListView.isCurrentItem ? Qt.lighter(theme.default_bg_color, 1.3)
                                                          : theme.default_bg_color

                            FocusHighlight {
                                anchors.fill: parent
                                visible: instanceRow.ListView.isCurrentItem && instanceList.activeFocus
                            }

                            MouseArea {
                                objectName: "selectionArea"
                                width: parent.width * 0.75
                                height: parent.height
                                onClicked: {
                                    if (instanceRow.eventId === root.selectedSfxInstanceEventId)
                                        return
                                    root.selectedSfxInstanceEventId = instanceRow.eventId
                                    instanceList.currentIndex = instanceRow.index
                                    instanceList.forceActiveFocus()
                                    root.playStateUpdated()
                                }
                                onDoubleClicked: {
                                    if (instanceRow.eventId === root.selectedSfxInstanceEventId
                                            && root.enableModificationButtons()) {
                                        root.stopSfx(root.selectedSfxInstanceEventId)
                                        root.editSoundEffectInstanceClicked(instanceRow.eventId)
                                    }
                                }
                            }

                            RowLayout {
                                anchors.fill: parent
                                anchors.margins: 5
                                spacing: 5

                                Text {
                                    text: instanceRow.eventId
                                    color: "gray"
                                    font.pixelSize: 12
                                }

                                Text {
                                    id: summaryText
                                    text: instanceRow.summary
                                    color: "white"
                                    font: theme.default_font
                                    elide: Text.ElideRight
                                    Layout.fillWidth: true

                                    MouseArea {
                                        id: summaryHover
                                        anchors.fill: parent
                                        acceptedButtons: Qt.NoButton
                                        hoverEnabled: true
                                    }

                                    KivoToolTip {
                                        text: instanceRow.summary
                                        visible: summaryHover.containsMouse && summaryText.truncated
                                        delay: 1000
                                        timeout: 5000
                                    }
                                }

                                SfxPlayButton {
                                    id: playButton
                                    objectName: "playButton"
                                    buttonManagesState: false
                                    playing: root.playingContains(instanceRow.eventId)
                                    Layout.preferredWidth: 24
                                    Layout.preferredHeight: 24

                                    MouseArea {
                                        anchors.fill: parent
                                        onClicked: root.togglePlaying(instanceRow.eventId)
                                    }
                                }
                            }

                            // A row not ready is dimmed and takes no mouse.
                            Rectangle {
                                objectName: "notReadyCover"
                                anchors.fill: parent
                                z: 1
                                color: "#80000000"
                                visible: !instanceRow.isReady

                                MouseArea {
                                    anchors.fill: parent
                                    acceptedButtons: Qt.AllButtons
                                }
                            }
                        }
                    }

                    Rectangle {
                        anchors.fill: parent
                        color: "transparent"
                        border.width: 2
                        border.color: theme.default_selected_color_intense
                        opacity: 0.7
                        visible: instanceList.activeFocus
                    }
                }
            }
        }

        RowLayout {
            spacing: 10
            Layout.preferredHeight: 50
            Layout.preferredWidth: instanceColumn.width
            Layout.fillWidth: false
            Layout.alignment: Qt.AlignRight

            FlatButton {
                id: createButton
                objectName: "createButton"
                text: "Create"
                enabled: root.enableCreationButton()
                onClicked: root.requestCreate()
            }
            FlatButton {
                id: editButton
                objectName: "editButton"
                text: "Edit"
                enabled: root.enableModificationButtons()
                onClicked: root.requestEdit()
            }
            FlatButton {
                id: deleteButton
                objectName: "deleteButton"
                text: "Delete"
                enabled: root.enableModificationButtons()
                onClicked: root.requestDelete()
            }
            Item {
                Layout.fillWidth: true
            }
            FlatButton {
                id: closeButton
                objectName: "closeButton"
                text: "Close"
                isDefault: true
                onClicked: root.close()
            }
        }
    }
}
