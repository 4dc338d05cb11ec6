import QtQuick
import QtTest
import com.velmoraworks.kivo_ui

Item {
    id: root
    width: 600
    height: 200

    KivoTheme { id: theme }

    // A header row: two columns and the grip right of the second.
    Item {
        id: header
        width: 600
        height: 40

        Text {
            id: statusLabel
            x: 0
            width: 100
            height: 30
            text: "Status"
        }
        Text {
            id: nameLabel
            x: statusLabel.x + statusLabel.width + 3
            width: grip.desiredWidth
            height: 30
            text: "Name"
        }
        HeaderLabelDrag {
            id: grip
            controlToLeft: nameLabel
            controlToFarLeft: statusLabel
            desiredWidth: 80
        }
    }

    KivoTestCase {
        name: "HeaderLabelDrag"

        // What the width would be, unlimited, with the grip where it is.
        function distance() {
            return grip.x - (statusLabel.x + statusLabel.width) - grip.colSpacing + 1
        }

        // Presses the grip, moves the pointer by dx in steps and reports
        // desiredWidth just before the release.
        function drag(dx) {
            const start = grip.mapToItem(root, grip.width / 2, grip.height / 2)
            mousePress(root, start.x, start.y)
            // a short first move starts the drag, the rest moves the grip
            mouseMove(root, start.x + Math.sign(dx) * 15, start.y)
            const steps = 10
            for (let i = 1; i <= steps; ++i)
                mouseMove(root, start.x + dx * i / steps, start.y)
            const whileDragging = grip.desiredWidth
            mouseRelease(root, start.x + dx, start.y)
            return whileDragging
        }

        function init() {
            failOnWarning(/.?/)
            grip.desiredWidth = 80
            grip.x = Qt.binding(() => nameLabel.x + nameLabel.width + grip.colSpacing)
        }

        function test_follows_the_column_and_draws_its_line() {
            compare(grip.width, 8)
            compare(grip.y, 0)
            compare(grip.x, nameLabel.x + nameLabel.width + 3)
            const line = findChild(grip, "gripLine")
            compare(line.x, 0)
            compare(line.y, 2)
            compare(line.width, 2)
            compare(line.height, statusLabel.height - 4)
            compare(String(line.color), String(theme.bevel_light_color))
        }

        function test_drag_data() {
            return [
                { tag: "far right", dx: 2000, dragging: 1024, released: 1024 },
                { tag: "far left", dx: -500, dragging: 40, released: 40 },
                { tag: "a little right", dx: 60, dragging: null, released: null }
            ]
        }

        function test_drag(data) {
            const startX = grip.x
            const whileDragging = drag(data.dx)
            // the grip went with the pointer, give or take the drag threshold
            verify(Math.abs(grip.x - startX - data.dx) <= 20, "grip at " + grip.x)
            const expected = data.released === null ? Math.floor(distance()) : data.released
            compare(whileDragging, data.dragging === null ? expected : data.dragging)
            compare(grip.desiredWidth, expected)
            // the grip stays where it was dropped, however wide the column became
            const dropped = grip.x
            compare(nameLabel.width, grip.desiredWidth)
            compare(grip.x, dropped)
            if (data.dx > 0)
                verify(distance() > 1024 || data.released === null)
        }

        function test_click_sets_the_width_from_where_the_grip_is() {
            grip.desiredWidth = 300
            // the column widened, the grip followed: 103 + 300 + 3
            compare(grip.x, 406)
            mouseClick(grip, grip.width / 2, grip.height / 2)
            // 406 - 100 - 3 + 1
            compare(grip.desiredWidth, 304)
        }
    }
}
