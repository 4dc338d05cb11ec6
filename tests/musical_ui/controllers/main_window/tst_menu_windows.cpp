/*
 * Works the main window's menu as a user would and checks what the chosen entries open: submenus,
 * the about window with its notices, web links, a popup and the export file dialog. Before each
 * test init builds a new home folder, warning guard, window and probe, in that order; cleanup
 * takes them down in reverse and then fails the test if a QML warning was collected. The tests
 * reach their targets by object name through the probe or by walking the item tree, and wait with
 * timeouts, as popups need the event loop to open.
 */
#include "main_window_probe.h"
#include "main_window_under_test.h"
#include "qml_warning_guard.h"

#include "dialog_controller.h"
#include "musical_main_controller.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <functional>
#include <memory>

Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)
// the product's module, with the acknowledgements text
Q_IMPORT_QML_PLUGIN(com_velmoraworks_pellora2_uiPlugin)

using kivo::qt::MusicalMainController;

namespace {

// Searches depth first, an item before its children, and returns the first match or null. It
// follows the visual children, so it also finds items that QML has placed in the scene under
// another item than their QObject parent. A null start gives null, so the result of a failed cast
// can be passed in.
QQuickItem* FindItem(QQuickItem* item, const std::function<bool(QQuickItem*)>& match)
{
    if (!item)
        return nullptr;
    if (match(item))
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = FindItem(child, match))
            return found;
    return nullptr;
}

// Appends in tree order. isVisible takes the ancestors into account, so a button inside a hidden
// item is left out although the walk still passes through it.
void CollectButtonTexts(QQuickItem* item, QStringList& texts)
{
    if (!item)
        return;
    if (item->inherits("QQuickAbstractButton") && item->isVisible())
        texts << item->property("text").toString();
    for (QQuickItem* child : item->childItems())
        CollectButtonTexts(child, texts);
}

// The list is a snapshot: one taken before a click, compared with one taken after it, tells which
// window is new.
QList<QWindow*> VisibleWindows()
{
    QList<QWindow*> windows;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isVisible())
            windows << window;
    return windows;
}

// Takes the https addresses in place of the system, and starts no browser:
// its handler's name is no method of it, so opening fails as it does where
// no browser is set up.
class NoBrowser : public QObject
{
    Q_OBJECT

public:
    // The registration holds for the whole process, so it is tied to the life of this object;
    // otherwise the next test would meet this handler too.
    NoBrowser() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "noSuchHandler"); }
    ~NoBrowser() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
};

} // namespace

// Every dialog and window that the main menu opens, opened through the menu
// of the real main window on the demo show, with no QML warning on the way.
class TestMenuWindows : public QObject
{
    Q_OBJECT

private:
    // These lookups go through controller_ or probe_ without a null check, so they may be called
    // only between init and cleanup.
    QQuickWindow* Window() const { return qobject_cast<QQuickWindow*>(controller_->GetQmlObject()); }
    QQuickItem* SceneRoot() const { return Window()->contentItem(); }
    QObject* Menu() const { return Window()->property("menu").value<QObject*>(); }
    QString AppName() const { return probe_->Find("mainMenu")->parent()->property("appName").toString(); }

    // The non-native file dialog's own item of this object name, while shown.
    QQuickItem* DialogItem(const char* name) const
    {
        return FindItem(SceneRoot(), [name](QQuickItem* item) {
            return item->objectName() == QLatin1String(name) && item->isVisible();
        });
    }
    // The dialog's popup, as the file dialog implementation draws it.
    QObject* DialogPopup() const
    {
        // Climbs from the listing to the item that carries the popup's content; the QObject parent
        // of that item is the popup itself, which is no item. The result is null while the listing
        // is not shown, so callers poll it until the dialog is open.
        QQuickItem* item = DialogItem("fileDialogListView");
        while (item && !item->inherits("QQuickPopupItem"))
            item = item->parentItem();
        return item ? item->parent() : nullptr;
    }

    // Declared before window_, which is given its address, so that the factory is destroyed after
    // the window.
    fixture::QuietPlayerFactory factory_;
    std::unique_ptr<QTemporaryDir> home_;
    std::unique_ptr<fixture::QmlWarningGuard> warnings_;
    std::unique_ptr<fixture::MainWindowUnderTest> window_;
    std::unique_ptr<fixture::MainWindowProbe> probe_;
    // Borrowed from window_, so it is cleared whenever the window goes.
    MusicalMainController* controller_ = nullptr;
    QByteArray savedHome_;
    QByteArray savedConfigHome_;

private slots:
    void initTestCase()
    {
        // Read before the first init overwrites both variables.
        savedHome_ = qgetenv("HOME");
        savedConfigHome_ = qgetenv("XDG_CONFIG_HOME");
    }

