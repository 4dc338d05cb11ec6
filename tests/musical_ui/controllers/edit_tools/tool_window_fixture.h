#pragma once

// The main window on a copy of a fixture show, and what a test needs to drive
// an edit tool's window as a user would: pick rows in its boxes with the
// keys, type into a field, press its buttons, read the song's change log and
// save a picture of the window.
#include "main_window_under_test.h"

#include "edit_controller.h"
#include "edit_model.h"
#include "musical_main_controller.h"
#include "show_manager.h"

#include "kivo_core/editor.h"
#include "kivo_core/song_log.h"
#include "kivo_player_core/interface.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace fixture {

constexpr int kToolWaitMs = 10000;

class ToolWindowFixture
{
public:
    explicit ToolWindowFixture(kivo::PlayerFactory* factory,
                               MainWindowUnderTest::Show show = MainWindowUnderTest::Show::Demo)
        : window_(std::make_unique<MainWindowUnderTest>(factory, show))
    {
    }

    // Whether the window shows the show's first song with its edit page.
    bool Loaded() const
    {
        return Main()->GetEditController() && Main()->GetPlayer() &&
               QTest::qWaitFor([this] { return Editor() && Editor()->GetSelectedSongNumber() == "1"; },
                               kToolWaitMs);
    }

    kivo::qt::MusicalMainController* Main() const { return window_->Controller(); }
    const UserFolder& Folder() const { return window_->Folder(); }
    std::shared_ptr<Interface> Player() const { return Main()->GetPlayer(); }
    kivo::qt::EditController* Edit() const { return Main()->GetEditController(); }
    CL::Editor* Editor() const
    {
        return Main()->GetShowManager() ? Main()->GetShowManager()->GetEditor() : nullptr;
    }
    QQmlEngine* Engine() const { return qmlEngine(Main()->GetQmlObject()); }
    QQuickItem* RootItem() const
    {
        auto* window = qobject_cast<QQuickWindow*>(Main()->GetQmlObject());
        return window ? window->contentItem() : nullptr;
    }

    // Copies of the current song's events of one kind, in tick order.
    std::vector<cmn::KivoEvent> Events(int code) const
    {
        std::vector<cmn::KivoEvent> events;
        const CL::SongLog* log = Editor()->GetSongLog(Editor()->GetSelectedSongNumber());
        for (const cmn::KivoEvent* event : log->ByCode(static_cast<codes::EventCode>(code)))
            events.push_back(*event);
        return events;
    }
    // The log's own event, as the edit page hands it to a tool.
    cmn::KivoEvent* LogEvent(int code, std::uint32_t id) const
    {
        const CL::SongLog* log = Editor()->GetSongLog(Editor()->GetSelectedSongNumber());
        return const_cast<cmn::KivoEvent*>(log->Find(static_cast<codes::EventCode>(code), id));
    }
    // Whether the event list of the edit page shows an event of that kind and id.
    bool Listed(int code, std::uint32_t id) const
    {
        for (const auto& event : Main()->GetEditModel()->GetChangeLogPanelEvents())
            if (event->code() == code && event->EventId() == id)
                return true;
        return false;
    }

    TL::BarsBeats Position(std::uint32_t tick) const { return Player()->GetBarBeatByTick(tick); }

    // Loads a song as the transport does and waits until the edit page follows it.
    bool LoadSong(const std::string& song) const
    {
        Player()->LoadSong(song);
        return QTest::qWaitFor([&] { return Editor()->GetSelectedSongNumber() == song; }, kToolWaitMs);
    }

private:
    std::unique_ptr<MainWindowUnderTest> window_;
};

// A tool window, shown and active, with its parts by object name.
class ToolWindow
{
public:
    explicit ToolWindow(QObject* view) : window_(qobject_cast<QQuickWindow*>(view)) {}

    QQuickWindow* Window() const { return window_; }
    bool Shown() const { return window_ && QTest::qWaitForWindowExposed(window_, kToolWaitMs); }
    // Shown and given the keyboard, as a window the user just opened.
    bool ShownActive() const
    {
        if (!Shown())
            return false;
        window_->requestActivate();
        return QTest::qWaitForWindowActive(window_, kToolWaitMs);
    }
    QVariant Property(const char* name) const { return window_->property(name); }

    QQuickItem* Find(const char* name) const
    {
        if (!window_)
            return nullptr;
        if (auto* item = window_->findChild<QQuickItem*>(QLatin1String(name)))
            return item;
        return window_->contentItem()->findChild<QQuickItem*>(QLatin1String(name));
    }
    QVariant Get(const char* name, const char* property) const
    {
        QQuickItem* item = Find(name);
        return item ? item->property(property) : QVariant();
    }
    QString Text(const char* box) const { return Get(box, "displayText").toString(); }

