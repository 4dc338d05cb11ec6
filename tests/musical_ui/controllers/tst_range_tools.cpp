#include "tool_window_fixture.h"

#include "cut_tool_controller.h"
#include "edit_tool_controller.h"

#include "kivo_core/event_codes.h"
#include "kivo_core/event_kinds.h"

#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <functional>
#include <memory>

Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

using fixture::ToolWindow;
using fixture::ToolWindowFixture;
using kivo::qt::EditToolController;

namespace {

constexpr std::uint32_t kBeat = 480;
constexpr std::uint32_t kBar = 4 * kBeat;

// Song 1's 4/4 bars from bar 1 at tick 0.
constexpr std::uint32_t Tick(int bar, int beat)
{
    return static_cast<std::uint32_t>(bar - 1) * kBar + static_cast<std::uint32_t>(beat - 1) * kBeat;
}

// One range tool as the main window drives it: made, opened on a selection
// or on an event, and closed with its own signal.
struct Kind
{
    QString name;
    int code = 0;
    const char* closingSignal = nullptr;
    QString newTitle;
    QString editTitle;
    std::function<std::unique_ptr<EditToolController>(const ToolWindowFixture&)> make;
    std::function<void(EditToolController&, TL::BarsBeats, TL::BarsBeats)> openNew;
    std::function<void(EditToolController&, cmn::KivoEvent*)> openExisting;
};

template <class Tool>
Kind MakeKind(const QString& name, int code, const char* closingSignal, const QString& newTitle,
              const QString& editTitle, void (Tool::*openNew)(TL::BarsBeats, TL::BarsBeats),
              void (Tool::*openExisting)(cmn::KivoEvent*))
{
    Kind kind;
    kind.name = name;
    kind.code = code;
    kind.closingSignal = closingSignal;
    kind.newTitle = newTitle;
    kind.editTitle = editTitle;
    kind.make = [](const ToolWindowFixture& show) {
        return std::make_unique<Tool>(show.Engine(), show.Player(), show.Edit(), show.RootItem());
    };
    kind.openNew = [openNew](EditToolController& tool, TL::BarsBeats start, TL::BarsBeats end) {
        (static_cast<Tool&>(tool).*openNew)(start, end);
    };
    kind.openExisting = [openExisting](EditToolController& tool, cmn::KivoEvent* event) {
        (static_cast<Tool&>(tool).*openExisting)(event);
    };
    return kind;
}

const Kind& KindNamed(const QString& name)
{
    using namespace kivo::qt;
    static const std::vector<Kind> kinds = {
        MakeKind<CutToolController>("Cut", codes::kCut, SIGNAL(cutToolClosing()), "Create Cut", "Edit Cut",
                                    &CutToolController::onCutButtonClicked, &CutToolController::onCutEdit),
    };
    for (const Kind& kind : kinds)
        if (kind.name == name)
            return kind;
    qFatal("no tool %s", qPrintable(name));
}

// The value an event of that kind holds, as its tool shows it.
[[maybe_unused]] double StoredValue(const cmn::KivoEvent& event)
{
    return event.code() == codes::kTempoScale ? double(event.float_value()) : double(event.int_value());
}

const cmn::KivoEvent* WithId(const std::vector<cmn::KivoEvent>& events, std::uint32_t id)
{
    for (const cmn::KivoEvent& event : events)
        if (event.EventId() == id)
            return &event;
    return nullptr;
}

} // namespace

class TestRangeTools : public QObject
{
    Q_OBJECT

private:
    fixture::QuietPlayerFactory factory_;
    std::unique_ptr<ToolWindowFixture> show_;

    // A tool of that kind, connected and opened on a selection.
    std::unique_ptr<EditToolController> OpenNew(const Kind& kind, std::uint32_t startTick, std::uint32_t endTick)
    {
        auto tool = kind.make(*show_);
        kind.openNew(*tool, show_->Position(startTick), show_->Position(endTick));
        tool->ConnectViewSignals();
        return tool;
    }

    std::unique_ptr<EditToolController> OpenExisting(const Kind& kind, cmn::KivoEvent* event)
    {
        auto tool = kind.make(*show_);
        kind.openExisting(*tool, event);
        tool->ConnectViewSignals();
        return tool;
    }

private slots:
    void init()
    {
        show_ = std::make_unique<ToolWindowFixture>(&factory_);
        QVERIFY(show_->Loaded());
    }

