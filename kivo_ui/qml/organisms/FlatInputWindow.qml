import QtQuick
import QtQuick.Window
import QtQuick.Layouts
import QtQuick.Controls.impl as QQCImpl
import com.velmoraworks.kivo_ui

// The modal question window: icon, title, message, an optional confirmation
// block and text field, and Cancel, OK and an optional third button.
Window {
    id: dialog

    property string type: "INFO"
    // Shadows the window's own title, so the title bar carries no caption.
    property string title: ""
    property string text: ""
    property alias value: inputField.text
    property bool showConfirmation: false
    property bool escToNegate: false
    property string confirmationPreamble: ""
    property string confirmationText: "I understand"
    property string acceptButtonText: "OK"
    property string cancelButtonText: "Cancel"
    property string negateButtonText: ""
    property bool showNegateButton: false
    property bool showInputField: true

    signal accepted()
    signal cancelled()
    signal negated()

    readonly property int fittedWidth: Math.max(425, Math.ceil(buttonRow.implicitWidth) + 32)
    readonly property int fittedHeight: content.implicitHeight + 32

    visible: false
    modality: Qt.ApplicationModal
    flags: Qt.Dialog | Qt.CustomizeWindowHint | Qt.WindowCloseButtonHint
    color: theme.default_bg_color_popup

    width: fittedWidth
    minimumWidth: fittedWidth
    maximumWidth: fittedWidth
    height: fittedHeight
    minimumHeight: fittedHeight
    maximumHeight: fittedHeight

    function getIconFromType(val) {
        switch (String(val).toUpperCase()) {
        case "ERROR": return "qrc:/images/error_icon.svg"
        case "WARNING": return "qrc:/images/warning_icon.svg"
        case "INFO": return "qrc:/images/info_icon.svg"
        }
        return ""
    }

    function getIconColorFromType(val) {
        switch (String(val).toUpperCase()) {
        case "ERROR": return "#FF5757"
        case "WARNING": return "#FFC400"
        case "INFO": return "#00AEEF"
        }
        return "Silver"
    }

    function getDefaultTitleFromType(val) {
        switch (String(val).toUpperCase()) {
        case "ERROR": return "Error"
        case "WARNING": return "Warning"
        }
        return "Information"
    }

    // The preamble may carry text from outside; a link may only hand the
    // browser or the mail program an address.
    function openLink(link) {
        if (/^\s*(https?|mailto):/i.test(link))
            Qt.openUrlExternally(link.trim())
        else
            console.warn("Refusing to open link:", link)
    }

    function acceptDialog() {
        dialog.hide()
        dialog.accepted()
    }

    function cancelDialog() {
        dialog.hide()
        dialog.cancelled()
    }

    function negateDialog() {
        dialog.hide()
        dialog.negated()
    }

    onClosing: console.debug("Closing")

    // Without a text field nothing else asks for focus; the keys must work
    // all the same.
    onVisibleChanged: {
        if (!visible)
            return
        if (showInputField)
            inputField.forceActiveFocus()
        else
            keyHandler.forceActiveFocus()
    }

    KivoTheme {
        id: theme
    }

    Item {
        id: keyHandler
        objectName: "keyHandler"
        anchors.fill: parent
        anchors.margins: 16

        Keys.onPressed: (event) => {
            switch (event.key) {
            case Qt.Key_Escape:
                if (dialog.escToNegate)
                    dialog.negateDialog()
                else
                    dialog.cancelDialog()
                event.accepted = true
                return
            case Qt.Key_Return:
            case Qt.Key_Enter:
                if (okButton.enabled)
                    dialog.acceptDialog()
                event.accepted = true
                return
            }
            event.accepted = false
        }

        ColumnLayout {
            id: content
            width: parent.width
            spacing: 16

            Item {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: icon.implicitWidth
                implicitHeight: icon.implicitHeight
                visible: icon.source.toString() !== ""

                Image {
                    id: icon
                    objectName: "iconImage"
                    source: dialog.getIconFromType(dialog.type)
                    sourceSize.width: 72
                    sourceSize.height: 72
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                }

                QQCImpl.ColorImage {
                    objectName: "iconOverlay"
                    anchors.fill: icon
                    source: icon.source
                    sourceSize: icon.sourceSize
                    fillMode: icon.fillMode
                    smooth: true
                    color: dialog.getIconColorFromType(dialog.type)
                }
            }

            Text {
                objectName: "titleText"
                Layout.alignment: Qt.AlignHCenter
                text: dialog.title
                color: theme.light_text_color
                font.bold: true
                font.pixelSize: theme.default_font.pixelSize + 1
            }

            Text {
                objectName: "messageText"
                Layout.fillWidth: true
                Layout.preferredWidth: content.width
                text: dialog.text
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                horizontalAlignment: Text.AlignLeft
                font: theme.default_font
                color: theme.default_text_color
            }

            Text {
                id: preamble
                objectName: "preambleText"
                Layout.fillWidth: true
                Layout.preferredWidth: content.width
                visible: dialog.showConfirmation && dialog.confirmationPreamble !== ""
                text: dialog.confirmationPreamble
                linkColor: "white"
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                horizontalAlignment: Text.AlignLeft
                font: theme.default_font
                color: theme.default_text_color
                onLinkActivated: (link) => dialog.openLink(link)

                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.NoButton
                    cursorShape: preamble.hoveredLink ? Qt.PointingHandCursor : Qt.ArrowCursor
                }
            }

            CustomCheckbox {
                id: confirmationBox
                objectName: "confirmationBox"
                Layout.alignment: Qt.AlignHCenter
                visible: dialog.showConfirmation
                checkboxTextStr: dialog.confirmationText
                checkboxTextColor: "white"
            }

            RecessedTextInput {
                id: inputField
                objectName: "inputField"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignHCenter
                visible: dialog.showInputField
                backgroundColor: Qt.lighter(theme.default_bg_color, 1.5)
            }

            // Each cell is at least as wide as its button, and the window
            // widens when the buttons need more than its usual width.
            RowLayout {
                id: buttonRow
                objectName: "buttonRow"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignHCenter
                spacing: 16

                Item {
                    Layout.fillWidth: true
                    Layout.minimumWidth: Math.ceil(cancelButton.implicitWidth)
                    implicitWidth: Math.ceil(cancelButton.implicitWidth)
                    implicitHeight: cancelButton.implicitHeight

                    FlatButton {
                        id: cancelButton
                        objectName: "cancelButton"
                        anchors.centerIn: parent
                        text: dialog.cancelButtonText
                        onClicked: dialog.cancelDialog()
                    }
                }

                Item {
                    Layout.fillWidth: true
                    Layout.minimumWidth: Math.ceil(okButton.implicitWidth)
                    implicitWidth: Math.ceil(okButton.implicitWidth)
                    implicitHeight: okButton.implicitHeight

                    FlatButton {
                        id: okButton
                        objectName: "okButton"
                        anchors.centerIn: parent
                        text: dialog.acceptButtonText
                        isDefault: true
                        enabled: (!dialog.showConfirmation || confirmationBox.checked)
                                 && (!dialog.showInputField || dialog.value.trim() !== "")
                        onClicked: dialog.acceptDialog()
                    }
                }

                Item {
                    Layout.fillWidth: true
                    Layout.minimumWidth: Math.ceil(negateButton.implicitWidth)
                    implicitWidth: Math.ceil(negateButton.implicitWidth)
                    implicitHeight: negateButton.implicitHeight
                    visible: dialog.showNegateButton

                    FlatButton {
                        id: negateButton
                        objectName: "negateButton"
                        anchors.centerIn: parent
                        text: dialog.negateButtonText
                        onClicked: dialog.negateDialog()
                    }
                }
            }
        }
    }
}