    // Opens the box's list with Space, as a keyboard user does.
    bool OpenList(const char* box) const
    {
        QQuickItem* combo = Find(box);
        auto* control = combo ? combo->property("comboControl").value<QQuickItem*>() : nullptr;
        if (!control)
            return false;
        control->forceActiveFocus();
        if (!QTest::qWaitFor([control] { return control->hasActiveFocus(); }, kToolWaitMs))
            return false;
        QTest::keyClick(window_, Qt::Key_Space);
        return QTest::qWaitFor([this, box] { return ListOpen(box); }, kToolWaitMs);
    }
    bool ListOpen(const char* box) const
    {
        QQuickItem* combo = Find(box);
        QObject* popup = combo ? combo->property("choices").value<QObject*>() : nullptr;
        return popup && popup->property("opened").toBool();
    }

    // Opens the box's list, walks to the row with the arrow keys and
    // confirms it with Return.
    bool ChooseRow(const char* box, int row) const
    {
        if (!OpenList(box))
            return false;
        QQuickItem* combo = Find(box);
        const int from = combo->property("currentIndex").toInt();
        for (int step = from; step < row; ++step)
            QTest::keyClick(window_, Qt::Key_Down);
        for (int step = from; step > row; --step)
            QTest::keyClick(window_, Qt::Key_Up);
        QTest::keyClick(window_, Qt::Key_Return);
        return QTest::qWaitFor([this, box] { return !ListOpen(box); }, kToolWaitMs) &&
               combo->property("currentIndex").toInt() == row;
    }

    // The row of the box whose shown text is `text`, or -1.
    int RowOf(const char* box, const QString& text) const
    {
        QQuickItem* combo = Find(box);
        if (!combo)
            return -1;
        const int count = combo->property("count").toInt();
        QQuickItem* control = combo->property("comboControl").value<QQuickItem*>();
        for (int row = 0; row < count; ++row) {
            QString shown;
            QMetaObject::invokeMethod(control, "textAt", Q_RETURN_ARG(QString, shown), Q_ARG(int, row));
            if (shown == text)
                return row;
        }
        return -1;
    }
    bool Choose(const char* box, const QString& text) const
    {
        const int row = RowOf(box, text);
        return row >= 0 && ChooseRow(box, row);
    }

    void ClickItem(QQuickItem* item) const
    {
        if (!item)
            return;
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    // A part of `name` held in one of its properties (a spin box's buttons).
    QQuickItem* Part(const char* name, const char* property) const
    {
        QQuickItem* holder = Find(name);
        return holder ? holder->property(property).value<QQuickItem*>() : nullptr;
    }
    bool Enabled(const char* name, const char* property) const
    {
        QQuickItem* part = Part(name, property);
        return part && part->isEnabled();
    }
    void Press(const char* name, const char* property) const { ClickItem(Part(name, property)); }

    void Click(const char* name) const
    {
        QQuickItem* item = Find(name);
        if (!item)
            QFAIL(qPrintable(QStringLiteral("no %1 in the window").arg(QLatin1String(name))));
        ClickItem(item);
    }

    // Replaces the text of the field inside `name` with `text`, as typed.
    bool Type(const char* name, const QString& text) const
    {
        QQuickItem* holder = Find(name);
        auto* field = holder ? holder->findChild<QQuickItem*>(QStringLiteral("field")) : nullptr;
        auto* input = field ? field->property("field").value<QQuickItem*>() : nullptr;
        if (!input)
            return false;
        input->forceActiveFocus();
        if (!QTest::qWaitFor([input] { return input->hasActiveFocus(); }, kToolWaitMs))
            return false;
        QTest::keyClick(window_, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window_, Qt::Key_Backspace);
        for (const QChar c : text)
            QTest::keyClick(window_, c.toLatin1());
        return input->property("text").toString() == text;
    }

    // Clicks the field `name` and replaces its text with `text`, as typed.
    bool ClickAndType(const char* name, const QString& text) const
    {
        QQuickItem* field = Find(name);
        if (!field)
            return false;
        ClickItem(field);
        QTest::keyClick(window_, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window_, Qt::Key_Backspace);
        for (const QChar character : text)
            QTest::keyClick(window_, character.toLatin1());
        return field->property("text").toString() == text;
    }

    // Saved under the test's output folder as screenshots/<name>.png.
    bool SaveScreenshot(const QString& name) const
    {
        const QByteArray out = qgetenv("KIVO_TEST_OUTPUT_DIR");
        if (out.isEmpty())
            return true;
        const QString folder = QString::fromLocal8Bit(out) + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        return window_->grabWindow().save(folder + "/" + name + ".png");
    }

private:
    QQuickWindow* window_ = nullptr;
};

} // namespace fixture
