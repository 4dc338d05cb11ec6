#pragma once

// A temporary per-user folder, optionally with the demo show or the varied
// show installed as the current show, and a product configuration whose
// players make no sound and open no MIDI system.
#include "demo_show_writer.h"
#include "varied_show_writer.h"
#include "pellora_player_factory.h"

#include "kivo_core/current_show.h"
#include "kivo_player_core/audio_output.h"
#include "kivo_player_core/midi_input.h"
#include "kivo_player_core/pellora2_interface.h"
#include "kivo_player_core/player_options.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <atomic>
#include <stdexcept>

namespace fixture {

class NoMidiInput : public kivo::player::MidiInput
{
public:
    std::vector<std::string> SourceNames() override { return {}; }
    void Open(unsigned, MessageFunction) override { throw std::runtime_error("no MIDI system in tests"); }
    void Close() override {}
};

// Counts how many players of the show went away.
class CountingPlayer : public kivo::Pellora2Interface
{
public:
    using kivo::Pellora2Interface::Pellora2Interface;
    ~CountingPlayer() override { ++destroyed; }

    static inline std::atomic<int> destroyed{0};
};

class QuietPlayerFactory : public kivo::qt::PelloraPlayerFactory
{
public:
    std::unique_ptr<Interface> CreatePlayer(const QString& showFolder,
                                            std::shared_ptr<kivo::PlayerOscCallback> oscCallback) override
    {
        ++created;
        kivo::player::PlayerOptions options;
        options.audio = std::make_unique<kivo::player::NullAudioOutput>(false);
        options.midi = std::make_unique<NoMidiInput>();
        return std::make_unique<CountingPlayer>(showFolder.toStdString(), dataDirectory().toStdString(),
                                                std::move(oscCallback), std::move(options));
    }

    int created = 0;
};

// The shows a test may install: the demo show, and one unlike it in meters,
// changes inside songs, titles, length and number of songs.
enum class FixtureShow { Demo, Varied };

// What a fixture show is called in a user-data folder.
struct FixtureShowNames
{
    const char* folderName;
    const char* changeLogName;
    const char* scoreName;
};

inline FixtureShowNames NamesOf(FixtureShow show)
{
    using kivo::demo::DemoShowWriter;
    using kivo::demo::VariedShowWriter;
    if (show == FixtureShow::Varied)
        return {VariedShowWriter::folderName, VariedShowWriter::changeLogName, VariedShowWriter::scoreName};
    return {DemoShowWriter::folderName, DemoShowWriter::changeLogName, DemoShowWriter::scoreName};
}

// A fixture show, written once per test process: its stems and score take
// seconds to render under the sanitizers, a copy milliseconds.
inline QString WrittenShow(FixtureShow show)
{
    static QTemporaryDir folder;
    static bool written[2] = {false, false};
    if (!folder.isValid())
        throw std::runtime_error("no temporary folder for the fixture shows");
    const QString path = QDir(folder.path()).filePath(show == FixtureShow::Varied ? QStringLiteral("varied")
                                                                                  : QStringLiteral("demo"));
    bool& done = written[show == FixtureShow::Varied ? 1 : 0];
    if (!done) {
        if (show == FixtureShow::Varied)
            kivo::demo::VariedShowWriter::Write(path.toStdString());
        else
            kivo::demo::DemoShowWriter::Write(path.toStdString());
        done = true;
    }
    return path;
}

inline QString WrittenDemoShow()
{
    return WrittenShow(FixtureShow::Demo);
}

// Copies a folder's files into another, replacing what is there.
inline void CopyFolder(const QString& from, const QString& to)
{
    const QDir source(from);
    QDirIterator entries(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QFileInfo entry(entries.next());
        const QString target = QDir(to).filePath(source.relativeFilePath(entry.filePath()));
        const bool copied = entry.isDir() ? QDir().mkpath(target)
                                          : QDir().mkpath(QFileInfo(target).path())
                                                && (!QFile::exists(target) || QFile::remove(target))
                                                && QFile::copy(entry.filePath(), target);
        if (!copied)
            throw std::runtime_error("cannot copy " + entry.filePath().toStdString() + " to " + target.toStdString());
    }
}

// A fixture show installed as the current show of a user-data folder, as
// its writer's Install does, from the process's written copy.
inline std::string InstallShow(const QString& userDataFolder, FixtureShow show, const std::string& credential = {})
{
    CopyFolder(WrittenShow(show), QDir(userDataFolder).filePath(QLatin1String(NamesOf(show).folderName)));
    if (show == FixtureShow::Varied)
        return kivo::demo::VariedShowWriter::Register(userDataFolder.toStdString(), credential);
    return kivo::demo::DemoShowWriter::Register(userDataFolder.toStdString(), credential);
}

inline std::string InstallDemoShow(const QString& userDataFolder, const std::string& credential = {})
{
    return InstallShow(userDataFolder, FixtureShow::Demo, credential);
}

class UserFolder
{
public:
    static constexpr const char* kShowName = "Demo Show";
    static constexpr const char* kCustomer = "Velmora Works";

    UserFolder() : previousHome_(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("XDG_DATA_HOME", home_.path().toUtf8());
        QDir().mkpath(UserDataFolder());
    }
    // Later tests write into the folder the test binary set, not into this removed one.
    ~UserFolder() { qputenv("XDG_DATA_HOME", previousHome_); }
    UserFolder(const UserFolder&) = delete;
    UserFolder& operator=(const UserFolder&) = delete;

    QString UserDataFolder() const { return QDir(home_.path()).filePath(QStringLiteral("pellora")); }
    // The folder and change log of the show installed last (the demo show's before any).
    QString ShowFolder() const
    {
        return QDir(UserDataFolder()).filePath(QLatin1String(NamesOf(show_).folderName));
    }
    QString ChangeLogPath() const
    {
        return QDir(ShowFolder()).filePath(QLatin1String(NamesOf(show_).changeLogName));
    }
    FixtureShow Installed() const { return show_; }

    void InstallDemoShow() const { Install(FixtureShow::Demo); }
    void Install(FixtureShow show) const
    {
        fixture::InstallShow(UserDataFolder(), show);
        show_ = show;
    }

    // Rewrites the change log's file format ("1.1": newer minor, read-only;
    // "2.0": newer major, unreadable).
    void SetChangeLogFormat(const QString& format) const
    {
        QFile file(ChangeLogPath());
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("no change log in the demo show");
        QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        root.insert(QStringLiteral("format"), format);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("change log not writable");
        file.write(QJsonDocument(root).toJson());
    }

    void RemoveShowFile(const QString& name) const { QFile::remove(QDir(ShowFolder()).filePath(name)); }

private:
    QByteArray previousHome_;
    QTemporaryDir home_;
    // What the folder holds is not what the folder is: a const folder may still get a show.
    mutable FixtureShow show_ = FixtureShow::Demo;
};

} // namespace fixture
