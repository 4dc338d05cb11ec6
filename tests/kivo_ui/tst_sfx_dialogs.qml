import QtQuick
import QtQuick.Controls
import QtTest
import com.velmoraworks.kivo_ui

Item {
    id: root
    width: 200
    height: 200

    ListModel {
        id: effects
        ListElement { sfxid: "s1"; displayname: "Thunder" }
        ListElement { sfxid: "s2"; displayname: "Rain" }
    }
    ListModel {
        id: outputPaths
        ListElement { path_id: "main"; path_name: "Main" }
        ListElement { path_id: "monitor"; path_name: "Monitor" }
    }

    Component { id: instanceComponent; StandaloneSfxTool {} }
    Component { id: propertyComponent; SfxPropertyTool {} }
    Component { id: buttonComponent; SfxPlayButton { width: 40; height: 40 } }
    Component { id: spy; SignalSpy {} }

    KivoTestCase {
        name: "SfxDialogs"

        function spyOn(target, signalName) {
            return createTemporaryObject(spy, root, { target: target, signalName: signalName })
        }

        function show(component, properties) {
            const win = createTemporaryObject(component, root, properties || {})
            win.show()
            win.requestActivate()
            tryVerify(() => win.active, 3000, "the dialog is active")
            waitForRendering(win.contentItem)
            return win
        }

        function part(win, name) {
            const found = findChild(win.contentItem, name)
            verify(found, name)
            return found
        }

        function ok(win) {
            mouseClick(findChild(part(win, "editButtons"), "okButton"))
        }

        function test_instance_fades_data() {
            return [
                { tag: "1.5", text: "1.5", ms: 1500 },
                { tag: "2x", text: "2x", ms: 2000 },
                { tag: "empty", text: "", ms: 0 },
                { tag: "abc", text: "abc", ms: 0 },
                { tag: "-1", text: "-1", ms: -1000 },
                { tag: "0.0015", text: "0.0015", ms: 1 },
                { tag: "0.25", text: "0.25", ms: 250 },
                { tag: "2.01", text: "2.01", ms: 2010 }
            ]
        }

        function test_instance_fades(data) {
            const win = show(instanceComponent, { fadeIn: data.text, fadeOut: data.text })
            const created = spyOn(win, "createRequest")
            ok(win)
            compare(created.count, 1)
            compare(created.signalArguments[0][8], data.ms, "fade-in")
            compare(created.signalArguments[0][9], data.ms, "fade-out")
        }

        function test_instance_volume_data() {
            return [
                { tag: "bottom", position: 0.04076220398, gain: 0.0001 },
                { tag: "zero mark", position: 0.7866278611, gain: 0.5011872 },
                { tag: "top", position: 1.0, gain: 1.0 },
                { tag: "default", position: null, gain: 0.1360085 }
            ]
        }

        function test_instance_volume(data) {
            const win = show(instanceComponent)
            if (data.position !== null)
                win.volume = data.position
            const created = spyOn(win, "createRequest")
            ok(win)
            fuzzyCompare(created.signalArguments[0][5], data.gain, 1e-6)
        }

        function test_instance_loop_data() {
            return [
                { tag: "unchecked", clicks: 0, repeats: 0 },
                { tag: "checked", clicks: 1, repeats: -1 }
            ]
        }

        function test_instance_loop(data) {
            const win = show(instanceComponent)
            for (let i = 0; i < data.clicks; ++i)
                mouseClick(part(win, "loopBox"))
            const created = spyOn(win, "createRequest")
            ok(win)
            compare(created.signalArguments[0][10], data.repeats)
        }

        function test_instance_arguments_data() {
            return [
                { tag: "no models", models: false, isEdit: false, signalName: "createRequest",
                  expected: ["", "", -1, "", -1, 50, 50] },
                { tag: "models, second rows", models: true, isEdit: false, signalName: "createRequest",
                  expected: ["Rain", "monitor", 1, "s2", 1, 50, 50] },
                { tag: "edit", models: true, isEdit: true, signalName: "changeRequest",
                  expected: ["Rain", "monitor", 1, "s2", 1, 50, 50] }
            ]
        }

        function test_instance_arguments(data) {
            const properties = { isEdit: data.isEdit }
            if (data.models) {
                properties.effectModel = effects
                properties.outputPathsModel = outputPaths
            }
            const win = show(instanceComponent, properties)
            compare(win.title, data.isEdit ? "Edit Instance" : "Create Instance")
            if (data.models) {
                compare(win.outputPathIndex, 0)
                win.effectIdIndex = 1
                win.setOutputPathIndexFromName("monitor")
            }
            const request = spyOn(win, data.signalName)
            const other = spyOn(win, data.isEdit ? "createRequest" : "changeRequest")
            ok(win)
            compare(request.count, 1)
            compare(other.count, 0)
            const args = request.signalArguments[0]
            compare([args[0], args[1], args[2], args[3], args[4], args[6], args[7]], data.expected)
        }

        function test_instance_name_follows_the_source() {
            const win = show(instanceComponent, { effectModel: effects })
            compare(win.name, "Thunder")
            win.effectIdIndex = 1
            compare(win.name, "Rain")

            const field = part(win, "nameField")
            field.forceActiveFocus()
            keyClick(Qt.Key_End)
            keyClick(Qt.Key_S)
            compare(win.name, "Rains")
            verify(win.isNameDirty)
            win.effectIdIndex = 0
            compare(win.name, "Rains", "a typed name stays")

            ok(win)
            verify(!win.visible)
            win.show()
            compare(win.name, "Rains", "also after OK")

            const closing = spyOn(win, "toolClosing")
            win.close() // the title bar's close button
            compare(closing.count, 1)
            verify(!win.isNameDirty)
            compare(win.name, "Thunder", "following the source again")
        }

        function test_instance_leaving_data() {
            return [
                { tag: "OK", action: "ok", hidden: true, windowClosing: 0 },
                { tag: "Cancel", action: "cancel", hidden: true, windowClosing: 0 },
                { tag: "Return in a text field", action: "return", hidden: true, windowClosing: 0 },
                { tag: "Escape", action: "escape", hidden: true, windowClosing: 0 },
                { tag: "title bar", action: "close", hidden: true, windowClosing: 1 }
            ]
        }

        function test_instance_leaving(data) {
            const win = show(instanceComponent)
            const toolClosing = spyOn(win, "toolClosing")
            const windowClosing = spyOn(win, "windowClosing")
            const created = spyOn(win, "createRequest")
            switch (data.action) {
            case "ok":
                ok(win)
                break
            case "cancel":
                mouseClick(findChild(part(win, "editButtons"), "cancelButton"))
                break
            case "return":
                part(win, "fadeInField").forceActiveFocus()
                keyClick(Qt.Key_Return)
                break
            case "escape":
                part(win, "fadeInField").forceActiveFocus()
                keyClick(Qt.Key_Escape)
                break
            case "close":
                win.close()
                break
            }
            compare(win.visible, !data.hidden)
            compare(toolClosing.count, 1)
            compare(windowClosing.count, data.windowClosing)
            compare(created.count, data.action === "ok" || data.action === "return" ? 1 : 0)
        }

        function test_property_fades_data() {
            return [
                { tag: "0.25", text: "0.25", ms: 250 },
                { tag: "empty", text: "", ms: 0 },
                { tag: "2x", text: "2x", ms: 2000 }
            ]
        }

        function test_property_fades(data) {
            const win = show(propertyComponent, { fadeIn: data.text, fadeOut: data.text })
            const entry = spyOn(win, "updateCustomAudioEntry")
            ok(win)
            compare(entry.count, 1)
            compare(entry.signalArguments[0][4], data.ms)
            compare(entry.signalArguments[0][5], data.ms)
        }

        function test_property_entry_data() {
            return [
                { tag: "defaults", stop: false, loop: false, position: null,
                  expected: [0, 0.5011872, 50, false] },
                { tag: "Stop, loop, top", stop: true, loop: true, position: 1.0,
                  expected: [1, 1.0, 50, true] },
                { tag: "bottom", stop: false, loop: false, position: 0.04076220398,
                  expected: [0, 0.0001, 50, false] }
            ]
        }

        function test_property_entry(data) {
            const win = show(propertyComponent)
            if (data.stop)
                part(win, "commandBox").currentIndex = 1
            if (data.loop)
                mouseClick(part(win, "loopBox"))
            if (data.position !== null)
                win.volume = data.position
            const entry = spyOn(win, "updateCustomAudioEntry")
            ok(win)
            const args = entry.signalArguments[0]
            compare(args[1], data.expected[0])
            fuzzyCompare(args[2], data.expected[1], 1e-6)
            compare(args[3], data.expected[2])
            compare(args[6], data.expected[3])
        }

        // Without a chosen file the entry carries the file field's own folder.
        function test_property_default_file_data() {
            return [
                { tag: "file from disk", custom: true },
                { tag: "source from the list", custom: false }
            ]
        }

        function test_property_default_file(data) {
            const win = show(propertyComponent, { usesCustomAudioFile: data.custom, effectModel: effects })
            compare(part(win, "fileInput").visible, data.custom)
            compare(part(win, "effectBox").visible, !data.custom)
            compare(part(win, "eventIdLabel").visible, !data.custom)
            const entry = spyOn(win, "updateCustomAudioEntry")
            ok(win)
            compare(String(entry.signalArguments[0][0]), "qrc:/qt/qml/com/velmoraworks/kivo_ui/qml/molecules/")
            compare(win.filename, "")
        }

        function test_property_leaving_data() {
            return [
                { tag: "OK", action: "ok" },
                { tag: "Cancel", action: "cancel" },
                { tag: "title bar", action: "close" }
            ]
        }

        function test_property_leaving(data) {
            const win = show(propertyComponent, { isNameDirty: true })
            const toolClosing = spyOn(win, "toolClosing")
            const entry = spyOn(win, "updateCustomAudioEntry")
            if (data.action === "ok")
                ok(win)
            else if (data.action === "cancel")
                mouseClick(findChild(part(win, "editButtons"), "cancelButton"))
            else
                win.close()
            verify(!win.visible)
            compare(toolClosing.count, 1)
            compare(entry.count, data.action === "ok" ? 1 : 0)
            verify(!win.isNameDirty)
        }

        function faceColour(button) {
            // grabImage crops by the item's own x and y: grab the whole page.
            const image = grabImage(root)
            const centre = button.mapToItem(root, button.width / 2 - 2, button.height / 2)
            return { red: image.red(centre.x, centre.y), green: image.green(centre.x, centre.y),
                     blue: image.blue(centre.x, centre.y) }
        }

        function isGreen(colour) { return colour.green > 100 && colour.red < 60 && colour.blue < 60 }
        function isRed(colour) { return colour.red > 200 && colour.green < 60 && colour.blue < 60 }

        function test_play_button_faces() {
            const button = createTemporaryObject(buttonComponent, root, { x: 20, y: 20 })
            tryVerify(() => isGreen(faceColour(button)), 2000, "play face")
            button.playing = true
            tryVerify(() => isRed(faceColour(button)), 2000, "stop face")
            // The square covers its corner area; the triangle does not.
            const image = grabImage(root)
            const corner = button.mapToItem(root, button.width * 0.3, button.height * 0.28)
            verify(image.red(corner.x, corner.y) > 200)
            button.playing = false
            tryVerify(() => isGreen(faceColour(button)), 2000, "play face again")
        }

        function test_play_button_handle_click_data() {
            return [
                { tag: "manages its state", manages: true, playing: true },
                { tag: "bound by its user", manages: false, playing: false }
            ]
        }

        function test_play_button_handle_click(data) {
            const button = createTemporaryObject(buttonComponent, root, { buttonManagesState: data.manages })
            button.handleClick(true)
            compare(button.playing, data.playing)
        }
    }
}
