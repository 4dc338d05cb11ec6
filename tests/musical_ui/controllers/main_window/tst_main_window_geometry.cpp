#include "main_window_probe.h"
#include "main_window_under_test.h"

#include "dialog_controller.h"
#include "musical_main_controller.h"

#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <memory>

Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

using fixture::MainWindowProbe;
using kivo::qt::MusicalMainController;

namespace {

QString Describe(const QRectF& rect)
{
    return QStringLiteral("(%1, %2, %3 x %4)").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// The offscreen platform's screen is made 1366 x 768, the designed smallest
// size, before the application starts.
const bool kSmallScreen = [] {
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + OFFSCREEN_SCREEN_CONFIG);
    return true;
}();

// The tooltip a text shows while the pointer is over it, or nothing.
QObject* ToolTipOf(const QQuickItem* text)
{
    for (QObject* child : text->children())
        if (child->inherits("QQuickToolTip"))
            return child;
    return nullptr;
}

// A text reads whole in its place, or, where cutAllowed, is cut short with
// an ellipsis and its whole text in a tooltip; why not, else empty.
QString Unreadable(const QQuickItem* text, bool cutAllowed)
{
    const QString shown = text->property("text").toString();
    const bool fits = text->implicitWidth() <= text->width() + 0.5
        && (text->property("wrapMode").toInt() == 0 || text->property("contentHeight").toReal() <= text->height() + 0.5);
    if (fits && !text->property("truncated").toBool())
        return QString();
    const QString described = QStringLiteral("\"%1\" (%2 wide in %3)").arg(shown).arg(text->implicitWidth()).arg(text->width());
    if (!cutAllowed)
        return described + QStringLiteral(" is cut");
    if (!text->property("truncated").toBool() || text->property("elide").toInt() == Qt::ElideNone)
        return described + QStringLiteral(" is cut without an ellipsis");
    const QObject* tip = ToolTipOf(text);
    if (!tip || !shown.contains(tip->property("text").toString()) || tip->property("text").toString().isEmpty())
        return described + QStringLiteral(" is cut without a tooltip");
    return QString();
}

} // namespace

// The main window at its smallest sizes on the demo show: the designed
// 1366 x 768 and the minimum it takes on a screen of that size, where the
// window frame leaves less room. No text of the menus is cut and no control
// of the edit panel lies outside its pane.
class TestMainWindowGeometry : public QObject
{
    Q_OBJECT

private:
    QQuickWindow* Window() const { return qobject_cast<QQuickWindow*>(controller_->GetQmlObject()); }
    QQuickItem* Item(const char* name) const { return probe_->Item(name); }

    // Every item of this name under the given one lies inside the frame.
    static void VerifyInside(QQuickItem* under, const char* name, const QRectF& frame, int atLeast)
    {
        const auto items = MainWindowProbe::ItemsNamed(under, QLatin1String(name));
        QVERIFY2(items.size() >= atLeast, name);
        for (QQuickItem* item : items) {
            const QRectF rect = MainWindowProbe::SceneRect(item);
            QVERIFY2(MainWindowProbe::Inside(rect, frame),
                     qPrintable(QStringLiteral("%1 %2 outside %3").arg(name, Describe(rect), Describe(frame))));
        }
    }

    fixture::QuietPlayerFactory factory_;
    std::unique_ptr<fixture::MainWindowUnderTest> window_;
    std::unique_ptr<MainWindowProbe> probe_;
    MusicalMainController* controller_ = nullptr;

    // The size under test: the designed smallest one, or the window's own
    // minimum when none is given.
    QSize Smallest() const
    {
        QFETCH_GLOBAL(QSize, smallest);
        return smallest.isValid() ? smallest : Window()->minimumSize();
    }

    QRectF WindowRect() const { return QRectF(QPointF(0, 0), QSizeF(Smallest())); }

private slots:
    void initTestCase_data()
    {
        QTest::addColumn<QSize>("smallest");
        QTest::newRow("designed") << QSize(1366, 768);
        QTest::newRow("fitted to the screen") << QSize();
    }

    void init()
    {
        QVERIFY(kSmallScreen);
        window_ = std::make_unique<fixture::MainWindowUnderTest>(&factory_);
        controller_ = window_->Controller();
        QVERIFY(controller_->GetPlayer());
        QVERIFY(Window());
        if (auto* dialog = controller_->GetMessageDialogs().Current())
            if (QObject* notice = dialog->GetQmlObject())
                notice->setProperty("visible", false);
        Window()->resize(Smallest());
        probe_ = std::make_unique<MainWindowProbe>(Window());
        QVERIFY(probe_->Activate());
        QTRY_COMPARE_WITH_TIMEOUT(Window()->contentItem()->size(), QSizeF(Smallest()), 5000);
    }

