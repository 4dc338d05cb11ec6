#pragma once

// A fixture show (the demo show unless named) in a real player with the edit
// page's models, and one side list view of the application's module shown in
// an offscreen window.
#include "main_window_fixture.h"

#include "edit_model.h"
#include "qml_engine_setup.h"
#include "show_manager.h"

#include "kivo_core/callback_dispatcher.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

namespace fixture {

class DemoShow
{
public:
    explicit DemoShow(FixtureShow fixtureShow = FixtureShow::Demo)
    {
        folder_.Install(fixtureShow);
        QuietPlayerFactory factory;
        player = std::shared_ptr<Interface>(factory.CreatePlayer(folder_.ShowFolder(), nullptr));
        show = std::make_shared<kivo::ShowManager>(player);
        editModel = std::make_shared<kivo::qt::EditModel>(show, true);
    }

    // Loads a song and makes it the edited one.
    void EditSong(const std::string& number)
    {
        player->LoadSong(number);
        editModel->SetSongNumber(number);
        show->SelectSongLogForEditing(number);
    }

    std::shared_ptr<Interface> player;
    std::shared_ptr<kivo::ShowManager> show;
    std::shared_ptr<kivo::qt::EditModel> editModel;

private:
    UserFolder folder_;
};

// A view of the application's module, offscreen, 400 by 300.
class ViewWindow
{
public:
    explicit ViewWindow(const char* qmlFile)
    {
        kivo::qt::AddModuleImportPath(*window.engine());
        window.setResizeMode(QQuickView::SizeRootObjectToView);
        window.resize(400, 300);
        window.setSource(QUrl(QStringLiteral("qrc:/qt/qml/com/velmoraworks/musical_ui/qml/side_lists/") + QLatin1String(qmlFile)));
        window.show();
    }

    bool Ready() { return window.rootObject() && QTest::qWaitForWindowExposed(&window, 5000); }
    QQuickItem* Root() const { return window.rootObject(); }
    QQuickItem* Child(const char* name) const { return Root()->findChild<QQuickItem*>(name); }

    // The centre of a list row at x, below the 35-high header and its two
    // bevel lines.
    static QPoint RowPoint(int row, int x = 60) { return QPoint(x, 35 + 2 + row * 25 + 12); }
    void ClickRow(int row, int x = 60) { QTest::mouseClick(&window, Qt::LeftButton, {}, RowPoint(row, x)); }
    void DoubleClickRow(int row, int x = 60)
    {
        QTest::mouseDClick(&window, Qt::LeftButton, {}, RowPoint(row, x));
    }

    // The items of that name among the list's rows, in row order.
    QList<QQuickItem*> RowItems(const char* listName, const char* itemName) const
    {
        auto* list = Child(listName);
        QList<QQuickItem*> rows = list->property("contentItem").value<QQuickItem*>()->childItems();
        std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
        QList<QQuickItem*> found;
        for (QQuickItem* row : rows)
            for (QQuickItem* item : row->childItems())
                if (item->objectName() == QLatin1String(itemName))
                    found << item;
        return found;
    }

    // Saves what the window shows under $KIVO_TEST_OUTPUT_DIR, for review.
    void SaveScreenshot(const QString& name)
    {
        const QString folder = qEnvironmentVariable("KIVO_TEST_OUTPUT_DIR");
        if (!folder.isEmpty())
            window.grabWindow().save(QDir(folder).filePath(name));
    }

    QQuickView window;
};

// Records the rows a dispatcher notification carries while it lives.
class RowNotifications
{
public:
    explicit RowNotifications(const char* name)
    {
        notify::CallbackDispatcher::AddCallback(this, name, [this](void* payload) {
            rows.push_back(*static_cast<int*>(payload));
        });
    }
    ~RowNotifications() { notify::CallbackDispatcher::RemoveCallbacksForTarget(this); }
    RowNotifications(const RowNotifications&) = delete;
    RowNotifications& operator=(const RowNotifications&) = delete;

    std::vector<int> rows;
};

} // namespace fixture
