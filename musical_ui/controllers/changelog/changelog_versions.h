#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

class QQmlEngine;

namespace kivo {
class CurrentShow;
class ShowManager;
} // namespace kivo

namespace kivo::qt {

class ChangelogManagerController;
class EditController;
class EditModel;
class UnsavedEditsPrompt;

// The change log's numbered versions for one loaded show: the local save, the
// save and share through the web service, the newest shared version, the
// change-log manager window and the question about unsaved edits before
// another version replaces them. Every operation reports its failure through
// `error` and loses no edits. GUI thread only.
class ChangelogVersions : public QObject
{
    Q_OBJECT

public:
    struct Parts
    {
        QQmlEngine* engine = nullptr;
        // The main window's root object: the manager window's parent.
        QObject* view = nullptr;
        std::shared_ptr<kivo::CurrentShow> currentShow;
        std::shared_ptr<kivo::ShowManager> showManager;
        std::shared_ptr<EditModel> editModel;
        // Made and let go with this object by the show load.
        EditController* editController = nullptr;
        std::string showFolder;
        QString productKey;
        int productType = 0;
    };

    static constexpr const char* kSaveFailedTitle = "Save Failed";
    static constexpr const char* kShareFailedTitle = "Save and Share Failed";
    static constexpr const char* kDownloadErrorTitle = "Download Error";
    static constexpr const char* kLoadFailedTitle = "Loading Log Failed";
    static constexpr const char* kManagerFailedTitle = "Event Log Manager Failed";

    explicit ChangelogVersions(Parts parts);
    ~ChangelogVersions() override;

    void Save();
    void SaveAndShare();
    void GetLatest();
    // Makes the manager window's controller; the caller connects its
    // signals before ShowManagerWindow. Null when it could not be made.
    ChangelogManagerController* CreateManager();
    void ShowManagerWindow();
    void LocalSelected(int index);
    void ServerSelected(int index);
    // Lets the manager go once the signal that asked for it has returned.
    void ReleaseManager();

    bool HasUnsavedChanges() const;
    // The highest version of the show folder's change-log files; false (and
    // 0.0) when none has a readable version in its name.
    bool GetLatestLocalVersion(std::uint8_t& major, std::uint8_t& minor) const;
    // The file name of that version; of equal versions the last one listed.
    QString GetLatestLocalName() const;
    // Sets the file's modification time to now; false when it is missing.
    static bool TouchFile(const QString& path);
    void ReloadCurrentSong();

    ChangelogManagerController* GetManager() const { return manager_.get(); }
    const UnsavedEditsPrompt* GetPrompt() const { return prompt_.get(); }

signals:
    void SaveCompleted();
    void AttaccaUpdate();
    void information(std::string message, std::string title);
    void error(std::string message, std::string title);

private:
    // True when the save wrote its file.
    bool SaveLocal();
    bool ShareLocal();
    void DownloadLatest();
    void LoadLocalVersion(const std::string& versionText);
    void LoadServerVersion(const std::string& versionText);
    // Runs `load` now, or after the user has answered the unsaved-edits
    // question with save first or discard.
    void AfterUnsavedEdits(std::function<void()> load);
    void OnPromptAnswered(int answer);
    void RefreshEditBar();
    void Report(const std::exception& failure, const char* title, const std::string& prefix = {});
    std::string CurrentCredential() const;

    Parts parts_;
    std::shared_ptr<ChangelogManagerController> manager_;
    std::unique_ptr<UnsavedEditsPrompt> prompt_;
    std::function<void()> pendingLoad_;
};

} // namespace kivo::qt
