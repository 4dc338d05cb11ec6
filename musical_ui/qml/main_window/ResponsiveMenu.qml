import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtCore
import QtQuick.Controls.impl as QQCImpl
import com.velmoraworks.kivo_ui

// The main window's menu button: a drop-down of File, Edit, Player, View,
// Tools and Help, and the keyboard shortcuts of the window.
Item {
    id: responsiveMenu

    width: 20
    height: 20

    property var imageSource: "qrc:/images/responsive_menu"
    property var imageSize: Qt.size(20, 20)
    property var imageColor: "#D3D3D3"
    property var rootWindow: parent
    property alias aboutWindow: about
    property string baseExportName: "Export"
    property bool canUndo: false
    property bool canRedo: false
    property bool canDelete: true
    property bool canSave: false
    property bool canShare: false
    property bool isAdmin: false
    property string appName: "Application"
    property bool showAudioManager: false
    property bool oscEnabled: true
    property bool showPerformanceEssentials: false
    // Where "KIVO Support Center..." leads.
    property string supportCenterUrl: "https://www.velmoraworks.com/support/"

    signal performanceEssentialsClicked()
    signal midiCommandsClicked()
    signal oscManagerClicked()
    signal audioManagerClicked()
    signal outputPaths()
    signal playPause()
    signal stop()
    signal continuePlay()
    signal nextMarker()
    signal previousMarker()
    signal nextBar()
    signal previousBar()
    signal zoomIn()
    signal zoomOut()
    signal deleteSelected()
    signal undo()
    signal redo()
    signal selectAll()
    signal getLatestLogClicked()
    signal saveClicked()
    signal shareClicked()
    signal aboutClicked()
    signal jumpToBarStart()
    signal changelogManagerOpened()
    signal exportChangelogClicked(url path)
    // No browser took the address: the controller tells the user.
    signal linkNotOpened(string url)

    function setAdminPermission(admin) {
        isAdmin = admin
    }

    // Menus are written with "Cmd"; where there is no Cmd key it is Ctrl.
    function convertShortCutForPlatform(shortcut) {
        if (Qt.platform.os === "windows" || Qt.platform.os === "linux")
            return shortcut.replace(/cmd/gi, "Ctrl")
        return shortcut
    }

    KivoTheme {
        id: theme
    }

    // Tinted once per colour when it loads or the pointer enters or
    // leaves, not by a shader in every frame.
    QQCImpl.ColorImage {
        id: menuImage
        anchors.fill: parent
        source: responsiveMenu.imageSource
        sourceSize: Qt.size(responsiveMenu.imageSize.width * 2, responsiveMenu.imageSize.height * 2)
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
        color: menuMouse.containsMouse ? Qt.lighter(responsiveMenu.imageColor, 1.65) : responsiveMenu.imageColor
    }

    MouseArea {
        id: menuMouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: mainMenu.popup(responsiveMenu, 0, responsiveMenu.height)
    }

    AboutWindow {
        id: about
        rootWindow: responsiveMenu.rootWindow
        showAcknowledgments: true
    }

    // The documents folder, or the home folder on an account that has none:
    // a folder that does not exist would leave the dialog listing another one.
    function exportFolder() {
        const documents = StandardPaths.locate(StandardPaths.DocumentsLocation, "", StandardPaths.LocateDirectory)
        const folder = documents.toString() !== "" ? documents
                                                   : StandardPaths.writableLocation(StandardPaths.HomeLocation)
        return folder.toString().replace(/\/+$/, "")
    }

    function openExportDialog() {
        const folder = exportFolder()
        exportDialog.currentFolder = folder
        exportDialog.selectedFile = folder + "/" + encodeURIComponent(baseExportName + ".pdf")
        exportDialog.open()
    }

    FileDialog {
        id: exportDialog
        objectName: "exportDialog"
        title: qsTr("Export Event Log")
        fileMode: FileDialog.SaveFile
        acceptLabel: qsTr("Save")
        nameFilters: [qsTr("PDF files (*.pdf)"), qsTr("All files (*)")]
        onAccepted: responsiveMenu.exportChangelogClicked(selectedFile)
        onVisibleChanged: if (visible) responsiveMenu.darkenExportDialog()
    }

    // Where no native dialog is at hand, Qt draws its own in the window's
    // overlay with the stock light colours; only that popup takes the dark
    // ones, so the window's other stock controls keep theirs.
    readonly property var exportDialogColors: ({
        window: theme.default_bg_color_popup,
        windowText: theme.default_text_color,
        base: theme.dark_background_color,
        alternateBase: theme.default_bg_color,
        text: theme.light_text_color,
        placeholderText: theme.dim_text_color,
        button: theme.light_border_color,
        buttonText: theme.light_text_color,
        brightText: theme.tab_selected_text_color,
        light: theme.lighter_bg_color_popup,
        midlight: theme.default_selected_color,
        mid: theme.high_vis_popup_unselected,
        dark: theme.bevel_dark_color,
        shadow: theme.bevel_dark_color,
        highlight: theme.default_selected_color_intense_opaque,
        highlightedText: theme.tab_selected_text_color,
        toolTipBase: theme.default_bg_color_popup,
        toolTipText: theme.light_text_color
    })

    function setExportDialogColors(palette) {
        for (const role in exportDialogColors)
            palette[role] = exportDialogColors[role]
    }

    // Items below a plain item of the popup take a colour change only when
    // they are parented anew; the folder bar paints a white face of its own,
    // and a combo box's list, drawn in the overlay, takes the overlay's colours.
    function applyExportDialogColors(popup) {
        setExportDialogColors(popup.palette)
        const overlay = popup.parent
        popup.parent = null
        popup.parent = overlay
        darkenParts(popup.header)
        darkenParts(popup.footer)
    }

    function darkenParts(item) {
        if (!item)
            return
        if (item instanceof ComboBox && item.popup)
            setExportDialogColors(item.popup.palette)
        else if (item.upButton !== undefined && item.background)
            item.background.color = theme.dark_background_color
        for (let i = 0; i < item.children.length; ++i)
            darkenParts(item.children[i])
    }

    function darkenExportDialog() {
        const overlay = responsiveMenu.Overlay.overlay
        if (!overlay)
            return
        for (let i = 0; i < overlay.children.length; ++i) {
            const popup = overlay.children[i]
            if (popup.contentItem && popup.contentItem.objectName === "fileDialogListView") {
                applyExportDialogColors(popup)
                return
            }
        }
    }

    // Delete works outside the menu too.
    Action {
        objectName: "deleteKeyAction"
        shortcut: "Delete"
        enabled: responsiveMenu.canDelete && responsiveMenu.isAdmin
        onTriggered: responsiveMenu.deleteSelected()
    }

    KivoCustomMenu {
        id: mainMenu
        objectName: "mainMenu"

        KivoCustomMenu {
            title: "File"
            Action {
                objectName: "downloadLatestLogAction"
                text: qsTr("Download Latest Log")
                onTriggered: responsiveMenu.getLatestLogClicked()
            }
            KivoCustomMenuSeparator {}
            Action {
                objectName: "viewPastLogsAction"
                text: "View Past Logs..."
                enabled: responsiveMenu.isAdmin
                onTriggered: responsiveMenu.changelogManagerOpened()
            }
            Action {
                objectName: "exportEventLogAction"
                text: "Export Event Log..."
                enabled: responsiveMenu.isAdmin
                onTriggered: responsiveMenu.openExportDialog()
            }
            Action {
                objectName: "saveEditsAction"
                text: qsTr("Save Edits")
                shortcut: responsiveMenu.convertShortCutForPlatform("Cmd+S")
                enabled: responsiveMenu.isAdmin && responsiveMenu.canSave
                onTriggered: responsiveMenu.saveClicked()
            }
            Action {
                objectName: "shareEditsAction"
                text: qsTr("Share Edits")
                enabled: responsiveMenu.isAdmin && responsiveMenu.canShare
                onTriggered: responsiveMenu.shareClicked()
            }
            KivoCustomMenuSeparator {}
            Action {
                objectName: "quitAction"
                text: qsTr("Quit ") + responsiveMenu.appName
                shortcut: responsiveMenu.convertShortCutForPlatform("Cmd+Q")
                onTriggered: responsiveMenu.rootWindow.close()
            }
        }

        KivoCustomMenu {
            title: qsTr("Edit")
            Action {
                objectName: "undoAction"
                text: "Undo"
                shortcut: responsiveMenu.convertShortCutForPlatform("cmd+z")
                enabled: responsiveMenu.canUndo && responsiveMenu.isAdmin
                onTriggered: responsiveMenu.undo()
            }
            Action {
                objectName: "redoAction"
                text: "Redo"
                shortcut: responsiveMenu.convertShortCutForPlatform("cmd+shift+z")
                enabled: responsiveMenu.canRedo && responsiveMenu.isAdmin
                onTriggered: responsiveMenu.redo()
            }
            KivoCustomMenuSeparator {}
            Action {
                objectName: "deleteAction"
                text: "Delete"
                shortcut: "backspace"
                enabled: responsiveMenu.canDelete && responsiveMenu.isAdmin
                onTriggered: responsiveMenu.deleteSelected()
            }
            Action {
                objectName: "selectAllAction"
                text: "Select All"
                shortcut: responsiveMenu.convertShortCutForPlatform("cmd+a")
                enabled: responsiveMenu.isAdmin
                onTriggered: responsiveMenu.selectAll()
            }
        }

        KivoCustomMenu {
            title: qsTr("Player")
            Action {
                objectName: "playPauseAction"
                text: "Play/Pause"
                shortcut: " "
                onTriggered: responsiveMenu.playPause()
            }
            Action {
                objectName: "stopAction"
                text: "Stop"
                shortcut: "Shift+ "
                onTriggered: responsiveMenu.stop()
            }
            Action {
                objectName: "advanceAction"
                text: "Advance"
                shortcut: "Right"
                onTriggered: responsiveMenu.continuePlay()
            }
            KivoCustomMenuSeparator {}
            Action {
                objectName: "jumpToBarAction"
                text: "Jump to Bar..."
                shortcut: responsiveMenu.convertShortCutForPlatform("Cmd+b")
                onTriggered: responsiveMenu.jumpToBarStart()
            }
            Action {
                objectName: "previousMarkerAction"
                text: "Previous Marker"
                shortcut: ","
                onTriggered: responsiveMenu.previousMarker()
            }
            Action {
                objectName: "nextMarkerAction"
                text: "Next Marker"
                shortcut: "."
                onTriggered: responsiveMenu.nextMarker()
            }
            Action {
                objectName: "previousBarAction"
                text: "Previous Bar"
                shortcut: "Shift+,"
                onTriggered: responsiveMenu.previousBar()
            }
            Action {
                objectName: "nextBarAction"
                text: "Next Bar"
                shortcut: "Shift+."
                onTriggered: responsiveMenu.nextBar()
            }
        }

        KivoCustomMenu {
            title: "View"
            Action {
                objectName: "zoomInAction"
                text: "Zoom In Timeline"
                shortcut: "="
                onTriggered: responsiveMenu.zoomIn()
            }
            Action {
                objectName: "zoomOutAction"
                text: "Zoom Out Timeline"
                shortcut: "-"
                onTriggered: responsiveMenu.zoomOut()
            }
        }

        KivoCustomMenu {
            title: qsTr("Tools")
            Action {
                objectName: "audioManagerAction"
                text: qsTr("Audio Manager...")
                shortcut: responsiveMenu.convertShortCutForPlatform("Shift+Cmd+G")
                enabled: responsiveMenu.showAudioManager
                onTriggered: responsiveMenu.audioManagerClicked()
            }
            Action {
                objectName: "midiManagerAction"
                text: qsTr("MIDI Manager...")
                shortcut: responsiveMenu.convertShortCutForPlatform("Shift+Cmd+M")
                onTriggered: responsiveMenu.midiCommandsClicked()
            }
            Action {
                objectName: "oscManagerAction"
                text: qsTr("OSC Manager...")
                shortcut: responsiveMenu.convertShortCutForPlatform("Shift+Cmd+O")
                enabled: responsiveMenu.oscEnabled
                onTriggered: responsiveMenu.oscManagerClicked()
            }
        }

        KivoCustomMenu {
            title: qsTr("Help")
            contentWidth: 280
            Action {
                objectName: "aboutAction"
                text: "About " + responsiveMenu.appName + "..."
                onTriggered: responsiveMenu.aboutClicked()
            }
            Action {
                objectName: "performanceEssentialsAction"
                text: "Performance Essentials..."
                enabled: responsiveMenu.showPerformanceEssentials
                onTriggered: responsiveMenu.performanceEssentialsClicked()
            }
            Action {
                objectName: "supportCenterAction"
                text: "KIVO Support Center..."
                onTriggered: {
                    if (!Qt.openUrlExternally(responsiveMenu.supportCenterUrl))
                        responsiveMenu.linkNotOpened(responsiveMenu.supportCenterUrl)
                }
            }
        }
    }
}
