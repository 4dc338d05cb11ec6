#pragma once

#include "qml_controller.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class Interface;
class QQmlEngine;

namespace kivo {
class CurrentShow;
}

namespace kivo_sec {
class TwoFishCipherStream;
}

namespace kivo::qt {

// The "Score" tab: the pages of the show's enciphered score file as data
// URLs, turned by the player's page notification; a page the user turns to
// moves the music there.
class ScoreViewController : public QmlController
{
    Q_OBJECT

public:
    // Far above a real score (a few hundred pages of some hundred KB each).
    static constexpr qint64 kMaxScoreFileBytes = 512 * 1024 * 1024;

    ScoreViewController(QObject* scoreView, std::shared_ptr<Interface> player,
                        std::shared_ptr<kivo::CurrentShow> currentShow, QQmlEngine* engine);
    ~ScoreViewController() override;

    // Reads the score into the view. A show without a score shows "No
    // Score"; one that cannot be read shows it too and is reported once
    // through error(), never thrown: the show plays on without it.
    void LoadScorePages();
    // Finds the score file and opens it; false when the show has none.
    bool DecryptScoreFile();
    // The decoded archive without its header into archiveBytes_.
    void GenerateArchive();

    // page: 1-based, as the player reports it.
    void SetCurrentPage(unsigned int page);

    const QStringList& PageUrls() const { return pageUrls_; }

public slots:
    // newIndex: the 1-based page the user turned to.
    void currentPageChanged_(int newIndex);

private:
    void ShowPages();

    std::shared_ptr<Interface> player_;
    std::shared_ptr<kivo::CurrentShow> currentShow_;
    std::unique_ptr<kivo_sec::TwoFishCipherStream> cipherStream_;
    QList<std::pair<int, QString>> pages_;
    std::vector<char> archiveBytes_;
    // The score file's name in the show folder, for the messages.
    QString scoreFile_;
    QStringList pageUrls_;
};

} // namespace kivo::qt
