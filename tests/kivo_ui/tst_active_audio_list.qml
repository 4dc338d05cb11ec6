import QtQuick
import QtTest
import com.velmoraworks.kivo_ui
import KivoTestFixtures

Item {
    id: root
    width: 400
    height: 400

    Component { id: modelComponent; ActiveAudioFixtureModel {} }
    Component { id: listComponent; ActiveAudioList { width: 360; height: 300 } }
    Component { id: spy; SignalSpy {} }

    KivoTestCase {
        name: "ActiveAudioList"

        function row(values) {
            return Object.assign({ id: 7, name: "Thunder", isPlaying: false, isPinned: false, progress: 0,
                                   duration: 100 }, values)
        }

        // A list over a model of the given rows, drawn.
        function makeList(rows) {
            const model = createTemporaryObject(modelComponent, root)
            for (const values of rows)
                model.append(row(values))
            const list = createTemporaryObject(listComponent, root, { model: model })
            const view = findChild(list, "activeAudioListView")
            tryVerify(() => view.count === rows.length && (rows.length === 0 || view.itemAtIndex(0)), 2000)
            waitForRendering(list)
            return { model: model, list: list, view: view }
        }

        function part(made, index, name) {
            const found = findChild(made.view.itemAtIndex(index), name)
            verify(found, name)
            return found
        }

        function test_times_data() {
            return [
                { tag: "half of 2:05", progress: 0.5, duration: 125, text: "1:02 / 2:05" },
                { tag: "start of ten minutes", progress: 0, duration: 600, text: "0:00 / 10:00" },
                { tag: "no duration", progress: 0.5, duration: 0, text: "0:00 / 0:00" },
                { tag: "negative duration", progress: 0.5, duration: -3, text: "0:00 / 0:00" }
            ]
        }

        function test_times(data) {
            const made = makeList([{ progress: data.progress, duration: data.duration }])
            compare(part(made, 0, "timeText").text, data.text)
            // The played part is drawn from progress even without a duration.
            const area = part(made, 0, "seekArea")
            fuzzyCompare(part(made, 0, "playedPart").width, data.progress * area.width, 0.5)
        }

        function test_format_time_data() {
            return [
                { tag: "zero", time: 0, text: "0:00" },
                { tag: "under ten seconds", time: 9.99, text: "0:09" },
                { tag: "a minute", time: 60, text: "1:00" },
                { tag: "past ten minutes", time: 754.5, text: "12:34" }
            ]
        }

        function test_format_time(data) {
            const made = makeList([{}])
            compare(made.view.itemAtIndex(0).formatTime(data.time), data.text)
        }

        function test_names() {
            const made = makeList([{ name: "" }, { id: 8, name: "Rain" }])
            compare(part(made, 0, "nameText").text, "Name not set")
            compare(part(made, 1, "nameText").text, "Rain")
        }

        function test_seek_data() {
            return [
                { tag: "first second", time: 0.6, duration: 100, progress: 0 },
                { tag: "middle", time: 50, duration: 100, progress: -1 },
                { tag: "last second", time: 99.4, duration: 100, progress: 1 },
                { tag: "no duration", time: 50, duration: 0, progress: null }
            ]
        }

        function test_seek(data) {
            const made = makeList([{ progress: 0.25, duration: data.duration }])
            const positions = createTemporaryObject(spy, root, { target: made.list, signalName: "setPosition" })
            const area = part(made, 0, "seekArea")
            const x = Math.round(data.time / 100 * area.width)
            mouseClick(area, x, area.height / 2)
            if (data.progress === null) {
                compare(positions.count, 0)
                compare(made.model.get(0).progress, 0.25)
                return
            }
            // The middle writes the clicked fraction itself.
            const expected = data.progress >= 0 ? data.progress : x / area.width
            fuzzyCompare(made.model.get(0).progress, expected, 1e-9)
            compare(positions.count, 1)
            compare(positions.signalArguments[0][0], 7)
            fuzzyCompare(positions.signalArguments[0][1], expected, 1e-9)
        }

        function faceColour(button) {
            // grabImage crops by the item's own x and y: grab the whole page.
            const image = grabImage(root)
            const centre = button.mapToItem(root, button.width / 2 - 2, button.height / 2)
            const x = Math.floor(centre.x)
            const y = Math.floor(centre.y)
            return { red: image.red(x, y), green: image.green(x, y), blue: image.blue(x, y) }
        }

        function test_play_and_stop_reach_the_model() {
            const made = makeList([{ id: 7 }, { id: 9, isPlaying: true }])
            const first = part(made, 0, "playButton")
            verify(faceColour(first).green > 100 && faceColour(first).red < 50, "play face")
            mouseClick(first)
            compare(made.model.calls.length, 1)
            compare(made.model.calls[0].call, "playTrack")
            compare(made.model.calls[0].playerId, 7)
            // The face follows the model, not the click.
            tryVerify(() => faceColour(first).red > 200, 2000, "stop face once the model plays")

            mouseClick(part(made, 1, "playButton"))
            compare(made.model.calls.length, 2)
            compare(made.model.calls[1].call, "stopTrack")
            compare(made.model.calls[1].playerId, 9)
            compare(made.model.calls[1].isUrgent, false)
        }

        // The brightest channel inside the pin icon: the icon is drawn light,
        // the tint grey.
        function pinBrightness(made, index) {
            const icon = part(made, index, "pinIcon")
            const image = grabImage(root)
            const corner = icon.mapToItem(root, 0, 0)
            let brightest = 0
            for (let y = Math.floor(corner.y); y < corner.y + icon.height; ++y)
                for (let x = Math.floor(corner.x); x < corner.x + icon.width; ++x)
                    brightest = Math.max(brightest, image.red(x, y))
            return brightest
        }

        function test_pin_tint_data() {
            return [
                { tag: "created unpinned", pinned: false },
                { tag: "created pinned", pinned: true }
            ]
        }

        function test_pin_tint(data) {
            const made = makeList([{ isPinned: data.pinned }])
            const tinted = (brightness) => brightness > 70 && brightness < 130
            const light = (brightness) => brightness > 200
            verify((data.pinned ? light : tinted)(pinBrightness(made, 0)), "tint at creation")

            const pin = part(made, 0, "pinButton")
            mouseClick(pin)
            compare(made.model.get(0).isPinned, !data.pinned)
            mouseMove(root, 395, 395) // off the pin: its plain icon again
            tryCompare(part(made, 0, "pinIcon"), "source", Qt.resolvedUrl("qrc:/images/keep.svg"))
            tryVerify(() => (data.pinned ? tinted : light)(pinBrightness(made, 0)), 2000, "tint after a click")
        }

        function test_pin_hover_icon() {
            const made = makeList([{ isPinned: true }, { id: 8, isPinned: false }])
            const icon = part(made, 0, "pinIcon")
            mouseMove(part(made, 0, "pinButton"))
            tryCompare(icon, "source", Qt.resolvedUrl("qrc:/images/keep_off.svg"))
            mouseMove(root, 395, 395)
            tryCompare(icon, "source", Qt.resolvedUrl("qrc:/images/keep.svg"))
            // An unpinned row has nothing to release.
            mouseMove(part(made, 1, "pinButton"))
            wait(50)
            compare(part(made, 1, "pinIcon").source, Qt.resolvedUrl("qrc:/images/keep.svg"))
        }
    }
}
