import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtTest
import com.velmoraworks.kivo_ui
import KivoTestFixtures

// A page holding every component, rendered to a PNG for a person to look at.
Rectangle {
    id: page
    width: 980
    height: 900
    color: theme.default_bg_color

    KivoTheme { id: theme }

    GridLayout {
        id: grid
        x: 20
        y: 20
        columns: 4
        columnSpacing: 30
        rowSpacing: 24

        Rectangle {
            width: 120; height: 40
            color: theme.default_bg_color
            BasicBevel {}
            Text { anchors.centerIn: parent; text: "BasicBevel"; color: theme.default_text_color }
        }
        Rectangle {
            width: 120; height: 40
            color: theme.default_bg_color
            CustomBevel {}
            Text { anchors.centerIn: parent; text: "CustomBevel"; color: theme.default_text_color }
        }
        Rectangle {
            width: 120; height: 40
            color: theme.default_bg_color
            RecessedBevel {}
            Text { anchors.centerIn: parent; text: "RecessedBevel"; color: theme.default_text_color }
        }
        Rectangle {
            width: 120; height: 40
            color: theme.default_bg_color
            FocusHighlight { anchors.fill: parent }
            Text { anchors.centerIn: parent; text: "FocusHighlight"; color: theme.light_text_color }
        }

        RowLayout {
            spacing: 8
            FlatButton { text: "OK"; isDefault: true }
            FlatButton { text: "Cancel"; isCancel: true }
            FlatButton { text: "Plain" }
            FlatButton { text: "Off"; enabled: false }
        }
        RowLayout {
            spacing: 12
            GraphicButton { text: "Marker"; imageSource: "qrc:/images/arrow_drop_down.svg" }
            GraphicButton { text: "Undo"; width: 42 }
            GraphicButton { text: "Off"; imageSource: "qrc:/images/arrow_drop_down.svg"; enabled: false }
        }
        ColumnLayout {
            CustomCheckbox { checkboxTextStr: "Do not show again" }
            CustomCheckbox { checkboxTextStr: "Loop"; checked: true }
        }
        CustomSpinBox { width: 140; from: 0; to: 127; intValue: 42 }

        BubbleButtonBar {
            Layout.columnSpan: 2
            BubbleButton { imageSource: "qrc:/images/arrow_drop_down.svg" }
            BubbleButton { imageSource: "qrc:/images/arrow_drop_down.svg"; toggled: true; colorToggledOn: true }
            BubbleButton { text: "Play"; showText: true }
            BubbleButton { radiant: true; imageSource: "qrc:/images/arrow_drop_down.svg" }
            BubbleButton { showDownChevron: true; text: "Fade"; showText: true }
            BubbleButton { enabled: false; imageSource: "qrc:/images/arrow_drop_down.svg" }
        }
        RecessedSpinBox { from: 0; to: 99 }
        RecessedTextInput { Layout.preferredWidth: 160; text: "Recessed text" }

        TabBar {
            Layout.columnSpan: 2
            background: Rectangle { color: theme.default_bg_color }
            TabButton { text: "Tab" }
            CustomTabButton { text: "Playlist"; source: "qrc:/images/arrow_drop_down.svg" }
            CustomTabButton { text: "Markers"; source: "qrc:/images/arrow_drop_down.svg"; selectedColor: "white" }
            ModeTabButton { text: "Music Edit" }
            ModeTabButton { text: "Score" }
        }
        CustomTextInput { Layout.preferredWidth: 160; text: "Custom text" }
        CustomComboBox { model: ["First", "Second", "Third"] }

        ColumnLayout {
            KivoCustomSlider { value: 0.3 }
            KivoCustomVolumeSlider { value: 0.7866278611 }
        }
        RowLayout {
            spacing: 16
            KivoCustomDial { value: 0.5 }
            KivoCustomDial { value: 0; ctrlPressed: true }
            KivoCustomDial { value: -1; enabled: false }
        }
        ColumnLayout {
            VolumeIndicatorSegmented { Layout.preferredWidth: 200; Layout.preferredHeight: 16; value: 0.5 }
            VolumeIndicatorSegmented { Layout.preferredWidth: 200; Layout.preferredHeight: 16; value: 1.0; segments: 10 }
        }
        ColumnLayout {
            FlatProgressBar { value: 0.6 }
            WaitIndicator { id: waitIndicator }
        }

        Rectangle {
            width: 200; height: 130
            color: theme.default_bg_color
            Text { text: "KivoCustomMenu"; color: theme.dim_text_color; font: theme.small_font }
            KivoCustomMenu {
                id: menu
                y: 16
                Action { text: "Save Edits"; shortcut: "Ctrl+S" }
                KivoCustomMenuSeparator {}
                KivoCustomMenu { title: "Past Logs" }
            }
        }
        Rectangle {
            width: 160; height: 130
            color: theme.default_bg_color
            Text { text: "CustomContextMenu"; color: theme.dim_text_color; font: theme.small_font }
            CustomContextMenu {
                id: contextMenu
                y: 16
                Action { text: "Fade 2 s" }
                Action { text: "Fade 10 s"; enabled: false }
            }
        }
        Rectangle {
            width: 160; height: 80
            color: theme.default_bg_color
            Text { text: "KivoMenuItem, KivoToolTip"; color: theme.dim_text_color; font: theme.small_font }
            Menu {
                id: plainMenu
                y: 16
                KivoMenuItem { menuText: "Menu item" }
            }
            KivoToolTip { id: tip; y: 60; text: "Tool tip" }
        }
        Rectangle {
            width: 60; height: 130
            color: theme.default_bg_color
            ListView {
                anchors.fill: parent
                model: 20
                clip: true
                delegate: Text { text: "Row " + index; color: theme.default_text_color }
                ScrollBar.vertical: CustomScrollBar {}
            }
        }

        RowLayout {
            spacing: 10
            SfxPlayButton {}
            SfxPlayButton { playing: true }
        }
        ActiveAudioList {
            Layout.preferredWidth: 220
            Layout.preferredHeight: 90
            model: ActiveAudioFixtureModel {
                Component.onCompleted: {
                    append({ id: 1, name: "Thunder", isPlaying: true, isPinned: true, progress: 0.4, duration: 125 })
                    append({ id: 2, name: "", isPlaying: false, isPinned: false, progress: 0, duration: 0 })
                }
            }
        }
        DirectoryInputControl { Layout.preferredWidth: 170; text: "Show folder"; value: "/shows/demo show" }
        FileInputControl { Layout.preferredWidth: 170; value: "/sounds/thunder #2.wav" }
        TextInputControl { Layout.preferredWidth: 200; text: "Name"; value: "Thunder" }
        FileDisplay {
            Layout.preferredWidth: 200
            Layout.preferredHeight: 90
            text: "Files"
            model: ["intro.wav", "storm.wav", "rain.wav"]
        }
        PackageControl { Layout.preferredWidth: 220; Layout.preferredHeight: 40; toggleText: "Audio"; toggled: true }
        RecessedTextArea { Layout.preferredWidth: 200; Layout.preferredHeight: 60; text: "Notes\nsecond line" }

        CustomTabBar {
            Layout.preferredWidth: 220
            currentIndex: 0
            CustomTabButton { text: "Marker List"; source: "qrc:/images/marker.svg" }
            CustomTabButton { text: "Mixer"; source: "qrc:/images/mixer.svg" }
        }
        CustomTwoColumnListView {
            id: twoColumnList
            Layout.preferredWidth: 220
            Layout.preferredHeight: 100
            currentIndex: 1
            model: ListModel {
                ListElement { first: "Lighting desk"; second: "127.0.0.1:53000 (udp)" }
                ListElement { first: "Sound desk"; second: "127.0.0.2:53001 (tcp)" }
                ListElement { first: "Video"; second: "127.0.0.3:53002 (udp)" }
            }
        }
        Item {
            width: 200; height: 40
            Text {
                id: statusLabel
                width: 60; height: 30
                text: "Status"; color: theme.default_text_header_color; verticalAlignment: Text.AlignVCenter
            }
            Text {
                id: gripColumn
                x: statusLabel.width + 3
                width: columnGrip.desiredWidth; height: 30
                text: "Name"; color: theme.default_text_header_color; verticalAlignment: Text.AlignVCenter
            }
            HeaderLabelDrag {
                id: columnGrip
                controlToLeft: gripColumn
                controlToFarLeft: statusLabel
                desiredWidth: 80
            }
        }
    }

    ListModel {
        id: gallerySources
        ListElement { sfxid: "s1"; displayname: "Thunder" }
        ListElement { sfxid: "s2"; displayname: "Rain on the roof" }
    }
    ListModel {
        id: galleryInstances
        ListElement { eventId: "SFX-1"; summary: "Thunder, bar 12"; isReady: true }
        ListElement { eventId: "SFX-2"; summary: "Rain on the roof, bar 40"; isReady: false }
    }
    Component { id: sfxManagerWindow; SfxManagerTool { availableSoundEffectsModel: gallerySources; soundEffectInstancesModel: galleryInstances } }
    Component { id: sfxInstanceWindow; StandaloneSfxTool { effectModel: gallerySources; eventId: "SFX-1"; fadeIn: "1.5" } }
    Component { id: sfxPropertyWindow; SfxPropertyTool { fadeOut: "2" } }

    KivoTestCase {
        name: "Gallery"

        // Whether the image shows more than one colour inside the item's bounds:
        // an item that renders nothing leaves the page's plain background.
        function drawsSomething(image, item) {
            const corner = item.mapToItem(page, 0, 0)
            const left = Math.max(0, Math.floor(corner.x))
            const top = Math.max(0, Math.floor(corner.y))
            const right = Math.min(image.width, Math.ceil(corner.x + item.width))
            const bottom = Math.min(image.height, Math.ceil(corner.y + item.height))
            const first = String(image.pixel(left, top))
            for (let y = top; y < bottom; y += 2)
                for (let x = left; x < right; x += 2)
                    if (String(image.pixel(x, y)) !== first)
                        return true
            return false
        }

        function test_screenshot() {
            menu.open()
            contextMenu.open()
            plainMenu.open()
            tip.open()
            waitIndicator.start(4)
            twoColumnList.forceActiveFocus()
            tryVerify(() => waitIndicator.progress > 0.2, 5000)
            // The menus' and the tip's enter transitions have finished.
            for (const popup of [menu, contextMenu, plainMenu, tip])
                waitForPopup(popup)
            const image = grabImage(page)
            compare(image.width, page.width)
            compare(image.height, page.height)
            for (let i = 0; i < grid.children.length; ++i) {
                const cell = grid.children[i]
                if (cell.visible && cell.width > 0 && cell.height > 0)
                    verify(drawsSomething(image, cell), "cell " + i + " (" + cell + ") shows nothing")
            }
            for (const popup of [menu, contextMenu, plainMenu, tip])
                verify(drawsSomething(image, popup.contentItem), popup + " shows nothing")
            const path = kivoTestOutputDir + "/kivo_ui_gallery.png"
            image.save(path) // throws when the file cannot be written
        }

        // The module's windows, each in a picture of its own.
        function test_window_screenshots_data() {
            return [
                { tag: "SfxManagerTool", component: sfxManagerWindow },
                { tag: "StandaloneSfxTool", component: sfxInstanceWindow },
                { tag: "SfxPropertyTool", component: sfxPropertyWindow }
            ]
        }

        function test_window_screenshots(data) {
            const win = createTemporaryObject(data.component, page)
            win.show()
            verify(waitForRendering(win.contentItem, 2000))
            const image = grabImage(win.contentItem)
            let varied = false
            for (let y = 0; y < image.height && !varied; y += 3)
                for (let x = 0; x < image.width && !varied; x += 3)
                    varied = String(image.pixel(x, y)) !== String(image.pixel(0, 0))
            verify(varied, data.tag + " shows nothing")
            image.save(kivoTestOutputDir + "/kivo_ui_gallery_" + data.tag + ".png")
        }
    }
}
