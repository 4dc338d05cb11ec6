import QtQuick
import QtQuick.Layouts

// The In/Out bar and beat pickers of an edit tool, with optional shift
// sliders and a "Select All" button. The owner fills the boxes: a bar box's
// update request asks it to refill the beat box for the confirmed bar. Uses
// the theme of the window it is placed in.
Item {
    id: root

    property bool hasDuration: true
    property bool hasMicroshift: false
    property bool showSelectAll: false
    property int inMinMicroshift: 0
    property int inMaxMicroshift: 1
    property int outMinMicroshift: 0
    property int outMaxMicroshift: 1
    property alias inShift: inSlider.value
    property alias inMicroshiftValue: inSlider.value
    property alias outShift: outSlider.value
    property alias outMicroshiftValue: outSlider.value
    property bool inShiftEnabled: true
    property alias inBarModel: inBarBox.model
    property real comboBoxWidth: inBarBox.width
    readonly property string inBar: inBarBox.displayText
    readonly property string inBeat: inBeatBox.displayText
    readonly property string outBar: outBarBox.displayText
    readonly property string outBeat: outBeatBox.displayText
    property int panelWidth: parent ? parent.width : 0
    property int panelHeight: content.implicitHeight
    property int topMargin: 0
    property int leftMargin: 0
    readonly property int rightMargin: anchors.rightMargin
    readonly property int bottomMargin: anchors.bottomMargin

    signal inBeatInputUpdateRequest(var index)
    signal outBeatInputUpdateRequest(var index)
    signal inBarInputChanged()
    signal inBeatInputChanged()
    signal outBarInputChanged()
    signal outBeatInputChanged()
    signal pressEnter()

    function setInMicroshiftMinMax(minValue, maxValue) {
        inMinMicroshift = minValue
        inMaxMicroshift = maxValue
    }

    function setOutMicroshiftMinMax(minValue, maxValue) {
        outMinMicroshift = minValue
        outMaxMicroshift = maxValue
    }

    // The whole range: the first bar's first beat to the last bar's last.
    // The beat lists are asked for as a choice of those bars asks for them,
    // so the Out beat is one of the last bar's and not of the bar before.
    function selectAll() {
        const lastBar = outBarBox.count - 1
        inBarBox.currentIndex = 0
        outBarBox.currentIndex = lastBar
        root.inBeatInputUpdateRequest(0)
        root.outBeatInputUpdateRequest(lastBar)
        inBeatBox.currentIndex = 0
        outBeatBox.currentIndex = outBeatBox.count - 1
    }

    width: panelWidth
    height: panelHeight
    anchors.topMargin: topMargin
    anchors.bottomMargin: topMargin
    anchors.leftMargin: leftMargin
    anchors.rightMargin: leftMargin
    anchors.onTopMarginChanged: topMargin = anchors.topMargin
    anchors.onLeftMarginChanged: leftMargin = anchors.leftMargin

    // Smaller than a box's usual rows: a song has many bars, and the list
    // has only the tool's small window to show them in.
    readonly property int pickerRowHeight: 24

    component PickerLabel: Text {
        font: theme.default_font
        color: theme.default_text_color
    }

    ColumnLayout {
        id: content
        width: parent.width
        spacing: 15

        RowLayout {
            ColumnLayout {
                objectName: "barColumn"
                Layout.preferredWidth: 100

                PickerLabel { objectName: "inBarLabel"; text: root.hasDuration ? "In Bar" : "Bar" }
                CustomComboBox {
                    id: inBarBox
                    objectName: "inBarInput"
                    Layout.preferredWidth: 100
                    rowHeight: root.pickerRowHeight
                    textRole: "bar"
                    onActivated: (index) => root.inBeatInputUpdateRequest(index)
                    onCurrentIndexChanged: root.inBarInputChanged()
                    onEnterPressed: root.pressEnter()
                }
                PickerLabel {
                    objectName: "outBarLabel"
                    text: "Out Bar"
                    visible: root.hasDuration
                    Layout.topMargin: 10
                }
                CustomComboBox {
                    id: outBarBox
                    objectName: "outBarInput"
                    Layout.preferredWidth: 100
                    rowHeight: root.pickerRowHeight
                    textRole: "bar"
                    visible: root.hasDuration
                    onActivated: (index) => root.outBeatInputUpdateRequest(index)
                    onCurrentIndexChanged: root.outBarInputChanged()
                    onEnterPressed: root.pressEnter()
                }
            }

            ColumnLayout {
                objectName: "beatColumn"
                Layout.preferredWidth: 100

                PickerLabel { objectName: "inBeatLabel"; text: root.hasDuration ? "In Beat" : "Beat" }
                CustomComboBox {
                    id: inBeatBox
                    objectName: "inBeatInput"
                    Layout.preferredWidth: 100
                    rowHeight: root.pickerRowHeight
                    onCurrentIndexChanged: root.inBeatInputChanged()
                    onEnterPressed: root.pressEnter()
                }
                PickerLabel {
                    objectName: "outBeatLabel"
                    text: "Out Beat"
                    visible: root.hasDuration
                    Layout.topMargin: 10
                }
                CustomComboBox {
                    id: outBeatBox
                    objectName: "outBeatInput"
                    Layout.preferredWidth: 100
                    rowHeight: root.pickerRowHeight
                    visible: root.hasDuration
                    onCurrentIndexChanged: root.outBeatInputChanged()
                    onEnterPressed: root.pressEnter()
                }
            }

            ColumnLayout {
                objectName: "microshiftColumn"
                Layout.preferredWidth: 100

                PickerLabel {
                    objectName: "inShiftLabel"
                    text: root.hasDuration ? "In Shift" : "Microshift"
                    visible: root.hasMicroshift
                }
                KivoCustomSlider {
                    id: inSlider
                    objectName: "inShiftSlider"
                    Layout.preferredWidth: 150
                    from: root.inMinMicroshift
                    to: root.inMaxMicroshift
                    value: 0
                    showZeroMark: false
                    enabled: root.inShiftEnabled
                    visible: root.hasMicroshift

                    KivoToolTip {
                        text: "Value: " + Math.round(inSlider.value)
                        visible: inSlider.hovered || inSlider.activeFocus
                        delay: 500
                    }
                }
                PickerLabel {
                    objectName: "outShiftLabel"
                    text: "Out Microshift"
                    visible: root.hasDuration && root.hasMicroshift
                    Layout.topMargin: 10
                }
                KivoCustomSlider {
                    id: outSlider
                    objectName: "outShiftSlider"
                    Layout.preferredWidth: 150
                    from: root.outMinMicroshift
                    to: root.outMaxMicroshift
                    value: 0
                    showZeroMark: false
                    visible: root.hasDuration && root.hasMicroshift
                }
            }
        }

        FlatButton {
            objectName: "selectAllButton"
            text: "Select All"
            Layout.preferredWidth: 130
            Layout.preferredHeight: 30
            Layout.alignment: Qt.AlignHCenter
            visible: root.showSelectAll
            onClicked: root.selectAll()
        }
    }
}
