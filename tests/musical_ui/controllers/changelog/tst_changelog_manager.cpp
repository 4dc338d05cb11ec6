/*
 * Tests the change log manager window from the outside: rows and the load button get real mouse
 * clicks, and the outcome is read from the list models, the log folders and the version the player
 * has loaded. OpenManager() builds the show, starts the service and opens the window; the helpers
 * then find items through show_, which cleanup() drops after each test. The list model is also
 * tested alone, and two tests swap in a service that misbehaves by changing the base URL.
 */
#include "failing_share_service.h"
#include "rogue_service.h"
#include "shared_demo_show.h"

#include "changelog_list_model.h"
#include "changelog_manager_controller.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include "kivo_networking_http/service_settings.h"

#include <ctime>

// Static QML plugins have to be named in the executable; otherwise the linker can leave them out
// and the engine does not find their modules.
Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

using fixture::SharedDemoShow;
using kivo::qt::ChangelogListModel;
using kivo::qt::ChangelogManagerController;

namespace {

constexpr std::uint32_t kNov14 = 1700000000; // 2023-11-14 22:13:20 UTC

// Walks the visual tree depth first, because rows made by a view are visual children and need not
// be reachable through QObject::findChild. A null root gives null, so a failed lookup can be
// passed straight in.
QQuickItem* FindItem(QQuickItem* root, const QString& name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = FindItem(child, name))
            return found;
    return nullptr;
}

} // namespace

class TestChangelogManager : public QObject
{
    Q_OBJECT

private:
    fixture::QuietPlayerFactory factory_;
    // Set by OpenManager() or by the test itself. Manager() and the helpers built on it use it
    // unchecked, so nothing may call them before that.
    std::unique_ptr<SharedDemoShow> show_;

    // Asked anew each time, since a load or a close makes it null; Window(), Item() and List()
    // then give null as well.
    ChangelogManagerController* Manager() const { return show_->Versions()->GetManager(); }
    QQuickWindow* Window() const { return Manager() ? qobject_cast<QQuickWindow*>(Manager()->GetQmlObject()) : nullptr; }
    QQuickItem* Item(const QString& name) const { return Window() ? FindItem(Window()->contentItem(), name) : nullptr; }
    QQuickItem* List(bool local) const { return Item(local ? "localList" : "serverList"); }
    // Keeps the model's order, so a position in the result is the row number that ClickRow()
    // takes. The manager must be open.
    QStringList Versions(bool local) const
    {
        const ChangelogListModel* model = local ? Manager()->GetLocalModel() : Manager()->GetServerModel();
        QStringList versions;
        for (int row = 0; row < model->rowCount(); ++row)
            versions << QString::fromStdString(model->GetVersionText(row));
        return versions;
    }

    // False when the service did not start, no window came up or it was not exposed in time. The
    // clicks need a window that is really on the screen.
    bool OpenManager(const SharedDemoShow::Prepare& prepare = {})
    {
        show_ = std::make_unique<SharedDemoShow>(&factory_, prepare);
        if (!show_->StartProblem().isEmpty()) {
            qWarning() << show_->StartProblem();
            return false;
        }
        show_->Controller()->ShowChangelogManager_();
        return Window() && QTest::qWaitForWindowExposed(Window());
    }