    void init()
    {
        // A fresh account: the documents folder comes from HOME alone.
        home_ = std::make_unique<QTemporaryDir>();
        QVERIFY(home_->isValid());
        // Set before the window is built, so that whatever reads these variables during start-up
        // already finds the new folder.
        qputenv("HOME", home_->path().toUtf8());
        qputenv("XDG_CONFIG_HOME", QDir(home_->path()).filePath(QStringLiteral(".config")).toUtf8());

        // The guard comes before the window, so the building of the window falls within its watch.
        warnings_ = std::make_unique<fixture::QmlWarningGuard>();
        window_ = std::make_unique<fixture::MainWindowUnderTest>(&factory_);
        controller_ = window_->Controller();
        QVERIFY(controller_->GetPlayer());
        QVERIFY(Window());
        // A message dialog may be held after start-up, and left visible it could take the focus
        // and clicks the probe needs. Either pointer may be null, so both are tested.
        if (auto* dialog = controller_->GetMessageDialogs().Current())
            if (QObject* notice = dialog->GetQmlObject())
                notice->setProperty("visible", false);
        probe_ = std::make_unique<fixture::MainWindowProbe>(Window());
        QVERIFY(probe_->Activate());
    }

    void cleanup()
    {
        // The probe works on the window and goes first. The report is read once the window is
        // gone, so its teardown is covered too. The check stands last because QVERIFY2 returns at
        // once on failure, and by then the variables must be restored and the folder removed.
        probe_.reset();
        controller_ = nullptr;
        window_.reset();
        const QString report = warnings_->Report();
        warnings_.reset();
        qputenv("HOME", savedHome_);
        qputenv("XDG_CONFIG_HOME", savedConfigHome_);
        home_.reset();
        QVERIFY2(report.isEmpty(), qPrintable(QStringLiteral("QML warnings:\n") + report));
    }

    void every_submenu_opens()
    {
        const QStringList titles{"File", "Edit", "Player", "View", "Tools", "Help"};
        QVERIFY(probe_->OpenMainMenu());
        QObject* menu = probe_->MainMenu();
        // The count catches an additional submenu, which the loop below would pass over, as it
        // looks only for the titles it knows.
        QCOMPARE(fixture::MainWindowProbe::RowCount(menu), titles.size());
        for (const QString& title : titles)
            QVERIFY2(probe_->OpenSubMenu(title), qPrintable(title));
        probe_->CloseMenus();
    }

    void about_window_and_acknowledgements()
    {
        QObject* popup = probe_->Find("aboutPopup");
        QVERIFY(popup);
        // The entry's label is put together from the name the menu reports, so the test holds for
        // whatever name the product passes in.
        QVERIFY(probe_->Choose("Help", "About " + AppName() + "..."));
        QTRY_VERIFY_WITH_TIMEOUT(fixture::MainWindowProbe::IsOpen(popup), 3000);
        auto* about = qobject_cast<QQuickItem*>(popup->property("contentItem").value<QObject*>());
        QVERIFY(about);
        const auto buttons = fixture::MainWindowProbe::ItemsNamed(about, QStringLiteral("acknowledgementsButton"));
        QCOMPARE(buttons.size(), 1);
        QQuickItem* acknowledgements = buttons.first();

        // The new window is found by difference: the count has to grow by one, and the window that
        // is not in this list is the one the click opened.
        const auto before = VisibleWindows();
        QVERIFY(probe_->Click(acknowledgements));
        QTRY_COMPARE_WITH_TIMEOUT(VisibleWindows().size(), before.size() + 1, 5000);
        QQuickWindow* notices = nullptr;
        for (QWindow* window : VisibleWindows())
            if (!before.contains(window))
                notices = qobject_cast<QQuickWindow*>(window);
        QVERIFY(notices);
        // Layout is settled in the polish step, so positions are read only after the window is
        // exposed and polished.
        QVERIFY(QTest::qWaitForWindowExposed(notices, 5000));
        QVERIFY(QQuickTest::qWaitForPolish(notices, 3000));

        // every line wraps before the always-shown scroll bar
        fixture::MainWindowProbe noticesProbe(notices);
        QQuickItem* text = noticesProbe.Item("noticesText");
        QQuickItem* scrollBar = noticesProbe.Item("noticesScrollBar");
        QVERIFY(text && scrollBar && scrollBar->isVisible());
        QVERIFY(text->property("text").toString().contains(QStringLiteral("libarchive")));
        // The right end of the text is the item's left edge plus padding plus the width of the
        // wrapped lines, say 20 + 10 + 500 = 530. With half a pixel of tolerance a scroll bar
        // starting at 529.5 still passes, and one at 529 fails. The item's own width would not
        // show a line that runs over.
        const qreal textRight = fixture::MainWindowProbe::SceneRect(text).left()
            + text->property("leftPadding").toReal() + text->property("contentWidth").toReal();
        QVERIFY2(textRight <= fixture::MainWindowProbe::SceneRect(scrollBar).left() + 0.5,
                 qPrintable(QStringLiteral("text to %1, scroll bar from %2")
                                .arg(textRight)
                                .arg(fixture::MainWindowProbe::SceneRect(scrollBar).left())));
        notices->close();
    }