    void cleanup() { show_.reset(); }

    void create_and_change_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("cut") << "Cut";
    }

    // A new event from a selection, its range then picked anew; the same
    // event opened again, its end moved.
    void create_and_change()
    {
        QFETCH(QString, kind);
        const Kind& tool = KindNamed(kind);
        const std::size_t before = show_->Events(tool.code).size();

        auto created = OpenNew(tool, Tick(2, 1), Tick(3, 1));
        ToolWindow window(created->GetQmlObject());
        QVERIFY(window.Shown());
        QCOMPARE(window.Window()->title(), tool.newTitle);
        QCOMPARE(window.Text("inBarInput"), QStringLiteral("2"));
        QCOMPARE(window.Text("outBarInput"), QStringLiteral("3"));
        QVERIFY(window.Choose("inBarInput", "3"));
        QVERIFY(window.Choose("inBeatInput", "3"));
        QVERIFY(window.Choose("outBarInput", "5"));
        QVERIFY(window.Choose("outBeatInput", "2"));
        const QString suggested = window.Window()->property("eventId").toString();
        QCOMPARE(suggested, QString::number(show_->Editor()->GetSuggestedEventIdAtTick(Tick(3, 3), tool.code)));
        QSignalSpy closed(created.get(), tool.closingSignal);
        window.Click("okButton");
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, fixture::kToolWaitMs);
        QVERIFY(!window.Window()->isVisible());

        const auto events = show_->Events(tool.code);
        QCOMPARE(events.size(), before + 1);
        const cmn::KivoEvent* made = WithId(events, suggested.toUInt());
        QVERIFY(made);
        QCOMPARE(made->start(), Tick(3, 3));
        QCOMPARE(made->end(), Tick(5, 2));
        QVERIFY(show_->Listed(tool.code, made->EventId()));
        const std::uint32_t id = made->EventId();
        created.reset();

        auto changed = OpenExisting(tool, show_->LogEvent(tool.code, id));
        ToolWindow edit(changed->GetQmlObject());
        QVERIFY(edit.Shown());
        QCOMPARE(edit.Window()->title(), tool.editTitle);
        QCOMPARE(edit.Window()->property("eventId").toString(), QString::number(id));
        QCOMPARE(edit.Text("inBarInput"), QStringLiteral("3"));
        QCOMPARE(edit.Text("inBeatInput"), QStringLiteral("3"));
        QCOMPARE(edit.Text("outBarInput"), QStringLiteral("5"));
        QCOMPARE(edit.Text("outBeatInput"), QStringLiteral("2"));
        QVERIFY(edit.Choose("outBarInput", "6"));
        QVERIFY(edit.Choose("outBeatInput", "4"));
        // no id is suggested for an event that has one
        QCOMPARE(edit.Window()->property("eventId").toString(), QString::number(id));
        QSignalSpy updated(changed.get(), &EditToolController::valuesUpdated);
        QSignalSpy editClosed(changed.get(), tool.closingSignal);
        edit.Click("okButton");
        QTRY_COMPARE_WITH_TIMEOUT(editClosed.count(), 1, fixture::kToolWaitMs);
        QCOMPARE(updated.count(), 1);

        const auto after = show_->Events(tool.code);
        QCOMPARE(after.size(), before + 1);
        const cmn::KivoEvent* moved = WithId(after, id);
        QVERIFY(moved);
        QCOMPARE(moved->start(), Tick(3, 3));
        QCOMPARE(moved->end(), Tick(6, 4));
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("cut") << "Cut";
    }

    void screenshots()
    {
        QFETCH(QString, kind);
        const Kind& tool = KindNamed(kind);
        auto opened = OpenNew(tool, Tick(2, 1), Tick(4, 1));
        ToolWindow window(opened->GetQmlObject());
        QVERIFY(window.Shown());
        // the whole column fits: the event id line is the lowest part
        QQuickItem* buttons = window.Find("editButtons");
        QVERIFY(buttons);
        QVERIFY(buttons->mapToScene(QPointF(0, buttons->height())).y() <= window.Window()->height());
        QVERIFY(window.SaveScreenshot(tool.name + "Tool"));
    }
};

QTEST_MAIN(TestRangeTools)
#include "tst_range_tools.moc"