    // A left click on a row of a list, as the user gives it.
    bool ClickRow(bool local, int row)
    {
        QQuickItem* list = List(local);
        QQuickItem* item = nullptr;
        // A view creates its rows while it lays itself out, so the row may not exist yet; the wait
        // keeps the event loop running for up to two seconds.
        if (!QTest::qWaitFor([&] { return (item = FindItem(list, QString("logRow%1").arg(row))) != nullptr; }, 2000))
            return false;
        QTest::mouseClick(Window(), Qt::LeftButton, Qt::NoModifier,
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        return true;
    }

    void ClickLoadSelected()
    {
        QQuickItem* button = Item("loadSelectedButton");
        QVERIFY(button && button->isEnabled());
        QTest::mouseClick(Window(), Qt::LeftButton, Qt::NoModifier,
                          button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    }

    // Gives -1 for a version that is not listed; ClickRow() then looks for "logRow-1".
    int RowOf(bool local, const QString& version) const { return Versions(local).indexOf(version); }

private slots:
    void initTestCase()
    {
        // The "modified" texts are local times.
        qputenv("TZ", "UTC");
        // The C library reads TZ again only here; kNov14 then prints as 10:13 PM on any machine.
        tzset();
    }

    // QtTest calls this after a failed test too, so the window and the service are gone before the
    // next test installs its own.
    void cleanup() { show_.reset(); }

    void model_sorts_by_version_and_lists_no_equal_entry_twice()
    {
        ChangelogListModel model;
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        model.Add(CL::ChangeLog(cmn::KIVOVersion(3, 1), kNov14));
        model.Add(CL::ChangeLog(cmn::KIVOVersion(3, 0), kNov14 + 60));
        // Same version and same time as the first entry, so it adds no row and sends no signal:
        // three calls, two rows, two insertions.
        model.Add(CL::ChangeLog(cmn::KIVOVersion(3, 1), kNov14));
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(inserted.count(), 2);
        model.SortByVersion();
        QCOMPARE(model.GetVersionText(0), std::string("3.0"));
        QCOMPARE(model.GetVersionText(1), std::string("3.1"));
        // Row 2 is one past the end and reads as empty text.
        QCOMPARE(model.GetVersionText(2), std::string());
        // Qt::UserRole is 256, so the model's own roles start at 257; 259 has no data.
        QCOMPARE(model.roleNames().value(257), QByteArray("version"));
        QCOMPARE(model.roleNames().value(258), QByteArray("modified"));
        QCOMPARE(model.data(model.index(0), 257).toString(), QString("3.0"));
        QCOMPARE(model.data(model.index(1), 258).toString(), QString("Nov 14 2023 10:13 PM"));
        QVERIFY(!model.data(model.index(1), 259).isValid());
        model.Clear();
        QCOMPARE(model.rowCount(), 0);
    }

    void lists_both_sides_and_leaves_out_what_does_not_read()
    {
        QVERIFY(OpenManager([](SharedDemoShow& s) {
            s.WriteLocalLog("demo-3.1.logdata", 3, 1);
            s.WriteLocalLog("demo-3.0.logdata", 3, 0);
            // The JSON breaks off inside the array. The file name alone would read as 0.5, so this
            // shows that the content is read before a version is listed.
            QFile damaged(QDir(s.ShowFolder()).filePath("demo-0.5.logdata"));
            damaged.open(QIODevice::WriteOnly);
            damaged.write("{\"format\": \"1.0\", \"songs\": [");
            s.WriteServedLog("Demo-2.0.logdata", 2, 0);
        }));
        QCOMPARE(Window()->title(), QString("Event Log Manager"));
        // 1.0 comes with the installed show on both sides, and 3.0 stands before 3.1 although it
        // was written after it.
        QCOMPARE(Versions(true), (QStringList{"1.0", "3.0", "3.1"}));
        QCOMPARE(Versions(false), (QStringList{"1.0", "2.0"}));
        QCOMPARE(List(true)->property("title").toString(), QString("Local Logs"));
        QCOMPARE(List(false)->property("title").toString(), QString("Server Logs"));
        QVERIFY(ClickRow(true, 1));
        // The picture is taken only when the environment names a folder for it; the click before
        // it makes a selected row visible.
        const QByteArray out = qgetenv("KIVO_TEST_OUTPUT_DIR");
        if (!out.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(out));
            QVERIFY(Window()->grabWindow().save(QString::fromLocal8Bit(out) + "/changelog_manager.png"));
        }
    }

    void a_pick_clears_the_other_list_and_load_needs_one()
    {
        QVERIFY(OpenManager());
        QQuickItem* load = Item("loadSelectedButton");
        QVERIFY(load);
        QCOMPARE(List(true)->property("index").toInt(), -1);
        QCOMPARE(List(false)->property("index").toInt(), -1);
        QVERIFY(!load->isEnabled());

        QVERIFY(ClickRow(true, 0));
        QCOMPARE(List(true)->property("index").toInt(), 0);
        QVERIFY(load->isEnabled());
        // A pick on one side sets the other side's index back to -1, so there is a single pick to
        // load.
        QVERIFY(ClickRow(false, 0));
        QCOMPARE(List(false)->property("index").toInt(), 0);
        QCOMPARE(List(true)->property("index").toInt(), -1);
        QVERIFY(load->isEnabled());
    }

    void a_local_pick_loads_exactly_that_version()
    {
        QVERIFY(OpenManager([](SharedDemoShow& s) {
            s.WriteLocalLog("Show-11.2.logdata", 11, 2);
            s.WriteLocalLog("demo-1.2.logdata", 1, 2);
        }));
        // The show opens with the highest version in its folder. "Show-11.2.logdata" also ends in
        // "1.2.logdata", so a pick of 1.2 matched by the end of the name could load the wrong
        // file.
        QCOMPARE(show_->LogVersion(), std::string("11.2"));
        show_->MarkEdited();
        // With the save flag down, no question about unsaved edits comes between the click and the
        // load, while the upload flag stays up for the last check.
        show_->Controller()->GetEditModel()->SetNeedsSave(false);
        QSignalSpy attacca(show_->Controller(), &kivo::qt::MusicalMainController::SignalAttaccaUpdate);
        QPointer<QQuickWindow> window = Window();

        QVERIFY(ClickRow(true, RowOf(true, "1.2")));
        ClickLoadSelected();

        QCOMPARE(show_->LogVersion(), std::string("1.2"));
        QCOMPARE(attacca.count(), 1);
        QVERIFY(!Manager());
        // The manager is given up during the click, but its window may need more turns of the
        // event loop to go away. The QPointer turns null if the window is deleted meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(!window || !window->isVisible(), 2000);
        // The flags stay as they were.
        QVERIFY(show_->NeedsUpload());
    }

    void a_server_pick_downloads_loads_and_prunes()
    {
        QVERIFY(OpenManager([](SharedDemoShow& s) {
            s.WriteLocalLog("Show B-3.2.logdata", 3, 2);
            // Qt changes file times only on an open file, and ReadWrite opens it without emptying
            // it. Three days back makes this 3.2 older than the 3.2 about to be downloaded.
            QFile older(QDir(s.ShowFolder()).filePath("Show B-3.2.logdata"));
            older.open(QIODevice::ReadWrite);
            older.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime);
            s.WriteServedLog("Demo-3.2.logdata", 3, 2);
        }));
        QPointer<QQuickWindow> window = Window();
        QVERIFY(ClickRow(false, RowOf(false, "3.2")));
        ClickLoadSelected();

        QCOMPARE(show_->LogVersion(), std::string("3.2"));
        // The older file of the same version is gone, while 1.0 stays. The capital D comes first
        // because LocalLogs() sorts names with regard to case.
        QCOMPARE(show_->LocalLogs(), (QStringList{"Demo-3.2.logdata", "demo-1.0.logdata"}));
        QVERIFY(!Manager());
        QTRY_VERIFY_WITH_TIMEOUT(!window || !window->isVisible(), 2000);
    }

