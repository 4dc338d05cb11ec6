import QtQuick
import QtQuick.Controls

// Flat dark drop-down list. Gives its holder activated(index) for a choice
// the user confirms and enterPressed() for Enter on the closed box. Uses the
// holder's theme. The focus given to the box goes to its control, which
// takes the keys.
FocusScope {
    id: root

    property alias currentValue: combo.currentValue
    property alias currentIndex: combo.currentIndex
    property alias count: combo.count
    property alias textRole: combo.textRole
    property alias valueRole: combo.valueRole
    property alias model: combo.model
    property alias displayText: combo.displayText
    property alias mainLabel: label
    property alias delegate: combo.delegate
    property alias choices: popup
    property alias comboControl: combo
    property int minimumPopupWidth: -1
    // Height of a row of the list; a box with many rows in a small window
    // takes smaller rows, so that the list shows more of them.
    property int rowHeight: 40
    property bool isCompleted: false
    property var font: theme.default_font
    property color default_bg_color: "#1b1b1b"
    property color default_popup_bg_color: Qt.lighter("#1b1b1b", 1.8)

    signal activated(int index)
    signal enterPressed()

    function valueAt(index) {
        return combo.valueAt(index)
    }

    function indexOfValue(value) {
        return combo.indexOfValue(value)
    }

    function rowText(model) {
        const data = model.modelData
        if (combo.textRole) {
            if (data)
                return typeof data === "string" ? data : data[combo.textRole]
            if (model)
                return model[combo.textRole]
            return "Undefined"
        }
        return data
    }

    // Takes the keys the box treats itself; others go to the base handling.
    function handleKeyPressed(event) {
        const list = popupList
        switch (event.key) {
        case Qt.Key_Space:
            if (popup.visible) {
                takeListRow()
                popup.close()
            } else {
                popup.open()
            }
            event.accepted = true
            break
        case Qt.Key_Enter:
        case Qt.Key_Return:
            if (popup.visible) {
                takeListRow()
                root.activated(combo.currentIndex)
                popup.close()
            } else {
                root.enterPressed()
            }
            event.accepted = true
            break
        case Qt.Key_Up:
            if (popup.visible) {
                list.currentIndex = Math.max(0, list.currentIndex - 1)
                combo.arrowSelection = true
            }
            event.accepted = true
            break
        case Qt.Key_Down:
            if (popup.visible) {
                list.currentIndex = Math.min(combo.count - 1, list.currentIndex + 1)
                combo.arrowSelection = true
            }
            event.accepted = true
            break
        default:
            event.accepted = false
        }
    }

    function takeListRow() {
        if (popupList.currentIndex !== -1 && popupList.currentIndex !== combo.currentIndex)
            combo.currentIndex = popupList.currentIndex
    }

    implicitWidth: combo.implicitWidth
    implicitHeight: combo.implicitHeight

    Component.onCompleted: isCompleted = true

    ComboBox {
        id: combo

        property bool arrowSelection: false

        focus: true
        anchors.fill: parent
        implicitWidth: 120
        implicitHeight: 30
        font: root.font
        enabled: root.enabled
        // The closed box shows the current row's text, as the rows do: an
        // array of strings with a text role shows the strings themselves.
        displayText: {
            if (currentText !== "" || currentIndex < 0 || !model || model.length === undefined)
                return currentText
            const entry = model[currentIndex]
            return typeof entry === "string" ? entry : currentText
        }

        // Space is taken on release by the base box; the press handler
        // above already dealt with it.
        Keys.onPressed: (event) => root.handleKeyPressed(event)
        Keys.onReleased: (event) => { event.accepted = event.key === Qt.Key_Space }

        background: Rectangle {
            implicitWidth: 120
            implicitHeight: 40
            color: !combo.enabled ? Qt.lighter("#525252", 0.5)
                 : combo.pressed ? Qt.lighter(root.default_bg_color, 0.8)
                 : combo.hovered ? Qt.lighter(root.default_bg_color, 1.3)
                 : root.default_bg_color

            BasicBevel {}
        }

        contentItem: Item {
            Text {
                id: label
                x: 8
                width: combo.width - combo.indicator.width - 15
                height: parent.height
                text: combo.displayText
                font: root.font
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                color: !combo.enabled ? "gray" : (combo.pressed ? "silver" : "white")
            }
        }

        // A down arrow: a square turned on its corner, of which the lower
        // half shows, drawn out to the arrow's height. Cheaper to make than
        // a canvas, and a mixer makes a box per track at every song change.
        indicator: Item {
            id: arrow
            x: combo.width - width - combo.rightPadding
            y: (combo.height - height) / 2
            width: 12
            height: 8
            clip: true

            Rectangle {
                readonly property real side: arrow.width / Math.SQRT2
                x: (arrow.width - side) / 2
                y: -side / 2
                width: side
                height: side
                rotation: 45
                antialiasing: true
                color: !combo.enabled ? "gray" : (combo.pressed ? "silver" : "white")
                transform: Scale {
                    origin.y: arrow.width / Math.SQRT2 / 2
                    yScale: arrow.height / (arrow.width / 2)
                }
            }
        }

        Rectangle {
            anchors.fill: parent
            color: "transparent"
            border.width: 2
            border.color: theme.default_selected_color_intense
            opacity: 0.7
            visible: combo.activeFocus
        }

        delegate: ItemDelegate {
            id: row

            required property var model
            required property int index

            width: popupList.width
            height: root.rowHeight
            padding: 0
            hoverEnabled: true
            highlighted: false

            onHoveredChanged: {
                if (hovered)
                    combo.arrowSelection = false
            }
            onClicked: {
                combo.currentIndex = row.index
                root.activated(combo.currentIndex)
                popup.close()
            }

            contentItem: Item {
                Text {
                    id: rowLabel
                    x: 5
                    width: parent.width - 10
                    height: parent.height
                    text: root.rowText(row.model) ?? ""
                    font: root.font
                    color: "white"
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }
            }

            background: Rectangle {
                color: row.ListView.isCurrentItem || (row.hovered && !combo.arrowSelection)
                       ? Qt.lighter(root.default_popup_bg_color, 1.3) : root.default_popup_bg_color
            }

            KivoToolTip {
                text: rowLabel.text
                visible: row.hovered && rowLabel.truncated
                delay: 1000
                timeout: 5000
            }
        }

        popup: Popup {
            id: popup

            width: Math.max(combo.width, root.minimumPopupWidth)
            height: Math.min(popupList.contentHeight + topPadding + bottomPadding,
                             combo.Overlay.overlay ? combo.Overlay.overlay.height : Number.MAX_VALUE)
            padding: 1

            // Below the box, lifted by what would pass the window's bottom.
            function placement() {
                const overlay = combo.Overlay.overlay
                if (!overlay)
                    return combo.height
                const bottom = combo.mapToItem(overlay, 0, combo.height).y
                return combo.height - Math.max(0, bottom + height - overlay.height)
            }
            y: placement()
            // Whether the list has been asked for.
            property bool listMade: false
            onAboutToShow: {
                listMade = true
                y = Qt.binding(placement)
            }

            contentItem: ListView {
                id: popupList
                objectName: "popupList"
                clip: true
                implicitHeight: contentHeight
                // The rows are made when the list first opens: most boxes
                // are never opened, and a mixer makes a box per track at
                // every song change. Bound, not assigned: a new model of the
                // box deletes the delegate model the list was given, and
                // the binding hands the list the new one first.
                model: popup.listMade ? combo.delegateModel : null
                currentIndex: combo.highlightedIndex
                highlightMoveDuration: 0
                ScrollBar.vertical: CustomScrollBar {}

                // A wheel notch moves the desktop's wheel lines of rows; the
                // list's own flick moved a few pixels, so a long song's bar
                // list took a hundred notches. A touchpad keeps its own
                // smooth scrolling.
                WheelHandler {
                    acceptedDevices: PointerDevice.Mouse
                    target: null
                    onWheel: (event) => {
                        const lines = Qt.styleHints.wheelScrollLines > 0 ? Qt.styleHints.wheelScrollLines
                                    : Math.max(1, Math.floor(popupList.height / root.rowHeight))
                        const rows = event.angleDelta.y / 120 * lines
                        const last = Math.max(popupList.originY,
                                              popupList.originY + popupList.contentHeight - popupList.height)
                        popupList.contentY = Math.max(popupList.originY,
                                                      Math.min(last, popupList.contentY - rows * root.rowHeight))
                        event.accepted = true
                    }
                }
            }

            background: Rectangle {
                color: root.default_bg_color
                border.width: 0
            }
        }
    }
}
