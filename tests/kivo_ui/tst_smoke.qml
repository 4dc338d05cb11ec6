import QtQuick
import QtQuick.Controls
import QtTest
import com.velmoraworks.kivo_ui

// Creates every type of the module and checks the members views and
// controllers reach by name.
Item {
    id: root
    width: 800
    height: 600

    KivoTheme { id: theme }

    KivoTestCase {
        name: "Smoke"

        function test_members_data() {
            return [
                { tag: "KivoTheme", qml: "KivoTheme {}",
                  properties: ["default_text_color", "dim_text_color", "default_text_header_color", "light_text_color",
                               "tab_selected_text_color", "hyperlink_text_color", "default_font", "small_font",
                               "heavy_label", "default_mobile_font", "heavy_mobile_font", "mobile_label_font",
                               "default_bg_color", "default_bg_color_popup", "lighter_bg_color_popup",
                               "default_bg_unselected_color", "default_bg_hover_color", "light_background_color",
                               "dark_background_color", "lighter_background_color", "high_vis_popup_unselected",
                               "high_vis_popup_selected", "high_vis_blue_background", "light_border_color",
                               "default_selected_color", "default_selected_color_intense",
                               "default_selected_color_intense_opaque", "bevel_dark_color", "bevel_light_color",
                               "bevel_width", "checkbox_color", "on_indicator_color", "off_indicator_color",
                               "flowControlDefaultColor", "fermataColor", "repeatColor", "vampColor",
                               "transposeColor", "clickColor", "caesuraColor"] },
                { tag: "BasicBevel", qml: "Rectangle { color: 'gray'; BasicBevel {} }", child: true,
                  properties: ["bevel_width", "bevel_dark_color", "bevel_light_color", "hide_left", "hide_top",
                               "hide_bottom", "bgcolor", "bgvisible"] },
                { tag: "CustomBevel", qml: "Rectangle { color: 'gray'; CustomBevel {} }", child: true,
                  properties: ["bevel_width", "bevel_dark_color", "bevel_light_color", "hide_left", "hide_top",
                               "hide_bottom", "bgcolor", "bgvisible"] },
                { tag: "RecessedBevel", qml: "Rectangle { color: 'gray'; RecessedBevel {} }", child: true,
                  properties: ["bevel_width", "bevel_dark_color", "bevel_light_color", "hide_left", "hide_top",
                               "hide_bottom", "bgcolor", "bgvisible"] },
                { tag: "FocusHighlight", qml: "FocusHighlight {}", properties: ["visible"] },
                { tag: "FlatButton", qml: "FlatButton {}",
                  properties: ["text", "font", "enabled", "width", "focusPolicy", "isDefault", "isCancel",
                               "highVisMode", "normalColor", "hoverColor", "activeColor", "backgroundColorToUse",
                               "imageSource", "hasImageSource", "toolTip"],
                  signals: ["clicked()", "pressed()", "released()"] },
                { tag: "GraphicButton", qml: "GraphicButton {}",
                  properties: ["text", "imageSource", "imageWidth", "imageHeight", "imageSourceSize", "showImage",
                               "offsetSize", "hasImageSource", "toolTip", "width", "height", "enabled"],
                  signals: ["clicked()"] },
                { tag: "CustomCheckbox", qml: "CustomCheckbox {}",
                  properties: ["checkboxTextStr", "checkboxTextColor", "text", "font", "checked"],
                  signals: ["toggled()", "clicked()"] },
                { tag: "BubbleButton", qml: "BubbleButton {}",
                  properties: ["textColor", "showText", "toggled", "colorToggledOn", "radiant", "showDownChevron",
                               "imageSource", "toggledOnImageSource", "pressOffsetX", "pressOffsetY",
                               "shortPressAndHoldDelay", "toolTip", "checkable", "enabled"],
                  signals: ["shortPressAndHold()", "clicked()", "pressed()", "released()", "canceled()"] },
                { tag: "BubbleButtonBar", qml: "BubbleButtonBar {}",
                  properties: ["contents", "pad", "borderSize", "shadowOffsetSize"] },
                { tag: "TabButton", qml: "TabBar { TabButton {} }", child: true,
                  properties: ["text", "isSelected", "imageMargin", "source"] },
                { tag: "CustomTabButton", qml: "TabBar { CustomTabButton {} }", child: true,
                  properties: ["text", "isSelected", "source", "iconScale", "showHoverEffect", "selectedColor",
                               "hoverColor", "toolTip"] },
                { tag: "ModeTabButton", qml: "TabBar { ModeTabButton {} }", child: true,
                  properties: ["text", "isSelected", "selectedColor", "hoverColor"] },
                { tag: "CustomTextInput", qml: "CustomTextInput {}",
                  properties: ["text", "editable", "horizontalAlignment"], signals: ["editingFinished()"] },
                { tag: "RecessedTextInput", qml: "RecessedTextInput {}",
                  properties: ["text", "textColor", "editable", "horizontalAlignment", "textIndent", "font", "field",
                               "backgroundColor", "rectHeight"],
                  signals: ["editingFinished()", "textEdited()"], methods: ["forceActiveFocus()"] },
                { tag: "CustomSpinBox", qml: "CustomSpinBox {}",
                  properties: ["value", "intValue", "editable", "underflowWithInfinite", "from", "to"],
                  signals: ["validateInput()"] },
                { tag: "RecessedSpinBox", qml: "RecessedSpinBox {}",
                  properties: ["value", "intValue", "editable", "inputWidth", "from", "to", "textIndent",
                               "decrementButton", "incrementButton", "defaultValue", "inputFocus"],
                  signals: ["incrementValue()", "decrementValue()", "editingFinished()", "textEdited()"] },
                { tag: "CustomComboBox", qml: "CustomComboBox {}",
                  properties: ["currentValue", "currentIndex", "count", "textRole", "valueRole", "model",
                               "displayText", "mainLabel", "delegate", "choices", "comboControl",
                               "minimumPopupWidth", "isCompleted", "font", "default_bg_color",
                               "default_popup_bg_color"],
                  signals: ["activated(int)", "enterPressed()"],
                  methods: ["valueAt(QVariant)", "indexOfValue(QVariant)", "handleKeyPressed(QVariant)"] },
                { tag: "CustomScrollBar", qml: "CustomScrollBar {}",
                  properties: ["orientation", "hoverEnabled", "active", "size", "position", "policy"],
                  methods: ["setPosition(double)"] },
                { tag: "KivoCustomMenu", qml: "KivoCustomMenu {}", properties: ["backgroundColor"],
                  methods: ["formatShortCutAsNativeString(QVariant)"] },
                { tag: "KivoMenuItem", qml: "KivoMenuItem {}", properties: ["menuText"], signals: ["triggered()"] },
                { tag: "KivoCustomMenuSeparator", qml: "KivoCustomMenuSeparator {}", properties: [] },
                { tag: "CustomContextMenu", qml: "CustomContextMenu {}", properties: ["width"] },
                { tag: "KivoToolTip", qml: "KivoToolTip {}", properties: ["text", "visible", "delay", "y"] },
                { tag: "KivoCustomSlider", qml: "KivoCustomSlider {}",
                  properties: ["from", "to", "value", "stepSize", "focusPolicy", "zeroMark", "zeroMarkWidth",
                               "showZeroMark", "barFillColor", "snapTolerance", "step", "sliderStep", "isFocused",
                               "customDisplayFunction", "customInvertFunction", "hovered", "enabled"],
                  signals: ["moved()"] },
                { tag: "KivoCustomVolumeSlider", qml: "KivoCustomVolumeSlider {}",
                  properties: ["from", "to", "value", "zeroMark", "showZeroMark", "snapTolerance", "sliderStep",
                               "customDisplayFunction", "customInvertFunction", "isFocused"],
                  signals: ["moved()"] },
                { tag: "KivoCustomDial", qml: "KivoCustomDial {}",
                  properties: ["value", "from", "to", "inputMode", "zeroMark", "showZeroMark", "snapTolerance",
                               "ctrlPressed"],
                  signals: ["moved()"] },
                { tag: "VolumeIndicatorSegmented", qml: "VolumeIndicatorSegmented {}",
                  properties: ["value", "segments", "startColor", "endColor", "darkSegmentColor", "segmentHeight",
                               "spacing", "radius", "enableInnerGlow"],
                  methods: ["interpolateColor(QVariant,QVariant,QVariant)"] },
                { tag: "FlatProgressBar", qml: "FlatProgressBar {}",
                  properties: ["value", "from", "to", "fillColor", "backgroundColor", "boxRadius", "barHeight"] },
                { tag: "WaitIndicator", qml: "WaitIndicator {}",
                  properties: ["progress", "angle", "totalTime", "startTime", "timer", "pieColor"],
                  methods: ["start(QVariant)", "stop()"] },
                { tag: "SfxManagerTool", qml: "SfxManagerTool { visible: false }",
                  properties: ["availableSoundEffectsModel", "soundEffectInstancesModel", "selectedSfxEffectId",
                               "selectedSfxInstanceEventId", "playing"],
                  signals: ["playSfx(QString)", "stopSfx(QString)", "sfxFinished(QString)",
                            "soundEffectSelected(QVariant)", "playStateUpdated()",
                            "addSoundEffectInstanceClicked(QString)", "editSoundEffectInstanceClicked(QString)",
                            "deleteSoundEffectInstanceClicked(QString)", "requestClose()",
                            "resetSfxButton(QString)", "playStateUpdatedExternally(QString)"],
                  methods: ["playingContains(QVariant)", "addToPlaying(QVariant)", "removeFromPlaying(QVariant)",
                            "enableModificationButtons()", "enableCreationButton()"] },
                { tag: "SfxPlayButton", qml: "SfxPlayButton {}",
                  properties: ["playing", "buttonManagesState"],
                  methods: ["handleClick(QVariant)", "clearCanvas(QVariant)", "drawPlayButton(QVariant)",
                            "drawStopButton(QVariant)"] },
                { tag: "StandaloneSfxTool", qml: "StandaloneSfxTool {}",
                  properties: ["isEdit", "eventId", "outputPathsModel", "outputPath", "outputPathIndex",
                               "effectModel", "effectId", "effectIdIndex", "effectText", "name", "volume", "pan",
                               "reverb", "fadeIn", "fadeOut", "loop", "isNameDirty", "prefColumnWidth"],
                  signals: ["createRequest(QString,QString,int,QString,int,double,double,int,int,int,int)",
                            "changeRequest(QString,QString,int,QString,int,double,double,int,int,int,int)",
                            "toolClosing()", "windowClosing()"],
                  methods: ["setOutputPathIndexFromName(QVariant)"] },
                { tag: "SfxPropertyTool", qml: "SfxPropertyTool {}",
                  properties: ["isEdit", "eventId", "usesCustomAudioFile", "fileUrl", "filename", "commandIndex",
                               "volume", "fadeIn", "fadeOut", "loop", "pan", "reverb", "name", "isNameDirty",
                               "isSourceFileDirty", "effectModel", "effectId", "effectIdIndex", "effectText",
                               "outputPathsModel", "outputPath", "outputPathIndex", "prefColumnWidth"],
                  signals: ["updateCustomAudioEntry(QUrl,int,double,double,int,int,bool)", "toolClosing()"],
                  methods: ["setOutputPathIndexFromName(QVariant)"] },
                { tag: "ActiveAudioDelegate",
                  qml: "ActiveAudioDelegate { model: ({ id: 1, name: '', isPlaying: false, isPinned: false, "
                       + "progress: 0, duration: 0 }) }",
                  properties: ["background", "theme"],
                  signals: ["playTrack(int)", "stopTrack(int,bool)", "setPosition(int,double)"],
                  methods: ["formatTime(QVariant)", "toggleIsPlaying()"] },
                { tag: "ActiveAudioList", qml: "ActiveAudioList {}",
                  properties: ["model", "background", "delegate", "theme"],
                  signals: ["setPosition(int,double)"] },
                { tag: "DirectoryInputControl", qml: "DirectoryInputControl {}",
                  properties: ["text", "value", "theme", "field", "spacing", "fontSize", "button"],
                  signals: ["textChanged()"] },
                { tag: "FileInputControl", qml: "FileInputControl {}",
                  properties: ["text", "value", "theme", "field", "spacing", "fontSize", "button", "nameFilters",
                               "fileUrl"],
                  signals: ["textChanged()"] },
                { tag: "TextInputControl", qml: "TextInputControl {}",
                  properties: ["text", "value", "theme", "field", "spacing", "fontSize", "hasFocus"],
                  signals: ["textChanged()"] },
                { tag: "FileDisplay", qml: "FileDisplay {}",
                  properties: ["text", "value", "model", "theme", "spacing", "fontSize"] },
                { tag: "PackageControl", qml: "PackageControl {}",
                  properties: ["buttonText", "toggleText", "toggled", "fontSize", "toggle", "button", "spacing"],
                  signals: ["clicked()"] },
                { tag: "RecessedTextArea", qml: "RecessedTextArea {}",
                  properties: ["text", "editable", "horizontalAlignment", "textIndent"],
                  signals: ["editingFinished()", "textEdited()"], methods: ["forceActiveFocus()"] },
                { tag: "CustomTabBar", qml: "CustomTabBar { currentIndex: 0; CustomTabButton {} }",
                  properties: ["contents", "currentIndex", "implicitHeight"] },
                { tag: "CustomTwoColumnListView", qml: "CustomTwoColumnListView {}",
                  properties: ["rowHeight", "colWidths", "leftSpacerWidth", "clip", "activeFocusOnTab",
                               "headerPositioning", "highlightFollowsCurrentItem", "flickableDirection", "model",
                               "currentIndex"] },
                { tag: "HeaderLabelDrag", qml: "HeaderLabelDrag {}",
                  properties: ["controlToLeft", "controlToFarLeft", "colSpacing", "minWidth", "desiredWidth"] }
            ]
        }

        function test_members(data) {
            const created = createTemporaryQmlObject(
                "import QtQuick; import QtQuick.Controls; import com.velmoraworks.kivo_ui; " + data.qml, root)
            verify(created, data.tag + " was not created")
            let object = created
            if (data.child)
                object = created instanceof TabBar ? created.itemAt(0) : created.children[0]
            verify(object)
            for (const name of data.properties)
                verify(kivoMeta.hasProperty(object, name), data.tag + " lacks property " + name)
            for (const signature of (data.signals || []))
                verify(kivoMeta.hasSignal(object, signature), data.tag + " lacks signal " + signature)
            for (const signature of (data.methods || []))
                verify(kivoMeta.hasMethod(object, signature), data.tag + " lacks function " + signature)
        }

        // Controllers create some of the module's windows by resource URL.
        function test_module_resource_paths() {
            const component = Qt.createComponent("qrc:/qt/qml/com/velmoraworks/kivo_ui/qml/atoms/FlatButton.qml")
            compare(component.status, Component.Ready, component.errorString())
            const button = component.createObject(root)
            verify(button)
            button.destroy()
        }
    }
}