    void a_deleted_file_loads_nothing_and_keeps_the_window()
    {
        QVERIFY(OpenManager([](SharedDemoShow& s) { s.WriteLocalLog("demo-3.0.logdata", 3, 0); }));
        QCOMPARE(show_->LogVersion(), std::string("3.0"));
        // The row is taken before the file goes, so the list still offers 1.0 when it is picked.
        const int row = RowOf(true, "1.0");
        QFile::remove(QDir(show_->ShowFolder()).filePath("demo-1.0.logdata"));

        show_->Controller()->ChangelogLocalSelected_(row);

        QCOMPARE(show_->LogVersion(), std::string("3.0"));
        QVERIFY(Manager());
        QVERIFY(Window()->isVisible());
    }

    void a_rogue_service_name_writes_nothing()
    {
        // The file name points one folder above the show folder. It has to be turned down before
        // anything is written.
        QJsonObject link{{"link", "api/v1/logs/download"}, {"key", QString(64, 'a')}, {"token", "t"},
                         {"file", "../x.logdata"}};
        QJsonObject list{{"logs", QJsonArray{QJsonObject{{"major", 1}, {"minor", 0}, {"modified", 1700000000}}}}};
        RogueService rogue({{"/api/v1/logs/link", QJsonDocument(link).toJson()},
                            {"/api/v1/logs", QJsonDocument(list).toJson()}});
        QVERIFY(OpenManager());
        // Only after OpenManager(), which sets the base URL to the real service. The list is then
        // asked for again, so the row picked below comes from the rogue service.
        kivo::networking::ServiceSettings::SetBaseUrl(rogue.BaseUrl().toStdString());
        Manager()->RefreshServerList();
        QCOMPARE(Versions(false), QStringList{"1.0"});
        // The parent folder is compared too, because "../x.logdata" would land there.
        const QStringList parent = QDir(show_->ShowFolder() + "/..").entryList(QDir::Files);
        const QStringList local = show_->LocalLogs();

        show_->Controller()->ChangelogServerSelected_(0);

        QCOMPARE(QDir(show_->ShowFolder() + "/..").entryList(QDir::Files), parent);
        QCOMPARE(show_->LocalLogs(), local);
        QCOMPARE(show_->LogVersion(), std::string("1.0"));
        QVERIFY(Manager());
    }

