/*
 * Runs the kivo_ui Qt Quick tests with the QML plugin imported.
 */
#include "quick_test_setup.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)

QUICK_TEST_MAIN_WITH_SETUP(kivo_ui, QuickTestSetup)
