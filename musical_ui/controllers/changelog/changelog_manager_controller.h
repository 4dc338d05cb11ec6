#pragma once

#include "qml_controller.h"

#include "kivo_core/change_log.h"
#include "kivo_networking_http/network_api_interface.h"

#include <QString>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class QQmlEngine;

namespace kivo {
class CurrentShow;
}

namespace kivo::qt {

class ChangelogListModel;

// The "Event Log Manager" window: lists the change-log versions of the show
// folder and of the web service and reports the row the user picked. It
// downloads a picked server version for its owner and, after one was loaded,
// keeps only the newest file of every version.
class ChangelogManagerController : public QmlController
{
    Q_OBJECT

public:
    static constexpr const char* kWindowUrl = "qrc:/qt/qml/com/velmoraworks/musical_ui/qml/changelog/ChangelogManagerWindow.qml";

    ChangelogManagerController(QQmlEngine* engine, std::shared_ptr<kivo::CurrentShow> currentShow,
                               const QString& productKey, QObject* parent);
    ~ChangelogManagerController() override;

    void ShowWindow();
    // A file that cannot be read as a change log is left out, with a line on
    // standard error.
    void RefreshLocalList();
    void RefreshServerList();
    void RefreshLocalListAndRows();
    // The downloaded file's bare name, empty when the service gave no link.
    // Download failures throw.
    std::string DownloadServerLog(const std::string& versionText);
    void PruneDuplicateLogs();

    ChangelogListModel* GetLocalModel() const { return localModel_.get(); }
    ChangelogListModel* GetServerModel() const { return serverModel_.get(); }

signals:
    void ChangelogLocalSelected(int index);
    void ChangelogServerSelected(int index);
    void Closing();

public slots:
    void LoadSelectedLocal_(int index);
    void LoadSelectedServer_(int index);
    std::vector<CL::ChangeLog> GetAvailableLogs_();

private:
    // The window's wait indicator turns while the server list is asked for.
    void ShowListRequest(bool running);

    std::unique_ptr<ChangelogListModel> localModel_;
    std::unique_ptr<ChangelogListModel> serverModel_;
    std::shared_ptr<kivo::CurrentShow> currentShow_;
    std::filesystem::path showFolder_;
    std::filesystem::path keyDataFile_;
    std::unique_ptr<kivo::networking::NetworkApiInterface> webService_;
};

} // namespace kivo::qt
