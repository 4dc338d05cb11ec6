import QtQuick
import QtTest
import com.velmoraworks.kivo_ui

Item {
    id: root
    width: 500
    height: 300

    Component {
        id: bubble
        BubbleButton { x: 20; y: 20; imageSource: "qrc:/images/arrow_drop_down.svg" }
    }
    Component {
        id: bar
        BubbleButtonBar {
            x: 20
            y: 120
            BubbleButton {}
            BubbleButton {}
            BubbleButton {}
            BubbleButton {}
            BubbleButton {}
            BubbleButton {}
        }
    }
    Component { id: spy; SignalSpy {} }
    Component { id: holderItem; Item {} }

    KivoTestCase {
        name: "BubbleButton"

        function spies(button) {
            return {
                clicked: createTemporaryObject(spy, root, { target: button, signalName: "clicked" }),
                held: createTemporaryObject(spy, root, { target: button, signalName: "shortPressAndHold" })
            }
        }

        function test_hold_timer_is_single_shot_of_the_delay() {
            const button = createTemporaryObject(bubble, root)
            const timer = findChild(button, "holdTimer")
            verify(timer)
            compare(button.shortPressAndHoldDelay, 500)
            compare(timer.interval, 500)
            verify(!timer.repeat)
            verify(!timer.running)
            mousePress(button)
            verify(timer.running)
            mouseRelease(button)
            verify(!timer.running)
        }

        // A release well before the delay; the hold firing at the delay while
        // the button is still down.
        function test_press_and_hold_data() {
            return [
                { tag: "released before 500 ms", holdMs: 250, clicks: 1, holds: 0 },
                { tag: "held for 500 ms", holdMs: 500, clicks: 1, holds: 1 }
            ]
        }

        function test_press_and_hold(data) {
            const button = createTemporaryObject(bubble, root)
            const s = spies(button)
            const start = Date.now()
            mousePress(button)
            if (data.holds > 0) {
                tryCompare(s.held, "count", 1, 3000)
                // a coarse timer may fire up to 5 % early
                verify(Date.now() - start >= data.holdMs * 0.95 - 5, "not before the delay: " + (Date.now() - start))
                verify(button.pressed)
                compare(s.clicked.count, 0)
            } else {
                wait(data.holdMs)
            }
            mouseRelease(button)
            compare(s.clicked.count, data.clicks)
            compare(s.held.count, data.holds)
            wait(600)
            compare(s.held.count, data.holds, "fires at most once per press")
        }

        function test_cancelled_press_emits_nothing() {
            const button = createTemporaryObject(bubble, root)
            const s = spies(button)
            const cancelled = createTemporaryObject(spy, root, { target: button, signalName: "canceled" })
            mousePress(button)
            button.visible = false // takes the pointer grab away
            compare(cancelled.count, 1)
            wait(700)
            mouseRelease(root, 30, 30)
            compare(s.clicked.count, 0)
            compare(s.held.count, 0)
        }

        function test_return_emits_clicked_directly() {
            const button = createTemporaryObject(bubble, root, { checkable: true })
            const s = spies(button)
            const pressed = createTemporaryObject(spy, root, { target: button, signalName: "pressed" })
            button.forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(s.clicked.count, 1)
            compare(pressed.count, 0)
            verify(!button.checked)
        }

        function test_chevron_moves_while_pressed() {
            const button = createTemporaryObject(bubble, root, { showDownChevron: true })
            const chevron = button.background.children[3]
            verify(chevron.visible)
            compare(chevron.anchors.rightMargin, 5)
            compare(chevron.anchors.bottomMargin, 7)
            mousePress(button)
            compare(chevron.anchors.rightMargin, 2)
            compare(chevron.anchors.bottomMargin, 4)
            compare(chevron.opacity, 0.5)
            mouseRelease(button)
            compare(chevron.opacity, 1.0)
        }

        function test_toggled_icon_and_tint_data() {
            return [
                { tag: "toggled, no toggled image", flags: { toggled: true }, source: "arrow_drop_down", tint: false },
                { tag: "toggled image", flags: { toggled: true, toggledOnImageSource: "qrc:/images/pellora.svg" },
                  source: "pellora", tint: false },
                { tag: "tinted", flags: { toggled: true, colorToggledOn: true }, source: "arrow_drop_down", tint: true },
                { tag: "tinted but disabled", flags: { toggled: true, colorToggledOn: true, enabled: false },
                  source: "arrow_drop_down", tint: false },
                { tag: "not toggled", flags: { colorToggledOn: true, toggledOnImageSource: "qrc:/images/pellora.svg" },
                  source: "arrow_drop_down", tint: false }
            ]
        }

        function test_toggled_icon_and_tint(data) {
            const button = createTemporaryObject(bubble, root, data.flags)
            const cell = button.contentItem.children[1]
            const icon = cell.children[0]
            const tint = cell.children[1]
            verify(String(icon.source).indexOf(data.source) >= 0, String(icon.source))
            compare(tint.visible, data.tint)
        }

        function test_radiant_glow_only_while_enabled() {
            const button = createTemporaryObject(bubble, root, { radiant: true, enabled: false })
            const glow = button.background.children[2]
            verify(!glow.visible)
            button.enabled = true
            verify(glow.visible)
            const first = glow.lightness
            tryVerify(() => glow.lightness !== first, 2000, "the glow pulses")
        }

        // While the glow is hidden its pulse holds still (a running one
        // would render the window for nothing); shown, it runs. The values are watched for longer than one 800 ms step.
        function test_glow_animates_only_while_shown_data() {
            return [
                { tag: "not radiant", flags: { radiant: false }, shown: false },
                { tag: "radiant but disabled", flags: { radiant: true, enabled: false }, shown: false },
                { tag: "radiant in a hidden bar", flags: { radiant: true }, hideParent: true, shown: false },
                { tag: "radiant", flags: { radiant: true }, shown: true }
            ]
        }

        function test_glow_animates_only_while_shown(data) {
            const holder = createTemporaryObject(holderItem, root, { visible: !data.hideParent })
            const button = createTemporaryObject(bubble, holder, data.flags)
            const glow = button.background.children[2]
            const step = findChild(glow, "glowStep")
            verify(step)
            compare(glow.visible, data.shown)
            compare(step.running, data.shown)
            const lightness = glow.lightness
            const hue = glow.hue
            if (data.shown) {
                tryVerify(() => glow.lightness !== lightness && glow.hue !== hue, 2000, "the glow pulses")
            } else {
                wait(1000)
                compare(glow.lightness, lightness)
                compare(glow.hue, hue)
            }
        }

        // The pulse's steps of 800 ms: lightness to 0.35, 0.10, 0.16 and
        // 0.05 from 0.10, hue to 0.547 and 0.58 from 0.547; each round
        // after the first starts where the last one ended.
        function test_glow_pulse_values_data() {
            return [
                { tag: "start", ms: 0, lightness: 0.10, hue: 0.547 },
                { tag: "first step half way", ms: 400, lightness: 0.225, hue: 0.547 },
                { tag: "first step done", ms: 800, lightness: 0.35, hue: 0.547 },
                { tag: "second step half way", ms: 1200, lightness: 0.225, hue: 0.5635 },
                { tag: "third step done", ms: 2400, lightness: 0.16, hue: 0.547 },
                { tag: "second round", ms: 3200, lightness: 0.05, hue: 0.58 },
                { tag: "second round half way", ms: 3600, lightness: 0.20, hue: 0.5635 }
            ]
        }

        function test_glow_pulse_values(data) {
            const button = createTemporaryObject(bubble, root, { radiant: true })
            const glow = button.background.children[2]
            const step = findChild(glow, "glowStep")
            step.stop()
            glow.pulseMs = data.ms - step.interval
            step.triggered()
            fuzzyCompare(glow.lightness, data.lightness, 1e-9)
            fuzzyCompare(glow.hue, data.hue, 1e-9)
        }

        // The lightness pulse stops where it is while disabled and goes on
        // from there once enabled again.
        function test_glow_resumes_where_it_stopped() {
            const button = createTemporaryObject(bubble, root, { radiant: true })
            const glow = button.background.children[2]
            tryVerify(() => glow.lightness > 0.2, 2000)
            button.enabled = false
            const held = glow.lightness
            wait(300)
            compare(glow.lightness, held)
            button.enabled = true
            verify(glow.visible)
            verify(Math.abs(glow.lightness - held) < 0.05, "resumed at " + glow.lightness + ", stopped at " + held)
        }

        function test_disabled_look() {
            const button = createTemporaryObject(bubble, root, { enabled: false, showText: true, text: "Play" })
            const face = button.background.children[0]
            compare(String(face.gradient.stops[0].color), "#181818")
            compare(String(face.gradient.stops[1].color), "#333333")
            compare(button.contentItem.children[1].children[0].opacity, 0.5)
            compare(button.contentItem.children[2].opacity, 0.3)
        }

        function test_face_gradient_data() {
            return [
                { tag: "at rest", state: "rest", top: "#000000", bottom: "#333333" },
                { tag: "hovered", state: "hover", top: "#161616", bottom: "#333333" },
                { tag: "pressed", state: "press", top: "#0e0e0e", bottom: "#303030" }
            ]
        }

        function test_face_gradient(data) {
            const button = createTemporaryObject(bubble, root)
            const face = button.background.children[0]
            if (data.state !== "rest")
                mouseMove(button, 10, 10)
            if (data.state === "press")
                mousePress(button, 10, 10)
            compare(String(face.gradient.stops[0].color), data.top)
            compare(String(face.gradient.stops[1].color), data.bottom)
            if (data.state === "press")
                mouseRelease(button, 10, 10)
        }

        // The radiant glow recolours the face blue with no shader: at a
        // held lightness and hue its top, middle and bottom rows are drawn
        // in the colours the face recoloured pixel by pixel has.
        function test_glow_colours_data() {
            return [
                { tag: "top", y: 0, colour: [12, 123, 167] },
                { tag: "middle", y: 26, colour: [14, 146, 199] },
                { tag: "bottom", y: 51, colour: [16, 169, 229] }
            ]
        }

        function test_glow_colours(data) {
            const button = createTemporaryObject(bubble, root, { radiant: true })
            mouseMove(root, root.width - 1, root.height - 1) // off the face: hovered, its top is lighter
            const glow = button.background.children[2]
            findChild(glow, "glowStep").stop()
            glow.lightness = 0.35
            glow.hue = 0.547
            compare(offscreenPasses(button), [])
            verify(waitForRendering(button))
            const image = grabImage(button)
            const drawn = [image.red(4, data.y), image.green(4, data.y), image.blue(4, data.y)].map(Math.round)
            for (let i = 0; i < 3; ++i)
                verify(Math.abs(drawn[i] - data.colour[i]) <= 2, "drawn " + drawn + ", wanted " + data.colour)
        }

        // A toggled button that colours its icon draws the white icon in
        // #74cef1, tinted once, with no shader.
        function test_toggled_tint_colour() {
            const button = createTemporaryObject(bubble, root, { toggled: true, colorToggledOn: true,
                                                                 imageSource: "qrc:/images/pause.svg" })
            compare(offscreenPasses(button), [])
            const wanted = Qt.color("#74cef1")
            const near = (a, b) => Math.abs(a - b) <= 2 / 255
            const tinted = () => {
                const image = grabImage(button)
                for (let x = 0; x < image.width; ++x) {
                    for (let y = 0; y < image.height; ++y) {
                        const p = image.pixel(x, y)
                        if (near(p.r, wanted.r) && near(p.g, wanted.g) && near(p.b, wanted.b))
                            return true
                    }
                }
                return false
            }
            tryVerify(tinted, 3000, "icon drawn in #74cef1")
        }

        // The bar's shadow is a picture under the frame, 2 px down and
        // right: the window darkens just below and right of the frame, not
        // above it, and not 6 px below; no offscreen pass draws it.
        function test_bar_shadow_data() {
            return [
                { tag: "1 px below", x: 0.5, y: 1, dx: 0, dy: 0.5, least: 40, most: 80 },
                { tag: "1 px right", x: 1, y: 0.5, dx: 0.5, dy: 0, least: 40, most: 80 },
                { tag: "3 px below", x: 0.5, y: 1, dx: 0, dy: 2.5, least: 10, most: 40 },
                { tag: "1 px above", x: 0.5, y: 0, dx: 0, dy: -0.5, least: 0, most: 2 },
                { tag: "6 px below", x: 0.5, y: 1, dx: 0, dy: 5.5, least: 0, most: 2 }
            ]
        }

        function test_bar_shadow(data) {
            const packed = createTemporaryObject(bar, root)
            compare(offscreenPasses(packed), [])
            const frame = packed.children[0]
            waitForItemPolished(frame.children[0])
            verify(waitForRendering(packed))
            const image = grabImage(root)
            const depth = darkerBy(image, root, frame, data.x * frame.width + data.dx, data.y * frame.height + data.dy,
                                   frame.width / 2, frame.height + 30)
            verify(depth >= data.least && depth <= data.most, "depth " + depth)
        }

        function test_bar_packs_buttons() {
            const packed = createTemporaryObject(bar, root)
            waitForItemPolished(packed.children[0].children[0])
            compare(packed.width, 317)
            compare(packed.height, 52)
            const frame = packed.children[0]
            compare(frame.width, 319)
            compare(frame.height, 54)
            const row = frame.children[0]
            compare(row.children.length, 6)
            compare(row.children[1].x - row.children[0].x, 53)
        }
    }
}
