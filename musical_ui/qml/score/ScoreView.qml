import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import com.velmoraworks.kivo_ui

// The score, one page or a book-like spread at a time. The controller sets
// the pages and turns to the page the music is on; the buttons only ask for
// a page through pageChanged, the music then turns the view.
Item {
    id: root

    KivoTheme { id: theme }

    property var imageListModel: null
    property int currentIndex: 0
    property bool twoUpMode: false
    property var imageList: imageListModel
    property string currentImage1: ""
    property string currentImage2: ""
    property real baseWidth: pageArea.width / (twoUpMode ? 2 : 1)
    property real baseHeight: pageArea.height

    readonly property int pageCount: imageList ? imageList.length : 0
    readonly property real zoom: zoomSlider.value

    // value: the 1-based page the user asks for.
    signal pageChanged(int value)

    // Left page of a spread: -1 before the first page.
    function firstIndexOf(index) {
        if (!twoUpMode)
            return index
        return index % 2 === 1 ? index : index - 1
    }
    function secondIndexOf(index) {
        return index + (index % 2)
    }
    function urlAt(index) {
        return index >= 0 && index < pageCount ? imageList[index] : ""
    }

    function updateImages() {
        const index = firstIndexOf(currentIndex)
        if (twoUpMode && index === -1)
            currentImage1 = ""
        const value = pageCount === 0 ? "" : (index >= 0 && index < pageCount ? imageList[index] : undefined)
        if (value !== undefined) {
            currentImage1 = value
            firstHolder.nextSource = value
            firstHolder.preloadImage.source = value
        }
    }

    // Blank margins of the page images are trimmed off the content width,
    // so a zoomed page scrolls across the music, not across white.
    function trimRatio() {
        const image = firstHolder.shownImage
        if (image.status === Image.Ready && image.paintedWidth > 0 && image.width > 0)
            return image.paintedWidth / image.width
        return 1
    }
    function trimmedWidth(zoomValue) {
        const pageWidth = baseWidth * zoomValue
        return pageWidth * (twoUpMode ? 2 : 1) + (twoUpMode ? pageRow.spacing : 0)
            - 2 * (1 - trimRatio()) * pageWidth / (twoUpMode ? 1 : 2)
    }

    function stepSize() {
        return twoUpMode ? 2 : 1
    }
    function askForPrevious() {
        if (pageCount === 0)
            return
        pageChanged(Math.max(0, currentIndex - stepSize()) + 1)
    }
    function askForNext() {
        if (pageCount === 0)
            return
        pageChanged(Math.min(pageCount - 1, currentIndex + stepSize()) + 1)
    }

    onCurrentIndexChanged: {
        firstHolder.turn()
        secondHolder.turn()
    }
    onTwoUpModeChanged: {
        updateImages()
        if (twoUpMode)
            currentImage2 = urlAt(secondIndexOf(currentIndex))
    }
    onImageListChanged: {
        firstHolder.takeInitialImage()
        secondHolder.takeInitialImage()
    }

    // One page place: the shown image and, behind it, the next page loading
    // so that a turn does not flicker.
    component PageHolder: Item {
        id: holder

        property bool isFirst: true
        property string shownSource: ""
        property string nextSource: ""
        property int alignment: Image.AlignHCenter
        property alias shownImage: shown
        property alias preloadImage: preload

        function indexOfHolder() {
            return isFirst ? root.firstIndexOf(root.currentIndex) : root.secondIndexOf(root.currentIndex)
        }
        function setShown(source) {
            if (isFirst)
                root.currentImage1 = source
            else
                root.currentImage2 = source
        }
        function turn() {
            const index = indexOfHolder()
            nextSource = root.urlAt(index)
            if (isFirst && root.twoUpMode && index === -1)
                root.currentImage1 = ""
            if (!isFirst && index === root.pageCount)
                root.currentImage2 = ""
            else if (!isFirst && index === root.pageCount - 1)
                root.currentImage2 = nextSource
            preload.source = ""
            preload.source = nextSource
            Qt.callLater(holder.showPreloaded)
        }
        function showPreloaded() {
            if (preload.status === Image.Ready) {
                setShown(nextSource)
                preload.visible = false
            } else {
                preload.visible = true
            }
        }
        function takeInitialImage() {
            if (shownSource !== "")
                return
            const index = indexOfHolder()
            if (!isFirst && index >= root.pageCount)
                return
            setShown(root.urlAt(index))
        }

        width: root.baseWidth * root.zoom
        height: pageArea.height

        Image {
            id: shown
            objectName: holder.objectName + "Shown"
            width: root.baseWidth * root.zoom
            height: root.baseHeight * root.zoom
            fillMode: Image.PreserveAspectFit
            horizontalAlignment: holder.alignment
            cache: true
            asynchronous: true
            smooth: true
            mipmap: true
            source: holder.shownSource
        }
        Image {
            id: preload
            objectName: holder.objectName + "Preload"
            width: root.baseWidth * root.zoom
            height: root.baseHeight * root.zoom
            fillMode: Image.PreserveAspectFit
            horizontalAlignment: holder.alignment
            cache: true
            asynchronous: true
            smooth: true
            mipmap: true
            visible: false
            onStatusChanged: {
                if (status === Image.Ready) {
                    holder.setShown(source.toString())
                    visible = false
                }
            }
        }

        Component.onCompleted: takeInitialImage()
    }

    Rectangle {
        anchors.fill: parent
        anchors.margins: 5
        color: theme.default_bg_color

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 5
            spacing: 12

            Flickable {
                id: pageArea
                objectName: "pageArea"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                contentWidth: Math.max(root.trimmedWidth(root.zoom), width)
                contentHeight: firstHolder.shownImage.height

                Row {
                    id: pageRow
                    spacing: 5
                    x: Math.max(0, (pageArea.width - root.trimmedWidth(root.zoom)) / 2)
                        - (1 - root.trimRatio()) * root.baseWidth * root.zoom / (root.twoUpMode ? 1 : 2)

                    PageHolder {
                        id: firstHolder
                        objectName: "firstPage"
                        isFirst: true
                        shownSource: root.currentImage1
                        alignment: root.twoUpMode ? Image.AlignRight : Image.AlignHCenter
                    }
                    PageHolder {
                        id: secondHolder
                        objectName: "secondPage"
                        isFirst: false
                        visible: root.twoUpMode
                        shownSource: root.currentImage2
                        alignment: Image.AlignLeft
                    }
                }
            }

            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: controls.implicitHeight

                RowLayout {
                    id: controls
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 10

                    FlatButton {
                        objectName: "previousPageButton"
                        text: "Previous"
                        // Without a score there is no page to turn to.
                        enabled: root.pageCount > 0
                        onClicked: root.askForPrevious()
                    }
                    FlatButton {
                        objectName: "nextPageButton"
                        text: "Next"
                        enabled: root.pageCount > 0
                        onClicked: root.askForNext()
                    }
                    FlatButton {
                        objectName: "pageModeButton"
                        Layout.alignment: Qt.AlignTop | Qt.AlignRight
                        text: root.twoUpMode ? "Single Page" : "Double Page"
                        onClicked: root.twoUpMode = !root.twoUpMode
                    }
                    KivoCustomSlider {
                        id: zoomSlider
                        objectName: "zoomSlider"
                        Layout.preferredWidth: 160
                        from: 1.0
                        to: 3.0
                        value: 1.0
                        stepSize: 0.01
                        step: 0.01
                        zeroMark: 1
                        snapTolerance: 0

                        property real previousZoom: 1.0

                        // Keeps the middle of what is on screen in place.
                        onValueChanged: {
                            const oldWidth = root.trimmedWidth(previousZoom)
                            const newWidth = root.trimmedWidth(value)
                            const ratio = (pageArea.contentX + pageArea.width / 2) / Math.max(1, oldWidth)
                            let x = ratio * newWidth - pageArea.width / 2
                            if (newWidth <= pageArea.width)
                                x = 0
                            else
                                x = Math.min(Math.max(0, x), newWidth - pageArea.width)
                            pageArea.contentX = x
                            previousZoom = value
                        }
                    }
                }
            }

            Text {
                objectName: "pageText"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                color: "white"
                font: theme.default_font
                text: root.pageCount > 0 ? "Page " + (root.currentIndex + 1) + " of " + root.pageCount : "No Score"
            }
        }
    }
}
