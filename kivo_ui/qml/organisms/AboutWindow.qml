import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import com.velmoraworks.kivo_ui

// The About popup: product logo, version lines, legal notice, and the way to
// the acknowledgements and the licence agreement.
Item {
    id: about

    property var rootWindow: parent
    property string version: "See Installation File for Version Info"
    property string versionIdentifier: ""
    property alias logoSource: logo.source
    property string copyRight: "Copyright \u00A9 Velmora Works. All rights reserved. This software is licensed, "
                               + "not sold; its use is subject to the License Agreement."
    property string linkUrl: "https://www.velmoraworks.com/license-agreement/"
    property bool showAcknowledgments: true
    property var textColor: "#C3C3C3"
    property var innerBorderColor: Qt.lighter(theme.default_bg_color, 1.25)
    property var outerBorderColor: Qt.lighter(theme.default_bg_color, 1.5)

    signal acknowledgementsClicked()
    // No browser took the address: the holder tells the user.
    signal linkNotOpened(string url)

    function open() {
        popup.open()
    }

    anchors.fill: parent

    KivoTheme {
        id: theme
    }

    Popup {
        id: popup
        objectName: "aboutPopup"

        modal: true
        focus: true
        width: 525
        height: mainColumn.height + 60
        margins: 30
        padding: 30
        x: ((about.rootWindow ? about.rootWindow.width : about.width) - width) * 0.5
        y: ((about.rootWindow ? about.rootWindow.height : about.height) - height) * 0.5

        onOpened: popup.forceActiveFocus()

        Overlay.modal: Rectangle {
            color: "#88000000"
        }

        background: Rectangle {
            color: theme.default_bg_color
            border.width: 1
            border.color: about.outerBorderColor
            radius: 25

            Rectangle {
                anchors.fill: parent
                anchors.margins: 1
                color: "transparent"
                border.width: 1
                border.color: about.innerBorderColor
                radius: 25
            }
        }

        ColumnLayout {
            id: mainColumn
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 15

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 125
                color: "transparent"

                Image {
                    id: logo
                    objectName: "logoImage"
                    anchors.fill: parent
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                    mipmap: true
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2

                Text {
                    objectName: "versionText"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop | Qt.AlignLeft
                    text: qsTr("Version ") + about.version
                    font.pixelSize: 16
                    color: about.textColor
                }

                Text {
                    objectName: "versionIdentifierText"
                    text: qsTr(about.versionIdentifier)
                    font.pixelSize: 16
                    font.italic: true
                    color: about.textColor
                }
            }

            Text {
                objectName: "copyRightText"
                Layout.fillWidth: true
                Layout.preferredWidth: mainColumn.width
                text: qsTr(about.copyRight)
                font.pixelSize: 12
                color: about.textColor
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignLeft
            }

            RowLayout {
                id: buttonRow
                Layout.alignment: Qt.AlignTop | Qt.AlignLeft
                Layout.bottomMargin: implicitHeight / 4
                spacing: 15

                FlatButton {
                    objectName: "acknowledgementsButton"
                    text: "Acknowledgments"
                    onClicked: about.acknowledgementsClicked()
                }

                FlatButton {
                    objectName: "licenseButton"
                    text: "License Agreement"
                    onClicked: {
                        if (!Qt.openUrlExternally(about.linkUrl))
                            about.linkNotOpened(about.linkUrl)
                    }
                }

                FlatButton {
                    objectName: "closeButton"
                    text: "Close"
                    onClicked: popup.close()
                }
            }
        }
    }
}
