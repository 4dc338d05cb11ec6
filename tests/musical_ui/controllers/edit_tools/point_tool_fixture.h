#pragma once

// The one-position and click tool windows on the real main window and player
// core over the demo show. The player's start ticks can be moved off the
// beat grid, which the demo's songs never are, so the lead-in beat shows;
// and a beat can be given no room for a shift after it.
#include "main_window_under_test.h"

#include "edit_controller.h"
#include "musical_main_controller.h"

#include "kivo_core/editor.h"
#include "kivo_core/song_log.h"
#include "kivo_player_core/interface.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>
#include <optional>

namespace fixture {

constexpr int kWaitMs = 5000;

class PositionPlayer : public kivo::Pellora2Interface
{
public:
    using kivo::Pellora2Interface::Pellora2Interface;

    std::uint32_t GetCurrentStartTickIndex() const override
    {
        return startTick ? *startTick : kivo::Pellora2Interface::GetCurrentStartTickIndex();
    }
    std::uint32_t GetMinStartTickIndex() const override
    {
        return minStartTick ? *minStartTick : kivo::Pellora2Interface::GetMinStartTickIndex();
    }

    std::uint32_t GetAvailableShiftAfterBarBeat(std::uint32_t tick, bool clickEdited = true) const override
    {
        if (noShiftAfter && *noShiftAfter == tick)
            return 0;
        return kivo::Pellora2Interface::GetAvailableShiftAfterBarBeat(tick, clickEdited);
    }

    std::optional<std::uint32_t> startTick;
    std::optional<std::uint32_t> minStartTick;
    std::optional<std::uint32_t> noShiftAfter;
};

class PositionPlayerFactory : public kivo::qt::PelloraPlayerFactory
{
public:
    std::unique_ptr<Interface> CreatePlayer(const QString& showFolder,
                                            std::shared_ptr<kivo::PlayerOscCallback> oscCallback) override
    {
        kivo::player::PlayerOptions options;
        options.audio = std::make_unique<kivo::player::NullAudioOutput>(false);
        options.midi = std::make_unique<NoMidiInput>();
        auto player = std::make_unique<PositionPlayer>(showFolder.toStdString(), dataDirectory().toStdString(),
                                                        std::move(oscCallback), std::move(options));
        last = player.get();
        return player;
    }

    PositionPlayer* last = nullptr;
};

class PointToolWindow
{
public:
    PointToolWindow() : window_(std::make_unique<MainWindowUnderTest>(&factory_)) {}

    kivo::qt::MusicalMainController* Main() const { return window_->Controller(); }
    PositionPlayer* Player() const { return factory_.last; }
    std::shared_ptr<Interface> SharedPlayer() const { return Main()->GetPlayer(); }
    kivo::qt::EditController* Edit() const { return Main()->GetEditController(); }
    CL::Editor& Editor() const { return *Main()->GetPlayer()->GetChangeLogEditor(); }
    QQmlEngine* Engine() const { return qmlEngine(Main()->GetQmlObject()); }
    QQuickItem* RootItem() const
    {
        auto* window = qobject_cast<QQuickWindow*>(Main()->GetQmlObject());
        return window ? window->contentItem() : nullptr;
    }

    const CL::SongLog& Log(const std::string& song) const { return *Editor().GetSongLog(song); }

    // Loads a song as the transport does and waits until the edit page
    // follows it.
    bool LoadSong(const std::string& song) const
    {
        Main()->GetPlayer()->LoadSong(song);
        return QTest::qWaitFor([&] { return Editor().GetSelectedSongNumber() == song; }, kWaitMs);
    }

private:
    PositionPlayerFactory factory_;
    std::unique_ptr<MainWindowUnderTest> window_;
};

// A tool window's parts, reached and driven as a user would.
class ToolWindowDriver
{
public:
    explicit ToolWindowDriver(QObject* view) : window_(qobject_cast<QQuickWindow*>(view)) {}

    QQuickWindow* Window() const { return window_; }
    QQuickItem* Item(const char* name) const
    {
        if (!window_)
            return nullptr;
        if (auto* item = window_->findChild<QQuickItem*>(QLatin1String(name)))
            return item;
        return window_->contentItem()->findChild<QQuickItem*>(QLatin1String(name));
    }
    QVariant Property(const char* name) const { return window_->property(name); }

    bool Shown() const
    {
        if (!window_ || !QTest::qWaitForWindowExposed(window_, kWaitMs))
            return false;
        window_->requestActivate();
        return QTest::qWaitForWindowActive(window_, kWaitMs);
    }

    // Opens the picker with Space, walks to the row with the arrow keys and
    // takes it with Return.
    bool Pick(const char* boxName, int row) const
    {
        QQuickItem* box = Item(boxName);
        if (!box)
            return false;
        auto* combo = box->property("comboControl").value<QQuickItem*>();
        QObject* popup = box->property("choices").value<QObject*>();
        combo->forceActiveFocus();
        QTest::keyClick(window_, Qt::Key_Space);
        if (!QTest::qWaitFor([&] { return popup->property("opened").toBool(); }, kWaitMs))
            return false;
        const int from = box->property("currentIndex").toInt();
        for (int i = from; i < row; ++i)
            QTest::keyClick(window_, Qt::Key_Down);
        for (int i = from; i > row; --i)
            QTest::keyClick(window_, Qt::Key_Up);
        QTest::keyClick(window_, Qt::Key_Return);
        return QTest::qWaitFor([&] { return !popup->property("visible").toBool(); }, kWaitMs)
               && box->property("currentIndex").toInt() == row;
    }

    void Click(const char* name) const
    {
        QQuickItem* item = Item(name);
        if (!item)
            QFAIL(qPrintable(QStringLiteral("no %1 in the window").arg(QLatin1String(name))));
        QTest::mouseClick(window_, Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }

    QString Text(const char* name) const { return Item(name)->property("displayText").toString(); }

    // Under the test output folder, for a look at each window.
    bool SaveScreenshot(const QString& name) const
    {
        const QString out = qEnvironmentVariable("KIVO_TEST_OUTPUT_DIR");
        if (out.isEmpty())
            return true;
        const QString folder = out + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        return window_->grabWindow().save(folder + "/" + name + ".png");
    }

private:
    QQuickWindow* window_;
};

} // namespace fixture