    // A service that takes the list request and answers nothing: the window
    // is up meanwhile, its wait indicator turns and the edit bar's Share,
    // which would ask the service again, is off; when the request gives up
    // the server list stays empty and the local list works.
    void the_server_list_request_shows_its_wait()
    {
        // Not through OpenManager(): the manager asks for the server list as it opens, so the base
        // URL must point at the silent service before that.
        show_ = std::make_unique<SharedDemoShow>(&factory_);
        QVERIFY(show_->StartProblem().isEmpty());
        show_->MarkEdited();
        // The timeout is shared by the whole process, so it is put back even when a check below
        // ends the test early.
        const auto restore = qScopeGuard([] {
            kivo::networking::ServiceSettings::SetTimeoutMs(kivo::networking::ServiceSettings::kDefaultTimeoutMs);
        });
        kivo::networking::ServiceSettings::SetTimeoutMs(500);
        fixture::FailingShareService silent(fixture::FailingShareService::Mode::Silent);
        kivo::networking::ServiceSettings::SetBaseUrl(silent.BaseUrl().toStdString());

        // Looked at while the service holds the request.
        bool returned = false;
        bool seen = false;
        bool indicatorShown = false;
        bool shareEnabled = true;
        // ShowChangelogManager_() returns only when the request is over, so the state in between
        // can be seen only from a timer that fires during the call. The first tick that meets the
        // conditions records it, and `returned` keeps later ticks out.
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            // Once the window is on the screen.
            if (seen || returned || !silent.Holding() || !Window() || !Window()->isExposed())
                return;
            seen = true;
            QQuickItem* indicator = Item("serviceWaitIndicator");
            indicatorShown = indicator && indicator->isVisible();
            shareEnabled = show_->EditBarButton("shareButton")->isEnabled();
        });
        look.start(10);
        show_->Controller()->ShowChangelogManager_();
        returned = true;

        QVERIFY(seen);
        QVERIFY(indicatorShown);
        QVERIFY(!shareEnabled);
        QVERIFY(Window() && Window()->isVisible());
        QVERIFY(!Item("serviceWaitIndicator")->isVisible());
        QVERIFY(Versions(false).isEmpty());
        QCOMPARE(Versions(true), QStringList{"1.0"});
        QVERIFY(show_->EditBarButton("shareButton")->isEnabled());
        QVERIFY(ClickRow(true, 0));
        QVERIFY(Item("loadSelectedButton")->isEnabled());
    }

    void closing_the_window_releases_the_manager_later()
    {
        QVERIFY(OpenManager());
        QPointer<ChangelogManagerController> manager = Manager();
        Window()->close();
        // The versions let go of the manager at once, but the object lives until the event loop
        // runs again, so it is not deleted while its window is still closing.
        QVERIFY(!Manager());
        QVERIFY(manager);
        QTRY_VERIFY_WITH_TIMEOUT(!manager, 2000);
    }
};

QTEST_MAIN(TestChangelogManager)
#include "tst_changelog_manager.moc"
