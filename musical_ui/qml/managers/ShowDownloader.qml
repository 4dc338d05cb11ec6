import QtQuick
import QtQuick.Window
import com.velmoraworks.kivo_ui

// "Downloading Show": the status, the progress over all files and Cancel;
// an error window over it when the download fails.
Window {
    id: window

    KivoTheme { id: theme }

    property string downloadStatus: "Starting up..."
    property bool downloading: false
    // Until the first total arrives the files are being checked, for a time
    // nobody knows: the bar shows it is busy.
    property bool totalKnown: false

    signal cancel()
    signal downloadError(string msg)
    // Byte counts as numbers, exact far past 32 bits.
    signal progressChanged(real bytesReceived, real total)
    signal totalProgressChanged(real bytesReceived, real total)
    signal statusChanged(string status)
    signal downloadErrorAcknowledged()

    // Counted in units of 1024, so named in them.
    function sizeText(bytesReceived, total) {
        const mib = 1024 * 1024
        if (total > mib)
            return Math.floor(bytesReceived / mib) + "/" + Math.max(Math.floor(total / mib), 1) + " MiB"
        return Math.floor(bytesReceived / 1024) + "/" + Math.max(Math.floor(total / 1024), 1) + " KiB"
    }

    title: "Downloading Show"
    modality: Qt.ApplicationModal
    flags: Qt.CustomizeWindowHint | Qt.WindowTitleHint | Qt.Dialog
    color: theme.default_bg_color
    width: 480
    height: content.height + 30
    visible: true

    onStatusChanged: (status) => { window.downloadStatus = status }
    onDownloadError: (msg) => {
        errorWindow.text = msg
        errorWindow.pending = true
        errorWindow.visible = true
    }
    onTotalProgressChanged: (bytesReceived, total) => {
        window.totalKnown = true
        progressBar.value = total > 0 ? bytesReceived / total : 0
        sizeLabel.text = window.sizeText(bytesReceived, total)
    }

    Column {
        id: content
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 15
        spacing: 15

        Rectangle {
            width: parent.width
            height: panelColumn.height + 30
            color: Qt.lighter(theme.default_bg_color, 1.6)

            Column {
                id: panelColumn
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.margins: 15
                spacing: 10

                Row {
                    width: parent.width

                    Text {
                        id: statusCaption
                        text: "Status: "
                        color: theme.default_text_header_color
                        font: theme.default_font
                    }
                    Text {
                        objectName: "statusText"
                        width: parent.width - statusCaption.width
                        text: window.downloadStatus
                        elide: Text.ElideRight
                        color: theme.default_text_header_color
                        font: theme.default_font
                    }
                }

                Row {
                    spacing: 10

                    FlatProgressBar {
                        id: progressBar
                        objectName: "progressBar"
                        width: 300
                        anchors.verticalCenter: parent.verticalCenter
                        value: 0
                        indeterminate: !window.totalKnown
                    }
                    Text {
                        id: sizeLabel
                        objectName: "sizeLabel"
                        text: ""
                        color: theme.default_text_color
                        font: theme.default_font
                    }
                }
            }
        }

        FlatButton {
            objectName: "cancelButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Cancel"
            onClicked: window.cancel()
        }
    }

    FlatDialogWindow {
        id: errorWindow
        objectName: "errorWindow"

        // Closed by its OK button or by the window manager: either way the
        // download is over and the main window may open, once.
        property bool pending: false

        function acknowledge() {
            if (!pending)
                return
            pending = false
            window.downloadErrorAcknowledged()
        }

        title: "Error"
        type: "ERROR"
        onAccepted: acknowledge()
        onClosing: acknowledge()
    }
}
