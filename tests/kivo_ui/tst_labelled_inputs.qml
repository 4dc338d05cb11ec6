import QtQuick
import QtQuick.Controls
import QtTest
import com.velmoraworks.kivo_ui
import KivoTestFixtures

Item {
    id: root
    width: 500
    height: 400

    Component { id: folderComponent; TemporaryFolder {} }
    Component { id: directoryComponent; DirectoryInputControl { x: 10; y: 10; width: 400 } }
    Component { id: fileComponent; FileInputControl { x: 10; y: 10; width: 400 } }
    Component { id: textComponent; TextInputControl { x: 10; y: 10; width: 400 } }
    Component { id: packageComponent; PackageControl { x: 10; y: 10; width: 400; height: 40 } }
    Component { id: areaComponent; RecessedTextArea { x: 10; y: 10; width: 300; height: 100 } }
    Component { id: displayComponent; FileDisplay { x: 10; y: 10; width: 300; height: 150 } }
    Component { id: otherFieldComponent; TextInput { x: 10; y: 300; width: 100; height: 20 } }
    Component { id: spy; SignalSpy {} }

    KivoTestCase {
        name: "LabelledInputs"

        function spyOn(target, signalName) {
            return createTemporaryObject(spy, root, { target: target, signalName: signalName })
        }

        function make(component, properties) {
            const item = createTemporaryObject(component, root, properties || {})
            waitForRendering(item)
            return item
        }

        // The control's dialog: a plain object, not an item, so looked up
        // among everything the control holds.
        function dialogOf(control, name) {
            for (let i = 0; i < control.resources.length; ++i)
                if (control.resources[i].objectName === name)
                    return control.resources[i]
            fail("no " + name)
        }

        function test_choosing_data() {
            return [
                { tag: "space", name: "my sounds" },
                { tag: "hash", name: "cue#3" },
                { tag: "percent", name: "100% loud" },
                { tag: "accent", name: "café" },
                { tag: "all of them", name: "a b#c%d é" }
            ]
        }

        function test_choosing(data) {
            const folder = createTemporaryObject(folderComponent, root)
            for (const kind of ["folder", "file"]) {
                const isFile = kind === "file"
                const control = make(isFile ? fileComponent : directoryComponent)
                const changed = spyOn(control, "textChanged")
                const dialog = dialogOf(control, isFile ? "fileDialog" : "folderDialog")
                const name = isFile ? data.name + ".wav" : data.name
                const url = isFile ? folder.makeFile(name) : folder.makeFolder(name)
                verify(String(url) !== "", "made " + name)

                // The file dialog keeps a selection made before it opens and
                // drops one made while open; the folder dialog selects its
                // first folder on opening and keeps one made while open.
                dialog.currentFolder = folder.makeFolder("")
                if (isFile)
                    dialog.selectedFile = url
                mouseClick(control.button)
                tryVerify(() => dialog.visible, 2000, kind + " dialog opens")
                if (!isFile)
                    dialog.selectedFolder = url
                dialog.accept()

                tryVerify(() => !dialog.visible, 2000, kind + " dialog hidden")
                compare(control.value, folder.localPath(name), kind + " field shows the local path")
                compare(changed.count, 1, kind)
                if (isFile)
                    compare(control.fileUrl, url, "fileUrl stays the URL")
            }
        }

        function test_choose_with_return() {
            const control = make(fileComponent)
            const dialog = dialogOf(control, "fileDialog")
            control.button.forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryVerify(() => dialog.visible, 2000)
            dialog.reject()
            tryVerify(() => !dialog.visible, 2000)
            compare(control.value, "")
        }

        function test_file_before_choosing() {
            const control = make(fileComponent)
            compare(control.value, "")
            compare(String(control.fileUrl), "qrc:/qt/qml/com/velmoraworks/kivo_ui/qml/molecules/")
            verify(!control.field.enabled, "the file field cannot be typed in")
        }

        function test_host_writes_and_caption_data() {
            return [
                { tag: "folder", component: directoryComponent },
                { tag: "file", component: fileComponent },
                { tag: "text", component: textComponent }
            ]
        }

        function test_host_writes_and_caption(data) {
            const control = make(data.component)
            compare(control.text, "Label")
            const changed = spyOn(control, "textChanged")
            control.value = "/written/by/host"
            compare(changed.count, 0, "a host's write is not reported")
            control.text = "Sounds"
            compare(changed.count, 1, "the caption's change is that signal's own")
        }

        function test_typing_data() {
            return [
                { tag: "folder", component: directoryComponent },
                { tag: "text", component: textComponent }
            ]
        }

        function test_typing(data) {
            const control = make(data.component)
            const changed = spyOn(control, "textChanged")
            control.field.forceActiveFocus()
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_B)
            compare(control.value, "ab")
            compare(changed.count, 2)
        }

        function test_text_control_passes_focus() {
            const control = make(textComponent)
            verify(!control.hasFocus)
            control.forceActiveFocus()
            verify(control.field.activeFocus, "the field has the keys")
            verify(control.hasFocus)
            keyClick(Qt.Key_X)
            compare(control.value, "x")
        }

        function test_package_keys_data() {
            return [
                { tag: "Return on the button", target: "button", clicked: 1, toggled: false },
                { tag: "Return on the switch", target: "toggle", clicked: 0, toggled: true }
            ]
        }

        function test_package_keys(data) {
            const control = make(packageComponent, { toggleText: "Include audio" })
            const clicked = spyOn(control, "clicked")
            control[data.target].forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(clicked.count, data.clicked)
            compare(control.toggled, data.toggled)
            compare(control.toggle.scale, data.target === "toggle" ? 0.75 : 0.65)
        }

        function test_package_click() {
            const control = make(packageComponent)
            compare(control.button.text, "Package")
            const clicked = spyOn(control, "clicked")
            mouseClick(control.button)
            compare(clicked.count, 1)
            compare(control.toggled, false)
        }

        function test_text_area_selects_all_on_focus() {
            const area = make(areaComponent, { text: "first line\nsecond line" })
            const edit = findChild(area, "textEdit")
            compare(edit.text, "first line\nsecond line")
            area.forceActiveFocus()
            verify(edit.activeFocus)
            compare(edit.selectedText.replace(/\u2029/g, "\n"), "first line\nsecond line")
        }

        function test_text_area_edits() {
            const area = make(areaComponent, { text: "old" })
            const edited = spyOn(area, "textEdited")
            const finished = spyOn(area, "editingFinished")
            area.text = "set by a program"
            compare(findChild(area, "textEdit").text, "set by a program")
            compare(edited.count, 0, "a program's text is no edit")

            area.forceActiveFocus()
            keyClick(Qt.Key_End)
            keyClick(Qt.Key_S)
            compare(area.text, "set by a programs")
            compare(edited.count, 1)

            const other = createTemporaryObject(otherFieldComponent, root)
            other.forceActiveFocus()
            compare(finished.count, 1, "editing finishes when the focus leaves")
            area.text = "again by a program"
            compare(edited.count, 1)
        }

        function test_text_area_not_editable() {
            const area = make(areaComponent, { text: "fixed", editable: false })
            const edited = spyOn(area, "textEdited")
            mouseClick(area)
            keyClick(Qt.Key_S)
            compare(area.text, "fixed")
            compare(edited.count, 0)
        }

        function test_file_display_data() {
            return [
                { tag: "empty", model: [], rows: 0 },
                { tag: "two files", model: ["intro.wav", "storm.wav"], rows: 2 }
            ]
        }

        function test_file_display(data) {
            const display = make(displayComponent, { model: data.model })
            const list = findChild(display, "fileList")
            compare(list.count, data.rows)
            compare(display.text, "")
            compare(display.value, display.model)
            if (data.rows > 0) {
                tryVerify(() => list.itemAtIndex(1) !== null, 2000)
                compare(list.itemAtIndex(1).text, "storm.wav")
            }
        }
    }
}
