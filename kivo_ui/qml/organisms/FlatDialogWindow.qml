import QtQuick
import QtQuick.Window
import QtQuick.Layouts
import QtQuick.Controls.impl as QQCImpl
import com.velmoraworks.kivo_ui

// The message dialog: type icon, bold title, a message that may hold links,
// optional acknowledge and "Do not show again" boxes, and one OK button.
Window {
    id: dialog

    property string type: "INFO"
    // Shadows the window's own title, so the title bar carries no caption.
    property string title: ""
    property string text: ""
    property bool showCheckbox: false
    property bool makeNeverShowSecret: false
    property bool largerWindow: false
    property bool acknowledgeCheckbox: false
    property string okCheckboxString: "Acknowledge"
    property bool toggleNeverShowHeld: false

    signal accepted()
    signal checkboxConfirmed()

    readonly property int fixedWidth: largerWindow ? 500 : 325
    readonly property int fittedHeight: content.implicitHeight + 32

    visible: false
    modality: Qt.ApplicationModal
    flags: Qt.CustomizeWindowHint | Qt.WindowCloseButtonHint | Qt.Dialog
    color: theme.default_bg_color_popup

    width: fixedWidth
    minimumWidth: fixedWidth
    maximumWidth: fixedWidth
    height: fittedHeight
    minimumHeight: fittedHeight
    maximumHeight: fittedHeight

    function getIconFromType(type) {
        switch (String(type).toUpperCase()) {
        case "ERROR": return "qrc:/images/error_icon.svg"
        case "WARNING": return "qrc:/images/warning_icon.svg"
        case "INFO": return "qrc:/images/info_icon.svg"
        }
        return ""
    }

    function getIconColorFromType(type) {
        switch (String(type).toUpperCase()) {
        case "ERROR": return "#FF5757"
        case "WARNING": return "#FFC400"
        case "INFO": return "#00AEEF"
        }
        return "Silver"
    }

    // Message texts may come from outside (server answers, show data), so a
    // link may only hand the browser or the mail program an address.
    function openLink(link) {
        if (/^\s*(https?|mailto):/i.test(link))
            Qt.openUrlExternally(link.trim())
        else
            console.warn("Refusing to open link:", link)
    }

    function acceptDialog() {
        if (neverShowBox.checked)
            dialog.checkboxConfirmed()
        dialog.accepted()
        dialog.close()
    }

    readonly property bool onMac: Qt.platform.os === "osx" || Qt.platform.os === "macos"
    readonly property int neverShowKey: onMac ? Qt.Key_Alt : Qt.Key_Control
    readonly property int neverShowModifier: onMac ? Qt.AltModifier : Qt.ControlModifier

    // Once the secret key has been used, the box simply follows it.
    onToggleNeverShowHeldChanged: {
        if (makeNeverShowSecret)
            neverShowBox.visible = toggleNeverShowHeld
    }

    KivoTheme {
        id: theme
    }

    Item {
        id: keyHandler
        objectName: "keyHandler"
        anchors.fill: parent
        anchors.margins: 16
        focus: true

        Keys.onPressed: (event) => {
            const key = event.key
            if ((key === Qt.Key_Escape || key === Qt.Key_Return || key === Qt.Key_Enter)
                    && okButton.enabled)
                dialog.acceptDialog()
            if (event.isAutoRepeat)
                return
            if (key === dialog.neverShowKey || (event.modifiers & dialog.neverShowModifier))
                dialog.toggleNeverShowHeld = true
            event.accepted = false
        }

        Keys.onReleased: (event) => {
            if (event.isAutoRepeat)
                return
            // Some platforms still report the modifier on the release of its
            // own key; letting go of the key always ends the hold.
            dialog.toggleNeverShowHeld = event.key !== dialog.neverShowKey
                    && (event.modifiers & dialog.neverShowModifier) !== 0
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
                id: messageText
                objectName: "messageText"
                Layout.fillWidth: true
                Layout.preferredWidth: content.width
                text: dialog.text
                textFormat: Text.AutoText
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                horizontalAlignment: Text.AlignLeft
                font: theme.default_font
                color: theme.default_text_color
                onLinkActivated: (link) => dialog.openLink(link)

                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.NoButton
                    cursorShape: messageText.hoveredLink ? Qt.PointingHandCursor : Qt.ArrowCursor
                }
            }

            CustomCheckbox {
                id: acknowledgeBox
                objectName: "acknowledgeBox"
                Layout.alignment: Qt.AlignHCenter
                checkboxTextStr: dialog.okCheckboxString
                visible: dialog.acknowledgeCheckbox
            }

            CustomCheckbox {
                id: neverShowBox
                objectName: "neverShowBox"
                Layout.alignment: Qt.AlignHCenter
                checkboxTextStr: "Do not show again"
                visible: dialog.showCheckbox || (dialog.makeNeverShowSecret && dialog.toggleNeverShowHeld)
            }

            FlatButton {
                id: okButton
                objectName: "okButton"
                Layout.alignment: Qt.AlignHCenter
                text: "OK"
                isDefault: true
                enabled: !dialog.acknowledgeCheckbox || acknowledgeBox.checked
                onClicked: dialog.acceptDialog()
            }
        }
    }
}
