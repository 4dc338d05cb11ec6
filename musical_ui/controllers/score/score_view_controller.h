#pragma once

#include "qml_controller.h"

#include "kit/stop_request.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

class Interface;
class QQmlEngine;

namespace kivo {
class CurrentShow;
}

namespace kivo::qt {

// The "Score" tab: the pages of the show's enciphered score file, served by
// the engine's ScorePageProvider and turned by the player's page
// notification; a page the user turns to moves the music there. The score is
// read with the show, on a thread of its own so that a large one never
// holds the window; its pages go to the view when it is first shown.
class ScoreViewController : public QmlController
{
    Q_OBJECT

public:
    ScoreViewController(QObject* scoreView, std::shared_ptr<Interface> player,
                        std::shared_ptr<kivo::CurrentShow> currentShow, QQmlEngine* engine);
    ~ScoreViewController() override;

    // Reads the score; the view gets its pages once they are read, when it
    // is shown, else when it is first shown. A show without a score shows
    // "No Score"; one that cannot be read shows it too and is reported once
    // through error(), never thrown: the show plays on without it. A score
    // read within a moment is done when this returns; a larger one is done
    // later, with scoreRead().
    void LoadScorePages();
    // True from LoadScorePages until the score is read.
    bool Reading() const { return reading_.valid(); }
    // How long LoadScorePages waits for the read to end.
    void SetPatience(std::chrono::milliseconds patience) { patience_ = patience; }

    // page: 1-based, as the player reports it.
    void SetCurrentPage(unsigned int page);

    const QStringList& PageUrls() const { return pageUrls_; }

signals:
    // The score is read (or refused): its pages are held, its failure told.
    void scoreRead();

public slots:
    // newIndex: the 1-based page the user turned to.
    void currentPageChanged_(int newIndex);
    void visibleChanged_();

private:
    struct ScoreRead
    {
        QList<QByteArray> pages;
        // Why the score is not shown; empty when it is, or when there is none.
        std::string failed;
    };

    void StartRead();
    void FinishRead();
    // The score file in the show folder; none when the show has no score.
    std::optional<std::filesystem::path> FindScoreFile();
    // Ends the read in flight, if any, at its next step and waits for it.
    void StopRead();
    // On the reading thread: nothing of the controller is touched but the
    // stop request.
    static ScoreRead ReadPages(const std::filesystem::path& file, const std::filesystem::path& keyData,
                               const QString& name, const kit::StopRequest& stop);
    void ShowPages(const QStringList& urls);

    std::shared_ptr<Interface> player_;
    std::shared_ptr<kivo::CurrentShow> currentShow_;
    // The score file's name in the show folder, for the messages.
    QString scoreFile_;
    QStringList pageUrls_;
    bool pagesWaiting_ = false;
    // A score read by then is told in turn with the show load's other
    // messages; a larger one comes when it is read.
    std::chrono::milliseconds patience_{250};
    // The read in flight; invalid once its pages were taken.
    std::future<ScoreRead> reading_;
    std::thread reader_;
    // Asked when the controller goes or a new read begins: a read nobody
    // waits for any more ends at once.
    kit::StopRequest stop_;
};

} // namespace kivo::qt
