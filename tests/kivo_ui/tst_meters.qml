import QtQuick
import QtTest
import com.velmoraworks.kivo_ui

Item {
    id: root
    width: 500
    height: 300

    Component {
        id: meter
        VolumeIndicatorSegmented { x: 10; y: 10; width: 244; height: 16; segments: 8 }
    }
    Component { id: progress; FlatProgressBar { x: 10; y: 60; width: 300 } }
    Component { id: waiter; WaitIndicator { x: 10; y: 100 } }

    KivoTestCase {
        name: "Meters"

        function segmentsOf(level) {
            const row = level.children[0].children[0]
            const result = []
            for (let i = 0; i < row.children.length; ++i) {
                const segment = row.children[i]
                if (segment.hasOwnProperty("start"))
                    result.push(segment)
            }
            return result
        }

        // Row width 244 - 2 * 2 margins - 35 reading - 5 spacing = 200.
        function test_level_meter_data() {
            return [
                { tag: "silence", value: 0, reading: "-\u221e dB", full: 0, partial: -1 },
                { tag: "half", value: 0.5, reading: "-6 dB", full: 6, partial: 6 },
                { tag: "full scale", value: 1.0, reading: "0 dB", full: 8, partial: -1 },
                { tag: "-60 dB", value: 0.001, reading: "-60 dB", full: 0, partial: 0 },
                { tag: "above full scale", value: 2.0, reading: "6 dB", full: 8, partial: -1 },
                { tag: "-6.5 dB rounds up", value: Math.pow(10, -6.5 / 20), reading: "-6 dB", full: 6, partial: 6 }
            ]
        }

        function test_level_meter(data) {
            const level = createTemporaryObject(meter, root, { value: data.value })
            waitForItemPolished(level.children[0])
            compare(findChild(level, "reading").text, data.reading)
            const segments = segmentsOf(level)
            compare(segments.length, 8)
            const rowWidth = level.children[0].children[0].width
            compare(rowWidth, 200)
            const spacing = level.spacing
            compare(spacing, Math.max(1, Math.ceil(200 / 8 * 0.05)))
            const segmentWidth = (rowWidth - spacing * 8) / 8
            let full = 0
            for (let i = 0; i < segments.length; ++i) {
                const lit = segments[i].children[0]
                fuzzyCompare(segments[i].width, segmentWidth, 1)
                if (lit.visible && lit.width >= segments[i].width)
                    ++full
                if (i === data.partial) {
                    const fill = Math.exp(20 * Math.log10(data.value) / 25)
                    fuzzyCompare(lit.width, (fill - i / 8) * (rowWidth - spacing * 7), 0.0001)
                    verify(lit.visible)
                } else if (i >= data.full) {
                    verify(!lit.visible, "segment " + i + " unlit")
                }
            }
            compare(full, data.full)
        }

        // The banner's meter: ten segments whose width falls between two
        // pixels. Each lies on whole pixels, and each gap shows on screen.
        function test_level_meter_gaps_show() {
            // Row width 241 - 2 * 2 margins - 35 reading - 5 spacing = 197.
            const level = createTemporaryObject(meter, root, { value: 0, segments: 10, width: 241 })
            waitForItemPolished(level.children[0])
            verify(level.segmentWidth % 1 !== 0, "segment width " + level.segmentWidth)
            waitForRendering(level)
            const image = grabImage(root)
            const segments = segmentsOf(level)
            compare(segments.length, 10)
            const dark = level.darkSegmentColor
            for (let i = 0; i < segments.length; ++i) {
                const segment = segments[i]
                compare(segment.x % 1, 0)
                compare(segment.width % 1, 0)
                const middle = segment.mapToItem(root, segment.width / 2, segment.height / 2)
                compare(image.red(Math.floor(middle.x), Math.floor(middle.y)), Math.round(dark.r * 255))
                if (i + 1 === segments.length)
                    break
                compare(segments[i + 1].x - segment.x - segment.width, level.spacing)
                const gap = segment.mapToItem(root, segment.width, segment.height / 2)
                verify(image.red(Math.floor(gap.x), Math.floor(gap.y)) !== Math.round(dark.r * 255),
                       "gap after segment " + i + " drawn over")
            }
        }

        // The level moves many times a second while playing: the lit parts
        // and the reading change under clips of their own, so the window
        // sorts only them again, not its whole scene. The clip cuts nothing
        // of a full meter.
        function test_level_meter_changes_in_a_scene_part_of_its_own() {
            const level = createTemporaryObject(meter, root, { value: 1.0 })
            verify(findChild(level, "segmentRow").clip, "the segments are a scene part of their own")
            verify(findChild(level, "reading").clip, "the reading is a scene part of its own")
            waitForRendering(level)
            const image = grabImage(root)
            const segments = segmentsOf(level)
            for (const segment of [segments[0], segments[7]]) {
                const lit = segment.children[0]
                for (const x of [0.5, lit.width - 0.5]) {
                    const at = lit.mapToItem(root, x, lit.height / 2)
                    verify(image.green(Math.floor(at.x), Math.floor(at.y)) > 100, "lit end drawn at " + at.x)
                }
            }
        }

        function test_level_meter_colours() {
            const level = createTemporaryObject(meter, root, { value: 1.0 })
            const segments = segmentsOf(level)
            compare(String(segments[0].children[0].color), String(Qt.color("green")))
            const last = segments[7].children[0].color
            const start = Qt.color("green"), end = Qt.color("lightgreen")
            fuzzyCompare(last.g, start.g + (end.g - start.g) * 7 / 8, 0.01)
            compare(String(segments[0].color), "#444444")
            const mixed = level.interpolateColor(Qt.rgba(0, 0, 0, 0), Qt.rgba(1, 1, 1, 1), 0.5)
            fuzzyCompare(mixed.r, 0.5, 0.01)
            fuzzyCompare(mixed.a, 0.5, 0.01)
        }

        // The lit part of a segment glows yellow in from its ends: red, which
        // the green segment has none of, is the glow's.
        function test_level_meter_glow_data() {
            return [
                { tag: "glowing", glow: true, endRed: [20, 40], middleRed: [1, 12] },
                { tag: "glow off", glow: false, endRed: [0, 0], middleRed: [0, 0] }
            ]
        }

        function test_level_meter_glow(data) {
            const level = createTemporaryObject(meter, root, { value: 1.0, enableInnerGlow: data.glow })
            waitForItemPolished(level.children[0])
            const lit = segmentsOf(level)[0].children[0]
            verify(waitForRendering(level))
            const image = grabImage(level)
            const at = (x) => lit.mapToItem(level, x, lit.height / 2)
            const end = at(0.5), middle = at(lit.width / 2)
            const endRed = Math.round(image.red(end.x, end.y))
            const middleRed = Math.round(image.red(middle.x, middle.y))
            verify(endRed >= data.endRed[0] && endRed <= data.endRed[1], "end: " + endRed)
            verify(middleRed >= data.middleRed[0] && middleRed <= data.middleRed[1], "middle: " + middleRed)
        }

        // Levels change many times a second: the meter draws in the window's
        // own pass, with no effect rendered offscreen on every change.
        function test_level_meter_draws_without_offscreen_effects() {
            const level = createTemporaryObject(meter, root, { value: 0.5 })
            const offscreen = []
            const visit = (item) => {
                const type = String(item)
                if (type.startsWith("QQuickShaderEffect") || (item.layer && item.layer.enabled))
                    offscreen.push(type)
                for (let i = 0; i < item.children.length; ++i)
                    visit(item.children[i])
            }
            visit(level)
            compare(offscreen, [])
        }

        function test_progress_bar_ends_data() {
            return [
                { tag: "empty", value: 0, fill: 0, tip: 0, radius: 3 },
                { tag: "full", value: 1, fill: 300, tip: 64, radius: 3 },
                { tag: "half", value: 0.5, fill: 150, tip: 32, radius: 0 }
            ]
        }

        function test_progress_bar_ends(data) {
            const bar = createTemporaryObject(progress, root, { value: data.value })
            compare(bar.implicitHeight, 12)
            compare(findChild(bar, "fill").width, data.fill)
            const tip = findChild(bar, "tip")
            compare(tip.width, data.tip)
            if (data.tip > 0)
                compare(tip.radius, data.radius)
        }

        function test_progress_bar_tip_fades() {
            const bar = createTemporaryObject(progress, root, { value: 0.5 })
            const stop = findChild(bar, "tip").gradient.stops[1]
            bar.value = 0.6
            compare(stop.position, 0)
            tryVerify(() => Math.abs(stop.position - (38.4 - 1) / 38.4) < 0.001, 3000)
        }

        // Work of no known size: a block runs to and fro in place of the fill.
        function test_progress_bar_busy() {
            const bar = createTemporaryObject(progress, root, { value: 0.5, indeterminate: true })
            const block = findChild(bar, "busyBlock")
            verify(block.visible)
            verify(!findChild(bar, "fill").visible)
            const first = block.x
            tryVerify(() => Math.abs(block.x - first) > 20, 3000)
            bar.indeterminate = false
            verify(!block.visible)
            verify(findChild(bar, "fill").visible)
            compare(findChild(bar, "fill").width, 150)
        }

        function test_wait_indicator_ignores_no_time_data() {
            return [ { tag: "zero", time: 0 }, { tag: "negative", time: -2 } ]
        }

        function test_wait_indicator_ignores_no_time(data) {
            const indicator = createTemporaryObject(waiter, root)
            indicator.start(data.time)
            verify(!indicator.visible)
            verify(!indicator.timer.running)
        }

        function test_wait_indicator_run() {
            const indicator = createTemporaryObject(waiter, root)
            compare(indicator.width, 32)
            indicator.start(2)
            verify(indicator.visible)
            tryVerify(() => indicator.progress >= 0.45, 3000)
            verify(indicator.visible)
            fuzzyCompare(indicator.angle, indicator.progress * 360, 0.001)
            tryVerify(() => !indicator.visible, 3000)
            compare(indicator.progress, 1)
            compare(indicator.angle, 360)
        }

        function test_wait_indicator_restart_keeps_start_time() {
            const indicator = createTemporaryObject(waiter, root)
            indicator.start(10)
            const started = indicator.startTime
            wait(100)
            indicator.start(20)
            compare(indicator.startTime, started)
            compare(indicator.totalTime, 20)
            indicator.stop()
            verify(!indicator.visible)
        }
    }
}
