import QtQuick
import QtQuick.Window
import QtQuick.Controls
import QtQuick.Layouts
import com.velmoraworks.kivo_ui

// The main window: menu, mode tabs, the transport row with the status banner
// and the corner logo, and the pages of the tabs. Its controller reaches it
// only through the properties, signals and functions below.
ApplicationWindow {
    id: window

    title: "Morvenhall"
    // The designed smallest size; on a screen with less room the controller
    // lowers the minimum to what the screen can show whole.
    width: 1366
    height: 768
    minimumWidth: 1366
    minimumHeight: 768
    visible: true
    color: theme.default_bg_color

    // Whether the banner shows the show's album art.
    property bool showAlbumArtImage: false
    property bool showFade: true
    property bool showScore: false
    property bool showMixer: false
    property bool oscEnable: true
    property alias cornerLogoSource: cornerLogo.source
    property url albumArtImageUrl: ""
    // Default file name of the change-log report export.
    property alias exportBaseName: responsiveMenu.baseExportName
    property alias menu: responsiveMenu
    property alias aboutWindow: responsiveMenu.aboutWindow
    // The timeline strip of the music edit page.
    property alias timelineControl: timelineEditPanel.timelineControl
    // The edit panel under it, and its mixer page.
    property alias editPanelControl: editPanel
    property alias mixerControl: editPanel.mixerControl
    property alias scoreControl: scorePage
    property int marginSize: 15

    // The status banner's values, written by the controller.
    property alias statusBannerControl: statusBanner
    property alias songTitle: statusBanner.songTitle
    property alias measure: statusBanner.measure
    property alias beat: statusBanner.beat
    property alias key: statusBanner.key
    property alias transpose: statusBanner.transpose
    property alias tempo: statusBanner.tempo
    property alias tempoScale: statusBanner.tempoScale
    property alias meter: statusBanner.meter
    property alias flowControlLabel: statusBanner.flowControlLabel
    property alias flowControlValue: statusBanner.flowControlValue
    property alias flowControlBackgroundColor: statusBanner.flowControlBackgroundColor
    property alias volumeLevelPercent: statusBanner.volumeLevelPercent
    // Lights the transport bar's Exit Vamp button.
    property alias highlightContinueButton: playControl.highlightContinueButton

    signal play()
    signal stop()
    signal pause()
    signal fade(int fadeTimeMs)
    signal continueFlow()
    signal nextSong()
    signal prevSong()
    signal jumpToBar(string barNum)
    signal changelogManagerOpened()
    signal outputPathsOpened()
    signal exportChangelogClicked(url path)
    signal caesuraButtonPressed(int start)
    signal markerButtonPressed(int start)
    signal oscButtonPressed(int start)
    signal skipButtonPressed(int start, int end)
    signal vampButtonPressed(int start, int end)
    signal cutButtonPressed(int start, int end)
    signal transposeButtonPressed(int start, int end)
    signal tempoButtonPressed(int start, int end)
    signal repeatButtonPressed(int start, int end)
    signal clickButtonPressed(int start, int end)
    signal playStarted()
    signal stopped()
    signal paused()
    signal fading()
    signal jumpToBarResult(bool success)
    signal setAdminPermission(bool admin)

    onSetAdminPermission: (admin) => {
        editPanel.setAdminPermission(admin)
        responsiveMenu.setAdminPermission(admin)
    }

    // Where a new edit goes, in player ticks: the timeline's selection, or
    // the playhead when nothing is selected.
    function editStartTick() {
        const timeline = timelineEditPanel.timelineControl
        return Math.floor(timeline.selectionActive
                          ? timeline.calculateScaledPosition(timeline.selectionStart * timeline.viewScale)
                          : timeline.calculateScaledPosition(timeline.playheadItem.x))
    }
    function editEndTick() {
        const timeline = timelineEditPanel.timelineControl
        return Math.floor(timeline.selectionActive
                          ? timeline.calculateScaledPosition(timeline.selectionEnd * timeline.viewScale)
                          : timeline.calculateScaledPosition(timeline.playheadItem.x))
    }

    // The transport bar follows the player's state.
    onPlayStarted: {
        playControl.stopToggled = true
        playControl.pauseEnabled = true
        playControl.pauseToggled = false
        playControl.fadeEnabled = true
    }
    onPaused: {
        playControl.pauseToggled = true
        playControl.fadeEnabled = false
    }
    onFading: {
        playControl.stopToggled = true
        playControl.pauseEnabled = true
        playControl.pauseToggled = false
        playControl.fadeEnabled = false
    }
    onStopped: {
        playControl.stopToggled = false
        playControl.pauseEnabled = false
        playControl.pauseToggled = false
        playControl.fadeEnabled = false
    }
    onJumpToBarResult: (success) => jumpToBarPopup.result(success)

    function startJumpToBar() {
        jumpToBarPopup.open()
    }

    // Ticks to timeline units of 25 ticks; nothing while there is no timeline.
    function setSelectionStart(tickValue) {
        const timeline = window.timelineControl
        if (timeline)
            timeline.selectionStart = tickValue / 25
    }

    function setSelectionEnd(tickValue) {
        const timeline = window.timelineControl
        if (!timeline)
            return
        timeline.selectionEnd = tickValue / 25
        timeline.selectionActive = true
    }

    // The controller decides whether the window may close.
    onClosing: (close) => { close.accepted = false }

    KivoTheme {
        id: theme
    }

    Item {
        id: root
        anchors.fill: parent
        focus: true

        // The keypad's plus zooms in besides the menu's own shortcuts.
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Plus) {
                responsiveMenu.zoomIn()
                event.accepted = true
            }
        }

        // The responsive menu stands here, 10 from the top and the left.
        Item {
            id: menuPlace
            objectName: "menuPlace"
            x: 10
            y: 10
            width: childrenRect.width
            height: childrenRect.height

            ResponsiveMenu {
                id: responsiveMenu
                objectName: "menu"
                rootWindow: window
                onChangelogManagerOpened: window.changelogManagerOpened()
                onExportChangelogClicked: (path) => window.exportChangelogClicked(path)
                onOutputPaths: window.outputPathsOpened()
                onJumpToBarStart: window.startJumpToBar()
            }
        }

        TabBar {
            id: modeTabs
            objectName: "modeTabs"
            anchors.left: menuPlace.right
            anchors.leftMargin: 10
            anchors.top: parent.top
            currentIndex: 0
            spacing: 0
            background: Rectangle {
                color: theme.default_bg_color
            }

            ModeTabButton {
                objectName: "musicEditTab"
                text: "Music Edit"
                font: theme.default_font
            }
            ModeTabButton {
                objectName: "scoreTab"
                text: "Score"
                font: theme.default_font
                visible: window.showScore
            }
        }

        ColumnLayout {
            id: content
            anchors.top: modeTabs.bottom
            anchors.topMargin: 25
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: theme.bevel_width
            spacing: 2

            RowLayout {
                id: transportRow
                objectName: "transportRow"
                spacing: 15
                Layout.preferredHeight: 100
                Layout.fillHeight: false
                Layout.fillWidth: true
                Layout.bottomMargin: window.marginSize
                Layout.leftMargin: window.marginSize
                Layout.rightMargin: window.marginSize

                PlayControl {
                    id: playControl
                    objectName: "playControl"
                    Layout.alignment: Qt.AlignLeft | Qt.AlignBottom
                    Layout.preferredWidth: implicitWidth
                    Layout.preferredHeight: height
                    showFade: window.showFade
                    onPlay: window.play()
                    onStop: window.stop()
                    onPause: window.pause()
                    onFade: (fadeTimeMs) => window.fade(fadeTimeMs)
                    onContinueFlow: window.continueFlow()
                    onNextSong: window.nextSong()
                    onPrevSong: window.prevSong()
                }

                // The status banner fills this place.
                Item {
                    id: statusBannerPlace
                    objectName: "statusBannerPlace"
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    ShowStatusBanner {
                        id: statusBanner
                        objectName: "statusBanner"
                        anchors.fill: parent
                        onBarBeatClicked: window.startJumpToBar()

                        Binding {
                            target: statusBanner.albumArtImageControl
                            property: "source"
                            value: window.albumArtImageUrl
                        }
                        Binding {
                            target: statusBanner.albumArtImageControl
                            property: "visible"
                            value: window.showAlbumArtImage
                        }
                    }
                }

                Image {
                    id: cornerLogo
                    objectName: "cornerLogo"
                    Layout.preferredHeight: 80
                    // Its painted width at that height; the painted width itself
                    // would stay 0 once the layout has sized an empty image.
                    Layout.preferredWidth: implicitHeight > 0 ? Layout.preferredHeight * implicitWidth / implicitHeight : 0
                    Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                    antialiasing: true
                    mipmap: true
                    source: "qrc:/images/kivo_flat_logo.png"
                }
            }

            StackLayout {
                id: pages
                objectName: "pages"
                Layout.fillWidth: true
                Layout.fillHeight: true
                currentIndex: modeTabs.currentIndex

                // The timeline over the edit panel.
                ColumnLayout {
                    id: musicEditPage
                    objectName: "musicEditPage"
                    spacing: 0

                    TimeLineEditPanel {
                        id: timelineEditPanel
                        objectName: "timelineEditPanel"
                        Layout.fillWidth: true
                        Layout.preferredHeight: implicitHeight
                        Layout.alignment: Qt.AlignTop
                    }

                    EditPanel {
                        id: editPanel
                        objectName: "editPanel"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        // On a GPU: drawn once into a texture and redrawn only
                        // when it changes, since while the playhead and the
                        // banner move every frame would otherwise draw all of
                        // its lists and the mixer again. The software scene
                        // graph repaints only what changed anyway, and its
                        // layer would paint over the window's background
                        // where the bar has none.
                        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
                        showMixer: window.showMixer
                        oscEnable: window.oscEnable

                        onCaesuraButtonPressed: window.caesuraButtonPressed(window.editStartTick())
                        onMarkerButtonPressed: window.markerButtonPressed(window.editStartTick())
                        onOscButtonPressed: window.oscButtonPressed(window.editStartTick())
                        onCutButtonPressed: window.cutButtonPressed(window.editStartTick(), window.editEndTick())
                        onSkipButtonPressed: window.skipButtonPressed(window.editStartTick(), window.editEndTick())
                        onVampButtonPressed: window.vampButtonPressed(window.editStartTick(), window.editEndTick())
                        onTransposeButtonPressed: window.transposeButtonPressed(window.editStartTick(),
                                                                                window.editEndTick())
                        onTempoButtonPressed: window.tempoButtonPressed(window.editStartTick(), window.editEndTick())
                        onRepeatButtonPressed: window.repeatButtonPressed(window.editStartTick(),
                                                                          window.editEndTick())
                        onClickButtonPressed: window.clickButtonPressed(window.editStartTick(), window.editEndTick())
                    }
                }

                ScoreView {
                    id: scorePage
                    objectName: "scorePage"
                    visible: false
                }
            }
        }

        JumpToBar {
            id: jumpToBarPopup
            objectName: "jumpToBar"
            onOk: window.jumpToBar(jumpToBarPopup.barNum)
        }
    }
}
