import QtQuick
import QtQuick.Controls
import com.velmoraworks.kivo_ui

// The product module's main type. The application opens the shared main
// view instead; nothing loads this one.
ApplicationWindow {
}
