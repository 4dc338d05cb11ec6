/*
 * Links in the three QML plugins and runs the application, which is destroyed before its exit
 * status is returned.
 */
#include "pellora_app.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_pellora2_uiPlugin)

int main(int argc, char** argv)
{
    int status = 0;
    {
        kivo::qt::PelloraApp app(argc, argv);
        status = app.ExitStatus();
    }
    return status;
}
