#pragma once

#include "qml_controller.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class Interface;
class QQmlEngine;

namespace kivo {
class CurrentShow;
}

namespace kivo::qt {

// The "Score" tab: the pages of the show's enciphered score file, served by
// the engine's ScorePageProvider and turned by the player's page
// notification; a page the user turns to moves the music there. The score is
// read with the show; its pages go to the view when it is first shown.
class ScoreViewController : public QmlController
{
    Q_OBJECT

public:
    ScoreViewController(QObject* scoreView, std::shared_ptr<Interface> player,
                        std::shared_ptr<kivo::CurrentShow> currentShow, QQmlEngine* engine);
    ~ScoreViewController() override;

    // Reads the score; the view gets its pages now when it is shown, else
    // when it is first shown. A show without a score shows "No Score"; one that cannot
    // be read shows it too and is reported once through error(), never
    // thrown: the show plays on without it.
    void LoadScorePages();

    // page: 1-based, as the player reports it.
    void SetCurrentPage(unsigned int page);

    const QStringList& PageUrls() const { return pageUrls_; }

public slots:
    // newIndex: the 1-based page the user turned to.
    void currentPageChanged_(int newIndex);
    void visibleChanged_();

private:
    void ReadScore();
    // The score file in the show folder; none when the show has no score.
    std::optional<std::filesystem::path> FindScoreFile();
    QList<QByteArray> ReadPages(const std::filesystem::path& file, std::string& failed);
    void ShowPages(const QStringList& urls);

    std::shared_ptr<Interface> player_;
    std::shared_ptr<kivo::CurrentShow> currentShow_;
    // The score file's name in the show folder, for the messages.
    QString scoreFile_;
    QStringList pageUrls_;
    bool pagesWaiting_ = false;
};

} // namespace kivo::qt
