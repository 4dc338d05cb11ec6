import QtQuick
import QtQuick.Controls
import com.velmoraworks.kivo_ui

// The timeline strip: row labels and zoom buttons on the left, and a
// horizontally scrolling area with the bars-and-beats ruler, the rows of
// keys, tempos, meters, markers, edits and effects, and the playhead.
// Positions are base pixels (25 ticks each) times viewScale.
Item {
    id: timeline

    KivoTheme { id: theme }

    property int rowSize: 16
    property int rowSpacing: 10
    // A wheel zoom step is this / 12.
    property real scaleDeltaHighRes: 1.0
    property real minScale: 0.15
    property real maxScale: 4.0
    property real viewScale: 1.0
    // 0 switches wheel scrolling off.
    property real scrollDelta: 1.0
    // Set only for the duration of one zoom call.
    property bool enableZoomAnimation: false

    property Item keyMarkersBar: null
    property Item tempoMarkersBar: null
    property Item meterMarkersBar: null
    property Item markersBar: null
    property Item editsBar: null
    property Item effectBar: null
    property Item barsRegion: bars
    property Item playheadItem: playhead

    // Content width in base pixels.
    property int baseWidth: 0
    // The first and last base pixel in view; kept up to date from the
    // scroll position and the width (see updateViewRange).
    property int viewStart: 0
    property int viewEnd: 0

    // The drag selection, in base pixels.
    property int selectionStart: 0
    property int selectionEnd: 0
    property bool selectionActive: false
    property bool selecting: true
    property bool selectingStart: true

    property int paddingBeforeTimelineStart: 30

    // The exact first base pixel in view: a zoom keeps it where it is.
    property real exactViewStart: 0

    signal setViewStart(int val)
    signal timelineScaleChanged(double val, bool initializing)
    signal timelineClicked(int pos)

    implicitHeight: 220

    function zoomin(delta, doAnimation) {
        enableZoomAnimation = doAnimation
        const target = viewScale + delta
        applyScale(target >= maxScale ? maxScale : target)
        enableZoomAnimation = false
    }

    function zoomout(delta, doAnimation) {
        enableZoomAnimation = doAnimation
        const target = viewScale - delta
        applyScale(target <= minScale ? minScale : target)
        enableZoomAnimation = false
    }

    function applyScale(target) {
        zoomAnimation.stop()
        if (enableZoomAnimation) {
            zoomAnimation.to = target
            zoomAnimation.start()
        } else {
            viewScale = target
        }
    }

    // The tick of a content x position.
    function calculateScaledPosition(position) {
        return position / viewScale * 25
    }

    function updateViewRange() {
        exactViewStart = flick.contentX / viewScale
        viewStart = exactViewStart
        viewEnd = (flick.contentX - paddingBeforeTimelineStart + flick.width) / viewScale
    }

    function maxContentX() {
        return Math.max(0, flick.contentWidth - flick.width)
    }

    onSetViewStart: (val) => { flick.contentX = val * viewScale }

    onViewScaleChanged: {
        // Keep the first base pixel in view where it was.
        flick.contentX = exactViewStart * viewScale
        updateViewRange()
        timelineScaleChanged(viewScale, false)
    }

    NumberAnimation {
        id: zoomAnimation
        objectName: "zoomAnimation"
        target: timeline
        property: "viewScale"
        duration: 250
        easing.type: Easing.InOutQuad
    }

    Column {
        id: labelColumn
        objectName: "rowLabels"
        x: 0
        y: 8
        width: 90
        spacing: timeline.rowSpacing

        Repeater {
            model: ["Bars:Beats", "Key", "Tempo", "Meter", "Markers", "Events", "Effects"]

            Text {
                width: labelColumn.width - 8
                height: timeline.rowSize
                text: modelData
                color: theme.default_text_color
                font: theme.small_font
                horizontalAlignment: Text.AlignRight
                verticalAlignment: Text.AlignVCenter
            }
        }

        Row {
            x: 8
            spacing: 6

            FlatButton {
                objectName: "zoomOutButton"
                text: "-"
                width: 33
                toolTip.text: "Zoom out timeline"
                onReleased: timeline.zoomout(0.6, true)
            }
            FlatButton {
                objectName: "zoomInButton"
                text: "+"
                width: 33
                toolTip.text: "Zoom in timeline"
                onReleased: timeline.zoomin(0.6, true)
            }
        }
    }

    // Wheel zoom and scroll over the whole scrolling area, also right of a
    // content narrower than the view.
    MouseArea {
        id: wheelArea
        anchors.fill: flick
        acceptedButtons: Qt.NoButton
        onWheel: (wheel) => {
            if (wheel.modifiers & Qt.ControlModifier) {
                if (wheel.angleDelta.y > 0)
                    timeline.zoomin(timeline.scaleDeltaHighRes / 12, false)
                else
                    timeline.zoomout(timeline.scaleDeltaHighRes / 12, false)
                return
            }
            if (timeline.scrollDelta === 0 || wheel.angleDelta.y === 0)
                return
            const larger = Math.abs(wheel.angleDelta.x) > Math.abs(wheel.angleDelta.y)
                    ? wheel.angleDelta.x : wheel.angleDelta.y
            // Negative scrolls left (toward the start).
            const step = larger < 0 ? -25 : 25
            flick.contentX = Math.min(Math.max(0, flick.contentX + step), timeline.maxContentX())
        }
    }

    Flickable {
        id: flick
        objectName: "timelineFlickable"
        anchors.left: labelColumn.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        interactive: false
        clip: true
        flickableDirection: Flickable.HorizontalFlick
        contentWidth: timeline.paddingBeforeTimelineStart + timeline.baseWidth * timeline.viewScale
        contentHeight: height

        onContentXChanged: timeline.updateViewRange()
        onWidthChanged: timeline.updateViewRange()

        ScrollBar.horizontal: CustomScrollBar {
            objectName: "timelineScrollBar"
            parent: timeline
            x: flick.x
            y: timeline.height - height
            width: flick.width
            height: 20
            orientation: Qt.Horizontal
        }

        Rectangle {
            x: 0
            width: timeline.paddingBeforeTimelineStart
            height: flick.height
            color: "#2b2b2b"
        }

        Item {
            id: content
            objectName: "timelineContent"
            x: timeline.paddingBeforeTimelineStart
            width: timeline.baseWidth * timeline.viewScale
            height: flick.height

            // Below every item: what the items do not take selects, seeks
            // and pans.
            MouseArea {
                id: contentArea
                objectName: "timelineMouseArea"
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton | Qt.RightButton

                property real pressBase: 0
                property real panStartX: 0
                property real panStartContentX: 0

                onPressed: (mouse) => {
                    if (mouse.button === Qt.RightButton) {
                        panStartX = mapToItem(flick, mouse.x, mouse.y).x
                        panStartContentX = flick.contentX
                        return
                    }
                    const base = mouse.x / timeline.viewScale
                    const within = timeline.selectionActive && timeline.selectionStart <= base
                            && base <= timeline.selectionEnd
                    pressBase = base
                    timeline.selectionStart = base
                    timeline.selectionEnd = base
                    timeline.selectionActive = !within
                }
                onPositionChanged: (mouse) => {
                    if (pressedButtons & Qt.RightButton) {
                        const distance = mapToItem(flick, mouse.x, mouse.y).x - panStartX
                        flick.contentX = Math.min(Math.max(0, panStartContentX - distance), timeline.maxContentX())
                        return
                    }
                    if (!(pressedButtons & Qt.LeftButton))
                        return
                    const base = Math.max(0, mouse.x / timeline.viewScale)
                    timeline.selectionStart = Math.min(pressBase, base)
                    timeline.selectionEnd = Math.max(pressBase, base)
                }
                onReleased: (mouse) => {
                    if (mouse.button !== Qt.LeftButton)
                        return
                    if (timeline.selectionStart === timeline.selectionEnd) {
                        timeline.selectionActive = false
                        timeline.timelineClicked(mouse.x / timeline.viewScale)
                    }
                }
            }

            // The bars-and-beats ruler across the whole content; its lines
            // and audio regions are laid out by its controller, which draws
            // the lines only where the ruler is in view.
            Item {
                id: bars
                objectName: "bars"
                anchors.fill: parent

                readonly property real viewportX: flick.contentX - content.x
                readonly property real viewportWidth: flick.width

                property Item audioFadeBoxControl: audioFadeBox
                property int audioFadeRegionWidth: 0
                property int audioFadeRegionPos: 0
                property int audioInRegionWidth: 0
                property int audioInRegionPos: 0
                property int audioOutRegionWidth: 0
                property int audioOutRegionPos: 0
                // Moves the fade box right by the end line's width.
                property bool shiftRegion: true
                property int doubleBarIndicatorWidth: 4
                property color audioRegionColor: "#2b2b2b"
                property color audioRegionColorFaded: Qt.rgba(audioRegionColor.r, audioRegionColor.g,
                                                              audioRegionColor.b, 0.15)

                Rectangle {
                    id: audioFadeBox
                    objectName: "audioFadeBox"
                    readonly property int shift: bars.shiftRegion ? bars.doubleBarIndicatorWidth : 0
                    x: bars.audioFadeRegionPos * timeline.viewScale + shift
                    width: bars.audioFadeRegionWidth * timeline.viewScale - shift
                    height: bars.height
                    visible: width > 0
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0.0; color: bars.audioRegionColor }
                        GradientStop { position: 1.0; color: bars.audioRegionColorFaded }
                    }
                }
                Rectangle {
                    objectName: "audioOutBox"
                    x: bars.audioOutRegionPos * timeline.viewScale
                    width: bars.audioOutRegionWidth * timeline.viewScale
                    height: bars.height
                    z: audioFadeBox.z - 1
                    visible: width > 0
                    color: bars.audioRegionColor
                }
                Rectangle {
                    objectName: "audioInBox"
                    x: bars.audioInRegionPos * timeline.viewScale
                    width: bars.audioInRegionWidth * timeline.viewScale
                    height: bars.height
                    z: audioFadeBox.z - 2
                    visible: width > 0
                    color: bars.audioRegionColor
                }
            }

            Repeater {
                id: rows
                model: ["Bars:Beats", "Key", "Tempo", "Meter", "Markers", "Edits", "Effects"]

                // Each row's items are drawn by one item over the part in
                // view (see TimelineRowItem).
                Item {
                    objectName: modelData
                    y: 8 + index * (timeline.rowSize + timeline.rowSpacing)
                    width: content.width
                    height: timeline.rowSize

                    readonly property real viewportX: flick.contentX - content.x
                    readonly property real viewportWidth: flick.width
                }
            }

            Playhead {
                id: playhead
                objectName: "playhead"
                viewScale: timeline.viewScale
            }

            Rectangle {
                objectName: "selection"
                x: timeline.selectionStart * timeline.viewScale
                width: Math.max(1, (timeline.selectionEnd - timeline.selectionStart) * timeline.viewScale)
                height: content.height
                z: 150000
                color: "silver"
                opacity: 0.10
                visible: timeline.selectionActive
            }
        }
    }

    Component.onCompleted: {
        keyMarkersBar = rows.itemAt(1)
        tempoMarkersBar = rows.itemAt(2)
        meterMarkersBar = rows.itemAt(3)
        markersBar = rows.itemAt(4)
        editsBar = rows.itemAt(5)
        effectBar = rows.itemAt(6)
        updateViewRange()
    }
}