    void link_without_a_browser_says_so_data()
    {
        QTest::addColumn<bool>("fromAbout");
        QTest::newRow("support center") << false;
        QTest::newRow("license agreement") << true;
    }
    void link_without_a_browser_says_so()
    {
        QFETCH(bool, fromAbout);
        QString url;
        NoBrowser noBrowser;
        // Qt warns that the handler has no such method. ignoreMessage keeps that warning out of
        // the log and also fails the test if it never comes, which proves that the address reached
        // the handler.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("noSuchHandler")));
        if (fromAbout) {
            QObject* popup = probe_->Find("aboutPopup");
            QVERIFY(popup);
            QVERIFY(probe_->Choose("Help", "About " + AppName() + "..."));
            QTRY_VERIFY_WITH_TIMEOUT(fixture::MainWindowProbe::IsOpen(popup), 3000);
            auto* about = qobject_cast<QQuickItem*>(popup->property("contentItem").value<QObject*>());
            const auto buttons = fixture::MainWindowProbe::ItemsNamed(about, QStringLiteral("licenseButton"));
            QCOMPARE(buttons.size(), 1);
            // The expected address is read from the QML object, so the message is compared with
            // the link in use and not with a copy kept here.
            url = Menu()->property("aboutWindow").value<QObject*>()->property("linkUrl").toString();
            QVERIFY(probe_->Click(buttons.first()));
        } else {
            url = Menu()->property("supportCenterUrl").toString();
            QVERIFY(probe_->Choose("Help", "KIVO Support Center..."));
        }
        QVERIFY(url.startsWith(QStringLiteral("https://")));

        // Asks the holder anew at each poll, as the dialog in front changes while the test waits.
        // Without a dialog the title compares as empty and the wait goes on.
        const auto shown = [this]() -> QObject* {
            const auto* current = controller_->GetMessageDialogs().Current();
            return current ? current->GetQmlObject() : nullptr;
        };
        QTRY_COMPARE_WITH_TIMEOUT(shown() ? shown()->property("title").toString() : QString(),
                                  QStringLiteral("Web Page Not Opened"), 5000);
        QObject* dialog = shown();
        QCOMPARE(dialog->property("type").toString(), QStringLiteral("error"));
        const QString text = dialog->property("text").toString();
        QVERIFY2(text.contains(url), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("browser")), qPrintable(text));
        QVERIFY(dialog->property("visible").toBool());
        dialog->setProperty("visible", false);
    }

    void jump_to_bar_popup()
    {
        QObject* popup = probe_->Find("jumpToBarPopup");
        QVERIFY(popup);
        QVERIFY(probe_->Choose("Player", "Jump to Bar..."));
        QTRY_VERIFY_WITH_TIMEOUT(fixture::MainWindowProbe::IsOpen(popup), 3000);
        // An open popup is not enough: the field must also have the focus, so that a bar number
        // can be typed straight away.
        QTRY_VERIFY_WITH_TIMEOUT(probe_->Find("barField")->property("activeFocus").toBool(), 3000);
    }

    // The stock file dialog takes the theme's dark colours, the rest of the
    // window keeps the stock ones.
    void export_dialog_colors()
    {
        // The expected colours come from a theme object made by the window's own engine, so the
        // test follows the theme when its values change. The caller owns what create() returns,
        // hence the unique_ptr.
        QQmlComponent component(qmlEngine(Window()));
        component.setData("import com.velmoraworks.kivo_ui\nKivoTheme {}", QUrl());
        std::unique_ptr<QObject> theme(component.create());
        QVERIFY2(theme, qPrintable(component.errorString()));
        const auto themeColor = [&theme](const char* name) { return theme->property(name).value<QColor>(); };

        QVERIFY(probe_->Choose("File", "Export Event Log..."));
        QTRY_VERIFY_WITH_TIMEOUT(DialogPopup() && fixture::MainWindowProbe::IsOpen(DialogPopup()), 5000);
        auto* popupItem = qobject_cast<QQuickItem*>(DialogItem("fileDialogListView")->parentItem());
        while (popupItem && !popupItem->inherits("QQuickPopupItem"))
            popupItem = popupItem->parentItem();
        QVERIFY(popupItem);
        // Below full opacity the drawn pixels are mixed with what lies behind, and the colour
        // check would fail.
        QTRY_VERIFY_WITH_TIMEOUT(popupItem->opacity() == 1.0, 3000);

        // the dialog's face, left of its listing, as drawn
        QTest::qWait(100);
        // A point 8 px from the left edge and halfway down, so (8, 200) in a popup 400 px high.
        // Scene coordinates serve as image pixels here, which holds at a device pixel ratio of 1.
        const QPointF face = popupItem->mapToScene(QPointF(8, popupItem->height() / 2));
        const QImage shot = Window()->grabWindow();
        const QColor drawn = shot.pixelColor(face.toPoint());
        // name() gives the colour as #rrggbb, so alpha plays no part in the comparison.
        QCOMPARE(drawn.name(), themeColor("default_bg_color_popup").name());

        const QQuickItem* title = DialogItem("dialogTitleBarLabel");
        QVERIFY(title);
        QCOMPARE(title->property("color").value<QColor>().name(), themeColor("default_text_color").name());
        const QQuickItem* fileName = DialogItem("fileNameTextField");
        QVERIFY(fileName);
        QCOMPARE(fileName->property("color").value<QColor>().name(), themeColor("light_text_color").name());

        // below the footer's plain items
        const QQuickItem* footerLabel = FindItem(popupItem, [](QQuickItem* item) {
            return item->inherits("QQuickLabel") && item->property("text").toString() == QStringLiteral("File name");
        });
        QVERIFY(footerLabel);
        QCOMPARE(footerLabel->property("color").value<QColor>().name(), themeColor("default_text_color").name());
        // Recognised by its upButton property; an item without one returns an invalid variant.
        const QQuickItem* folderBar = FindItem(popupItem, [](QQuickItem* item) {
            return item->property("upButton").isValid();
        });
        QVERIFY(folderBar);
        const auto* folderFace = folderBar->property("background").value<QQuickItem*>();
        QVERIFY(folderFace);
        // Reads the picture taken above, before the filter list opens, at the middle of the bar
        // and 2 px below its top edge.
        QCOMPARE(shot.pixelColor(folderFace->mapToScene(QPointF(folderFace->width() / 2, 2)).toPoint()).name(),
                 themeColor("dark_background_color").name());
        // the filter list opens in the overlay, apart from the dialog
        QQuickItem* filters = FindItem(popupItem, [](QQuickItem* item) { return item->inherits("QQuickComboBox"); });
        QVERIFY(filters);
        QVERIFY(probe_->Click(filters));
        QObject* filterList = filters->property("popup").value<QObject*>();
        QVERIFY(filterList);
        QTRY_VERIFY_WITH_TIMEOUT(fixture::MainWindowProbe::IsOpen(filterList), 3000);
        auto* filterListItem = filterList->property("contentItem").value<QQuickItem*>();
        QQuickItem* chosen = nullptr;
        // The delegates and their highlight come only after the list opens, so the search is
        // repeated; the assignment inside the condition keeps the item that the successful poll
        // found.
        QTRY_VERIFY_WITH_TIMEOUT((chosen = FindItem(filterListItem, [](QQuickItem* item) {
                                      return item->inherits("QQuickItemDelegate") && item->property("highlighted").toBool();
                                  })),
                                 3000);
        const auto* chosenFace = chosen->property("background").value<QQuickItem*>();
        QVERIFY(chosenFace && chosenFace->isVisible());
        QCOMPARE(chosenFace->property("color").value<QColor>().name(), themeColor("lighter_bg_color_popup").name());
        QTest::keyClick(Window(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!fixture::MainWindowProbe::IsOpen(filterList), 3000);

        // the overlay holds every other popup of the window: its colours stay stock
        const QObject* stock = popupItem->parentItem()->property("palette").value<QObject*>();
        QVERIFY(stock);
        QVERIFY2(stock->property("window").value<QColor>().lightnessF() > 0.5,
                 qPrintable(stock->property("window").value<QColor>().name()));

        QMetaObject::invokeMethod(probe_->Find("exportDialog"), "reject");
        QTRY_VERIFY_WITH_TIMEOUT(!popupItem->isVisible(), 3000);
    }

    // With a Documents folder in the home folder the dialog has to start there, and without one in
    // the home folder itself.
    void export_dialog_data()
    {
        QTest::addColumn<bool>("documentsFolder");
        QTest::newRow("documents folder") << true;
        QTest::newRow("no documents folder") << false;
    }

    // Starts where a PDF may be saved, proposes the show's report name there
    // and saves it under that name.
    void export_dialog()
    {
        QFETCH(bool, documentsFolder);
        QDir home(home_->path());
        if (documentsFolder)
            QVERIFY(home.mkpath(QStringLiteral("Documents")));
        const QString folder = documentsFolder ? home.filePath(QStringLiteral("Documents")) : home.path();
        // something for the dialog to list
        QFile earlier(QDir(folder).filePath(QStringLiteral("Earlier Report.pdf")));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.close();

        QObject* dialog = probe_->Find("exportDialog");
        QVERIFY(dialog);
        const QString baseName = Window()->property("exportBaseName").toString();
        QVERIFY(baseName.contains(QStringLiteral("Demo Show")));
        QVERIFY(probe_->Find("exportEventLogAction")->property("enabled").toBool());
        QVERIFY(probe_->Choose("File", "Export Event Log..."));
        QTRY_VERIFY_WITH_TIMEOUT(DialogPopup() && fixture::MainWindowProbe::IsOpen(DialogPopup()), 5000);

        QObject* popup = DialogPopup();
        QCOMPARE(popup->property("currentFolder").toUrl(), QUrl::fromLocalFile(folder));
        // The proposed name is checked twice, on the QML dialog and in the field the user sees,
        // since it has to arrive in both.
        QCOMPARE(dialog->property("selectedFile").toUrl(),
                 QUrl::fromLocalFile(QDir(folder).filePath(baseName + ".pdf")));
        QQuickItem* fileName = DialogItem("fileNameTextField");
        QVERIFY2(fileName, "save mode asks for a file name");
        QCOMPARE(fileName->property("text").toString(), baseName + ".pdf");

        // the listing is that of the folder shown
        QObject* listing = DialogItem("fileDialogListView")->property("model").value<QObject*>();
        QVERIFY(listing);
        QCOMPARE(listing->property("folder").toUrl(), QUrl::fromLocalFile(folder));
        // The folder is read in the background, hence the wait. The one entry is the file planted
        // above; the report itself is not saved yet.
        QTRY_COMPARE_WITH_TIMEOUT(listing->property("count").toInt(), 1, 5000);

        QStringList buttons;
        // Only the footer is searched, as its accept button tells save mode from open mode.
        CollectButtonTexts(qobject_cast<QQuickItem*>(popup->property("footer").value<QObject*>()), buttons);
        QVERIFY2(buttons.contains(QStringLiteral("Save")), qPrintable(buttons.join(", ")));
        QVERIFY2(!buttons.contains(QStringLiteral("Open")), qPrintable(buttons.join(", ")));

        QQuickItem* save = FindItem(qobject_cast<QQuickItem*>(popup->property("footer").value<QObject*>()),
                                    [](QQuickItem* item) {
                                        return item->inherits("QQuickAbstractButton")
                                            && item->property("text").toString() == QStringLiteral("Save");
                                    });
        QVERIFY(probe_->Click(save));
        const QString report = QDir(folder).filePath(baseName + ".pdf");
        // A new QFile at each poll asks for the size afresh. A file that does not exist has size
        // 0, so the wait covers both a late file and one that is still empty.
        QTRY_VERIFY_WITH_TIMEOUT(QFile(report).size() > 0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!fixture::MainWindowProbe::IsOpen(popup), 3000);
    }
};

QTEST_MAIN(TestMenuWindows)
#include "tst_menu_windows.moc"