    void cleanup()
    {
        probe_.reset();
        controller_ = nullptr;
        window_.reset();
    }

    // On a screen of the designed smallest size the window's minimum leaves
    // room for the window frame, so that the title bar and the bottom row
    // stay on the screen.
    void minimum_fits_the_screen()
    {
        const QRect available = Window()->screen()->availableGeometry();
        QCOMPARE(available.size(), QSize(1366, 768));
        const QMargins frame = Window()->frameMargins();
        QVERIFY(!frame.isNull());
        const QSize minimum = Window()->minimumSize();
        const QString described = QStringLiteral("minimum %1 x %2 in a frame of %3, %4, %5, %6")
                                      .arg(minimum.width()).arg(minimum.height()).arg(frame.left()).arg(frame.top())
                                      .arg(frame.right()).arg(frame.bottom());
        QVERIFY2(minimum.width() + frame.left() + frame.right() <= available.width(), qPrintable(described));
        QVERIFY2(minimum.height() + frame.top() + frame.bottom() <= available.height(), qPrintable(described));
    }

    void menu_rows_fit_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("main menu") << QString();
        for (const char* title : {"File", "Edit", "Player", "View", "Tools", "Help"})
            QTest::newRow(title) << QString::fromLatin1(title);
    }

    // Each row shows its whole text and its shortcut or submenu arrow, and
    // the menu is as wide as its widest row.
    void menu_rows_fit()
    {
        QFETCH(QString, title);
        QObject* menu = title.isEmpty() ? (probe_->OpenMainMenu() ? probe_->MainMenu() : nullptr)
                                        : probe_->OpenSubMenu(title);
        QVERIFY(menu);
        auto* menuItem = qobject_cast<QQuickItem*>(menu->property("contentItem").value<QObject*>());
        QVERIFY(menuItem);
        const QRectF menuRect = MainWindowProbe::SceneRect(menuItem);
        QVERIFY2(MainWindowProbe::Inside(menuRect, WindowRect()), qPrintable(Describe(menuRect)));

        qreal widest = 0;
        int rows = 0;
        for (int i = 0; i < MainWindowProbe::RowCount(menu); ++i) {
            QQuickItem* row = MainWindowProbe::Row(menu, i);
            QVERIFY(row);
            if (row->inherits("QQuickMenuSeparator"))
                continue;
            ++rows;
            const QString text = row->property("text").toString();
            const QRectF rowRect = MainWindowProbe::SceneRect(row);
            widest = std::max(widest, row->implicitWidth());
            QVERIFY2(row->width() >= row->implicitWidth() - 0.5, qPrintable(text));
            QVERIFY2(MainWindowProbe::Inside(rowRect, menuRect), qPrintable(text));

            auto* entry = row->findChild<QQuickItem*>(QStringLiteral("entryText"));
            QVERIFY2(entry, qPrintable(text));
            QVERIFY2(!entry->property("truncated").toBool(), qPrintable(text + " is cut"));
            QVERIFY2(entry->width() >= entry->implicitWidth() - 0.5, qPrintable(text));
            const QRectF entryRect = MainWindowProbe::SceneRect(entry);
            QVERIFY2(MainWindowProbe::Inside(entryRect, rowRect), qPrintable(text));

            auto* shortcut = row->findChild<QQuickItem*>(QStringLiteral("shortcutText"));
            QVERIFY(shortcut);
            if (MainWindowProbe::SubMenuOf(row)) {
                auto* arrow = row->property("arrow").value<QQuickItem*>();
                QVERIFY(arrow && arrow->isVisible());
                QVERIFY2(entryRect.right() <= MainWindowProbe::SceneRect(arrow).left() + 0.5,
                         qPrintable(text + " runs under the arrow"));
            } else if (!shortcut->property("text").toString().isEmpty()) {
                const QRectF shortcutRect = MainWindowProbe::SceneRect(shortcut);
                QVERIFY2(shortcut->width() >= shortcut->implicitWidth() - 0.5,
                         qPrintable(QStringLiteral("%1: shortcut %2 of %3, row %4 of %5")
                                        .arg(text)
                                        .arg(shortcut->width())
                                        .arg(shortcut->implicitWidth())
                                        .arg(row->width())
                                        .arg(row->implicitWidth())));
                QVERIFY2(MainWindowProbe::Inside(shortcutRect, rowRect), qPrintable(text + " shortcut outside"));
                QVERIFY2(entryRect.right() < shortcutRect.left(), qPrintable(text + " touches its shortcut"));
            }
        }
        QVERIFY(rows > 0);
        QVERIFY2(menuItem->width() >= widest - 0.5,
                 qPrintable(QStringLiteral("menu %1 for rows of %2").arg(menuItem->width()).arg(widest)));
        probe_->CloseMenus();
    }

    // "Reset Mixer" and every track's controls inside the mixer's pane and
    // clear of its scroll bar, at the smallest size and at a larger one.
    void mixer_fits_its_pane_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("clickSliderWidth");
        QTest::newRow("smallest") << QSize() << qreal(-1);
        QTest::newRow("full HD") << QSize(1920, 1080) << qreal(160);
    }

    void mixer_fits_its_pane()
    {
        QFETCH(QSize, size);
        QFETCH(qreal, clickSliderWidth);
        if (!size.isValid())
            size = Smallest();
        Window()->resize(size);
        QTRY_COMPARE_WITH_TIMEOUT(Window()->contentItem()->size(), QSizeF(size), 5000);
        QVERIFY(probe_->Settled());
        QQuickItem* pane = Item("markerPane");
        QQuickItem* mixer = Item("mixerView");
        QVERIFY(pane && mixer);
        QCOMPARE(Item("markerTabs")->property("currentIndex").toInt(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(mixer->isVisible() && mixer->width() > 0, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!MainWindowProbe::ItemsNamed(mixer, QStringLiteral("volumeSlider")).isEmpty(), 5000);

        QRectF frame = MainWindowProbe::SceneRect(pane);
        QVERIFY(MainWindowProbe::Inside(frame, QRectF(QPointF(0, 0), QSizeF(size))));
        // where there is room the click volume slider keeps its own width
        if (clickSliderWidth > 0)
            QCOMPARE(Item("clickVolumeSlider")->width(), clickSliderWidth);
        // clear of the scroll bar at the right
        QQuickItem* scrollBar = Item("mixerScrollBar");
        QVERIFY(scrollBar);
        if (scrollBar->isVisible())
            frame.setRight(MainWindowProbe::SceneRect(scrollBar).left());
        // the click volume row, left to right, whole and apart
        QRectF previous;
        for (const char* name : {"clickVolumeLabel", "clickVolumeSlider", "clickVolumeText", "resetMixerButton"}) {
            QQuickItem* item = Item(name);
            QVERIFY2(item && item->isVisible(), name);
            const QRectF rect = MainWindowProbe::SceneRect(item);
            QVERIFY2(MainWindowProbe::Inside(rect, frame),
                     qPrintable(QStringLiteral("%1 %2 outside %3").arg(name, Describe(rect), Describe(frame))));
            QVERIFY2(item->width() >= std::min<qreal>(item->implicitWidth(), 80) - 0.5, name);
            QVERIFY2(previous.isNull() || previous.right() <= rect.left(), name);
            previous = rect;
        }
        QVERIFY(Item("resetMixerButton")->width() >= Item("resetMixerButton")->implicitWidth() - 0.5);

        // the tracks scroll vertically; sideways they must fit
        frame.setTop(-1e6);
        frame.setBottom(1e6);
        for (const char* name : {"muteButton", "soloButton", "nameText", "instrumentBox", "panDial", "volumeSlider"})
            VerifyInside(mixer, name, frame, 2);
        for (QQuickItem* slider : MainWindowProbe::ItemsNamed(mixer, QStringLiteral("volumeSlider")))
            QVERIFY2(slider->width() >= 80 - 0.5, qPrintable(QString::number(slider->width())));
    }

    // The edit bar, the three panes and each page of them, side by side
    // inside the window.
    void edit_panel_pages_fit()
    {
        const QRectF window = WindowRect();
        QQuickItem* panel = Item("editPanel");
        QVERIFY(panel);
        const QRectF panelRect = MainWindowProbe::SceneRect(panel);
        QVERIFY2(MainWindowProbe::Inside(panelRect, window), qPrintable(Describe(panelRect)));

        QQuickItem* bar = Item("editBar");
        const QRectF barRect = MainWindowProbe::SceneRect(bar);
        QVERIFY(MainWindowProbe::Inside(barRect, panelRect));
        QList<QQuickItem*> buttons;
        MainWindowProbe::FindItems(
            bar, [](QQuickItem* item) { return item->objectName().endsWith(QLatin1String("Button")); }, buttons);
        QVERIFY(buttons.size() >= 16);
        for (QQuickItem* button : buttons)
            QVERIFY2(MainWindowProbe::Inside(MainWindowProbe::SceneRect(button), barRect),
                     qPrintable(button->objectName()));

        QRectF previous;
        for (const char* name : {"songPane", "markerPane", "eventPane"}) {
            const QRectF pane = MainWindowProbe::SceneRect(Item(name));
            QVERIFY2(MainWindowProbe::Inside(pane, panelRect), qPrintable(name + Describe(pane)));
            QVERIFY2(pane.top() >= barRect.bottom() - 0.5, name);
            QVERIFY2(previous.isNull() || previous.right() <= pane.left(), name);
            previous = pane;
            QList<QQuickItem*> tabs;
            MainWindowProbe::FindItems(
                Item(name), [](QQuickItem* item) { return item->inherits("QQuickTabButton") && item->isVisible(); },
                tabs);
            QVERIFY2(!tabs.isEmpty(), name);
            for (QQuickItem* tab : tabs)
                QVERIFY2(MainWindowProbe::Inside(MainWindowProbe::SceneRect(tab), pane),
                         qPrintable(name + tab->property("text").toString()));
        }

        const QRectF eventPane = MainWindowProbe::SceneRect(Item("eventPane"));
        const QRectF version = MainWindowProbe::SceneRect(Item("logVersionLabel"));
        QVERIFY(MainWindowProbe::Inside(version, eventPane));

        // each page of each pane, the marker pane's two in turn
        QQuickItem* markerTabs = Item("markerTabs");
        struct Page { const char* page; const char* pane; int tab; };
        for (const Page& page : {Page{"songList", "songPane", -1}, Page{"markerList", "markerPane", 0},
                                 Page{"mixerView", "markerPane", 1}, Page{"eventList", "eventPane", -1}}) {
            if (page.tab >= 0) {
                markerTabs->setProperty("currentIndex", page.tab);
                QVERIFY(probe_->Settled());
            }
            QQuickItem* item = Item(page.page);
            QVERIFY2(item && item->isVisible() && item->width() > 0 && item->height() > 0, page.page);
            const QRectF rect = MainWindowProbe::SceneRect(item);
            QVERIFY2(MainWindowProbe::Inside(rect, MainWindowProbe::SceneRect(Item(page.pane))),
                     qPrintable(page.page + Describe(rect)));
        }
    }

    // The texts of the event list, the song list and the banner read whole,
    // or, where a text may be longer than any room, end in an ellipsis with
    // the whole text in a tooltip. Song 1 has a tempo scale, song 2 an
    // ambient sound effect: the longest type names.
    void texts_read_whole_or_end_in_an_ellipsis_data()
    {
        QTest::addColumn<QString>("song");
        QTest::addColumn<QString>("longestType");
        QTest::newRow("song 1") << "1" << "TempoScale";
        QTest::newRow("song 2") << "2" << "Ambient Sfx";
    }

    void texts_read_whole_or_end_in_an_ellipsis()
    {
        QFETCH(QString, song);
        QFETCH(QString, longestType);
        controller_->GetPlayer()->LoadSong(song.toStdString());
        QQuickItem* list = Item("eventList");
        QVERIFY(list);
        const auto typeShown = [&] {
            const auto types = MainWindowProbe::ItemsNamed(list, QStringLiteral("typeText"));
            return std::any_of(types.begin(), types.end(), [&](QQuickItem* type) {
                return type->isVisible() && type->property("text").toString() == longestType;
            });
        };
        QTRY_VERIFY_WITH_TIMEOUT(typeShown(), 5000);
        QVERIFY(probe_->Settled());

        const struct { const char* name; bool cutAllowed; } cells[] = {
            {"inText", false}, {"outText", false}, {"typeText", false}, {"valueText", true}};
        for (const auto& cell : cells) {
            const auto texts = MainWindowProbe::ItemsNamed(list, QLatin1String(cell.name));
            QVERIFY2(!texts.isEmpty(), cell.name);
            for (QQuickItem* text : texts) {
                const QString why = Unreadable(text, cell.cutAllowed);
                QVERIFY2(why.isEmpty(), qPrintable(QLatin1String(cell.name) + QLatin1Char(' ') + why));
            }
        }
        // the header's names stand over their columns
        QList<QQuickItem*> headers;
        MainWindowProbe::FindItems(
            Item("eventListHeader"), [](QQuickItem* item) { return item->inherits("QQuickText"); }, headers);
        QVERIFY(!headers.isEmpty());
        for (QQuickItem* header : headers) {
            const QString why = Unreadable(header, false);
            QVERIFY2(why.isEmpty(), qPrintable(why));
        }

        // a long song title: the banner cuts it with an ellipsis and shows
        // it whole in a tooltip
        const QString title = QStringLiteral("A Song Whose Title Goes On And On Well Past The Room Of Any Pane "
                                             "Or Banner, Sung By The Whole Company");
        QQuickItem* banner = Item("songTitle");
        QVERIFY(banner);
        // set again should the loaded song's own title come after it
        QTRY_VERIFY_WITH_TIMEOUT(
            (Window()->setProperty("songTitle", title), QCoreApplication::processEvents(),
             banner->property("text").toString() == title),
            5000);
        QVERIFY(probe_->Settled());
        QVERIFY2(Unreadable(banner, true).isEmpty(), qPrintable(Unreadable(banner, true)));
        QVERIFY2(banner->property("truncated").toBool(), qPrintable(QStringLiteral("%1 | %2 x %3, %4").arg(banner->property("text").toString()).arg(banner->width()).arg(banner->height()).arg(banner->property("lineCount").toInt())));
    }

    // Where the edit bar has no control of its own, the window's background
    // shows through it, on whichever scene graph draws it.
    void edit_bar_shows_the_window_background()
    {
        QVERIFY(probe_->Settled());
        const QImage window = Window()->grabWindow();
        QVERIFY(!window.isNull());
        const QRectF bar = MainWindowProbe::SceneRect(Item("editBar"));
        // Left of the "Controls" label, which is aligned right in its cell.
        const QPoint bare(static_cast<int>(bar.left()) + 4, static_cast<int>(bar.center().y()));
        QCOMPARE(window.pixelColor(bare), Window()->color());
    }

    // The three tab rows are the module's tab bars: each reaches its pane's
    // right edge and leaves its current tab open at the bottom. The panel is
    // kept as edit_panel.png for a look.
    void edit_panel_tab_rows()
    {
        QVERIFY(probe_->Settled());
        QTRY_VERIFY_WITH_TIMEOUT(Item("editPanel")->isVisible(), 5000);
        const QImage window = Window()->grabWindow();
        QVERIFY(!window.isNull());
        const QColor light(60, 60, 60); // the bevels' light colour
        const struct { const char* bar; const char* pane; int current; } rows[] = {
            {"songTabs", "songPane", 0}, {"markerTabs", "markerPane", 1}, {"eventTabs", "eventPane", 0}};
        for (const auto& row : rows) {
            QQuickItem* bar = Item(row.bar);
            QVERIFY2(bar, row.bar);
            QCOMPARE(bar->property("currentIndex").toInt(), row.current);
            const auto fillers = MainWindowProbe::ItemsNamed(bar, QStringLiteral("tabBarFiller"));
            QVERIFY2(fillers.size() == 1, row.bar);
            const QRectF barRect = MainWindowProbe::SceneRect(bar);
            QVERIFY2(qAbs(MainWindowProbe::SceneRect(fillers.front()).right() - barRect.right()) < 0.5, row.bar);
            QVERIFY2(qAbs(barRect.right() - MainWindowProbe::SceneRect(Item(row.pane)).right()) < 0.5, row.bar);
            auto* tab = bar->property("currentTab").value<QQuickItem*>();
            QVERIFY2(tab, row.bar);
            const QRectF tabRect = MainWindowProbe::SceneRect(tab);
            const int bottom = static_cast<int>(barRect.bottom()) - 1;
            QVERIFY2(window.pixelColor(static_cast<int>(tabRect.center().x()), bottom) != light, row.bar);
            const int fillerMiddle = static_cast<int>((tabRect.right() + barRect.right()) / 2);
            if (fillerMiddle > tabRect.right() + 2)
                QCOMPARE(window.pixelColor(fillerMiddle, bottom), light);
        }

        const QString out = qEnvironmentVariable("KIVO_TEST_OUTPUT_DIR");
        if (!out.isEmpty() && QDir().mkpath(out)) {
            const QRect panel = MainWindowProbe::SceneRect(Item("editPanel")).toAlignedRect();
            QVERIFY(window.copy(panel).save(QDir(out).filePath(QStringLiteral("edit_panel.png"))));
        }
    }
};

QTEST_MAIN(TestMainWindowGeometry)
#include "tst_main_window_geometry.moc"
