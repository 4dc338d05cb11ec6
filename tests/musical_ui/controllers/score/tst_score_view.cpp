// The "Score" tab of the main window on the demo show with the real player
// core: the score read with the show and shown when the tab first opens (or
// refused without stopping the show), its pages served by the engine's image provider, the
// page notification turning the view, and page turns moving the music. The
// reading and the refusals run on the score view's own inputs, without the
// window; the window's cases check how it wires the view.
#include "main_window_fixture.h"
#include "score_bomb.h"
#include "score_pages.h"

#include "dialog_controller.h"
#include "musical_main_controller.h"
#include "qml_engine_setup.h"
#include "score_page_provider.h"
#include "score_view_controller.h"

#include "kivo_core/current_show.h"
#include "kivo_player_core/interface.h"
#include "kivo_security/key_data_file.h"
#include "kivo_security/score_file_writer.h"
#include "kivo_security/two_fish_cipher_stream.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

using kivo::qt::MusicalMainController;

namespace {

constexpr std::uint32_t kBar44 = 1920;
const QString kScoreFailedTitle = QStringLiteral("Loading Score Failed");

enum class ShowState { NoScore, NoScoreNoKeys, NoKeys, WrongKeys, TamperedByte, Good, FourPages, PageBomb, OversizedFile, PlantedScore,
                       LargeScore, NearCapScore };

QString ScorePath(const fixture::UserFolder& folder)
{
    return QDir(folder.ShowFolder()).filePath(QLatin1String(kivo::demo::DemoShowWriter::scoreName));
}

std::filesystem::path KeyPath(const fixture::UserFolder& folder)
{
    return std::filesystem::u8path(QDir(folder.ShowFolder()).filePath(kivo::CurrentShow::kKeyDataFileName).toStdString());
}

std::vector<kivo_sec::ScorePage> FourDemoPages()
{
    std::vector<kivo_sec::ScorePage> pages = kivo::demo::RenderScorePages(kivo::demo::DemoShowWriter::Show());
    pages.resize(4);
    return pages;
}

void Prepare(const fixture::UserFolder& folder, ShowState state)
{
    switch (state) {
    case ShowState::NoScore:
        QFile::remove(ScorePath(folder));
        break;
    case ShowState::NoScoreNoKeys:
        QFile::remove(ScorePath(folder));
        std::filesystem::remove(KeyPath(folder));
        break;
    case ShowState::NoKeys:
        std::filesystem::remove(KeyPath(folder));
        break;
    case ShowState::WrongKeys:
        kivo_sec::KeyDataFile::Write(KeyPath(folder), kivo_sec::KeyDataFile::Generate());
        break;
    case ShowState::TamperedByte: {
        QFile score(ScorePath(folder));
        QVERIFY(score.open(QIODevice::ReadWrite));
        QByteArray bytes = score.readAll();
        bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x01);
        QVERIFY(score.seek(0));
        QCOMPARE(score.write(bytes), bytes.size());
        break;
    }
    case ShowState::Good:
        break;
    case ShowState::FourPages:
        kivo_sec::ScoreFileWriter::Write(std::filesystem::u8path(ScorePath(folder).toStdString()), FourDemoPages(),
                                         kivo_sec::KeyDataFile::Read(KeyPath(folder)));
        break;
    case ShowState::PageBomb: {
        // Some 260 KB whose one page unpacks to 256 MB.
        const std::string header = kivo_sec::ScoreFileWriter::Build({}, kivo_sec::ScoreFileWriter::Compression::Gzip)
                                       .substr(0, kivo_sec::ScoreFileWriter::kHeaderSize);
        const std::string plain = header + fixture::ZeroPagesTar("page_001.png", 256LL << 20);
        QFile score(ScorePath(folder));
        QVERIFY(score.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const std::string bytes = kivo_sec::TwoFishCipherStream::Encode(plain, kivo_sec::KeyDataFile::Read(KeyPath(folder)));
        QCOMPARE(score.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()));
        break;
    }
    case ShowState::OversizedFile: {
        // Sparse: the size without the disk.
        QFile score(ScorePath(folder));
        QVERIFY(score.open(QIODevice::ReadWrite));
        QVERIFY(score.resize(513LL << 20));
        break;
    }
    case ShowState::LargeScore: {
        // The four pages and a last one of 32 MB (not an image: it shows
        // nothing), which takes a while to decipher.
        std::vector<kivo_sec::ScorePage> pages = FourDemoPages();
        pages.push_back({"page_999.png", std::string(32 << 20, 'n')});
        kivo_sec::ScoreFileWriter::Write(std::filesystem::u8path(ScorePath(folder).toStdString()), pages,
                                         kivo_sec::KeyDataFile::Read(KeyPath(folder)),
                                         kivo_sec::ScoreFileWriter::Compression::None);
        break;
    }
    case ShowState::NearCapScore: {
        // 240 MB of pages just under the score's cap, as a real score of
        // many large pages: seconds of reading.
        std::vector<kivo_sec::ScorePage> pages = FourDemoPages();
        for (int page = 5; page <= 64; ++page)
            pages.push_back({QStringLiteral("page_%1.png").arg(page, 3, 10, QLatin1Char('0')).toStdString(),
                             std::string(4 << 20, static_cast<char>(page))});
        kivo_sec::ScoreFileWriter::Write(std::filesystem::u8path(ScorePath(folder).toStdString()), pages,
                                         kivo_sec::KeyDataFile::Read(KeyPath(folder)),
                                         kivo_sec::ScoreFileWriter::Compression::None);
        break;
    }
    case ShowState::PlantedScore:
        // Another score beside the show's own, first by name.
        kivo_sec::ScoreFileWriter::Write(
            std::filesystem::u8path(QDir(folder.ShowFolder()).filePath(QStringLiteral("A planted.score")).toStdString()),
            FourDemoPages(), kivo_sec::KeyDataFile::Read(KeyPath(folder)));
        break;
    }
}

// The main window over a demo show changed before the window loads it.
// The windows share one engine: a new engine per window imports the QML
// plugins again each time, and under xcb that import has been seen to hang.
class ScoreWindow
{
public:
    ScoreWindow(QQmlApplicationEngine* engine, kivo::PlayerFactory* factory, ShowState state)
    {
        folder_.InstallDemoShow();
        Prepare(folder_, state);
        controller_ = std::make_unique<MusicalMainController>(engine, factory);
    }
    ~ScoreWindow()
    {
        controller_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ScoreWindow(const ScoreWindow&) = delete;
    ScoreWindow& operator=(const ScoreWindow&) = delete;

    MusicalMainController& Controller() const { return *controller_; }

private:
    fixture::UserFolder folder_;
    std::unique_ptr<MusicalMainController> controller_;
};

// The score view on its own inputs, without the main window: its view on the
// shared engine in a window of its own, hidden as its tab is until it opens,
// the demo show's player and current show, and the controller over them,
// reading the score as a show load does. What the window would tell comes out
// as the controller's error.
class LoneScoreView
{
public:
    static constexpr const char* kViewUrl = "qrc:/qt/qml/com/velmoraworks/musical_ui/qml/score/ScoreView.qml";

    LoneScoreView(QQmlEngine* engine, kivo::PlayerFactory& factory, ShowState state,
                  std::chrono::milliseconds patience = std::chrono::milliseconds(250))
    {
        folder_.InstallDemoShow();
        Prepare(folder_, state);
        currentShow_ = std::make_shared<kivo::CurrentShow>(std::filesystem::u8path(folder_.UserDataFolder().toStdString()));
        player_ = factory.CreatePlayer(folder_.ShowFolder(), nullptr);
        QQmlComponent component(engine, QUrl(QLatin1String(kViewUrl)));
        view_.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties({{"visible", false}})));
        if (!view_)
            throw std::runtime_error(component.errorString().toStdString());
        window_.resize(1280, 720);
        view_->setParentItem(window_.contentItem());
        view_->setSize(window_.size());
        controller_ = std::make_unique<kivo::qt::ScoreViewController>(view_.get(), player_, currentShow_, engine);
        QObject::connect(controller_.get(), &kivo::qt::ScoreViewController::error,
                         [this](const std::string& message, const std::string& title) {
                             told_.emplace_back(QString::fromStdString(title), QString::fromStdString(message));
                         });
        controller_->SetPatience(patience);
        controller_->LoadScorePages();
    }
    ~LoneScoreView()
    {
        controller_.reset();
        view_.reset();
        if (player_)
            player_->Shutdown();
        player_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    LoneScoreView(const LoneScoreView&) = delete;
    LoneScoreView& operator=(const LoneScoreView&) = delete;

    // As the tab opens.
    void Show()
    {
        window_.show();
        view_->setVisible(true);
    }

    // As the window closes: the controller goes.
    void Close() { controller_.reset(); }

    Interface& Player() const { return *player_; }
    kivo::qt::ScoreViewController& Controller() const { return *controller_; }
    bool WaitRead() const { return QTest::qWaitFor([this] { return !controller_->Reading(); }, 20000); }
    QStringList Pages() const { return view_->property("imageList").toStringList(); }
    QString PageText() const
    {
        auto* text = view_->findChild<QQuickItem*>(QStringLiteral("pageText"));
        return text ? text->property("text").toString() : QString();
    }
    QString ToldTitle() const { return told_.empty() ? QString() : told_.back().first; }
    QString ToldText() const { return told_.empty() ? QString() : told_.back().second; }
    std::size_t ToldCount() const { return told_.size(); }

private:
    fixture::UserFolder folder_;
    std::shared_ptr<kivo::CurrentShow> currentShow_;
    std::shared_ptr<Interface> player_;
    QQuickWindow window_;
    std::unique_ptr<QQuickItem> view_;
    std::unique_ptr<kivo::qt::ScoreViewController> controller_;
    std::vector<std::pair<QString, QString>> told_;
};

QString HeldTitle(const MusicalMainController& controller)
{
    const kivo::qt::DialogController* dialog = controller.GetMessageDialogs().Current();
    const QObject* window = dialog ? dialog->GetQmlObject() : nullptr;
    return window ? window->property("title").toString() : QString();
}

QString HeldText(const MusicalMainController& controller)
{
    const kivo::qt::DialogController* dialog = controller.GetMessageDialogs().Current();
    QObject* window = dialog ? dialog->GetQmlObject() : nullptr;
    QObject* text = window ? window->findChild<QObject*>(QStringLiteral("messageText")) : nullptr;
    return text ? text->property("text").toString() : QString();
}

// Whether a part of an image holds the white of a page.
bool HasPageWhite(const QImage& image, const QRect& area)
{
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); y += 3)
        for (int x = clipped.left(); x <= clipped.right(); x += 3)
            if (qGray(image.pixel(x, y)) > 240)
                return true;
    return false;
}

// Where each page of the demo score begins.
std::pair<std::string, std::uint32_t> PageStart(int index)
{
    static const std::pair<std::string, std::uint32_t> starts[] = {
        {"1", 0}, {"1", 8 * kBar44}, {"2", 0}, {"2", 480 + 6 * kBar44}, {"3", 0}};
    return starts[index];
}

// The demo score's pages as the view should show them.
QImage DemoPage(int index)
{
    static const std::vector<kivo_sec::ScorePage> pages =
        kivo::demo::RenderScorePages(kivo::demo::DemoShowWriter::Show());
    return QImage::fromData(QByteArray::fromStdString(pages.at(static_cast<std::size_t>(index)).png), "PNG");
}

// The provider's id in a page URL.
QString ProviderId(const QString& url)
{
    const QString prefix = QStringLiteral("image://%1/").arg(QLatin1String(kivo::qt::ScorePageProvider::kId));
    return url.startsWith(prefix) ? url.mid(prefix.size()) : QString();
}

} // namespace

Q_DECLARE_METATYPE(ShowState)

class TestScoreView : public QObject
{
    Q_OBJECT

private:
    QQuickWindow* Window() const { return qobject_cast<QQuickWindow*>(window_->Controller().GetQmlObject()); }
    Interface& Player() const { return *window_->Controller().GetPlayer(); }
    QObject* Score() const { return Window()->property("scoreControl").value<QObject*>(); }
    QQuickItem* Item(const char* name) const
    {
        for (QObject* root : {Score(), static_cast<QObject*>(Window()), static_cast<QObject*>(Window()->contentItem())})
            if (auto* item = root ? root->findChild<QQuickItem*>(QLatin1String(name)) : nullptr)
                return item;
        return nullptr;
    }
    int CurrentIndex() const { return Score()->property("currentIndex").toInt(); }
    QStringList Pages() const { return Score()->property("imageList").toStringList(); }
    QString PageText() const { return Item("pageText")->property("text").toString(); }

    bool Click(const char* name)
    {
        QQuickItem* item = Item(name);
        if (!item || !item->isVisible() || !item->isEnabled() || item->width() <= 0)
            return false;
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(Window(), Qt::LeftButton, Qt::NoModifier, centre);
        return true;
    }

    QImage Served(const QString& url) const
    {
        QSize size;
        return kivo::qt::ScorePageProvider::Of(engine_.get())->requestImage(ProviderId(url), &size, QSize());
    }

    // Loads the window and opens the "Score" tab.
    void Open(ShowState state)
    {
        window_ = std::make_unique<ScoreWindow>(engine_.get(), &factory_, state);
        QVERIFY(window_->Controller().GetPlayer());
        ShowScoreTab();
    }

    // Hides the notices that would take the clicks and opens the "Score" tab.
    void ShowScoreTab()
    {
        if (auto* dialog = window_->Controller().GetMessageDialogs().Current())
            if (QObject* window = dialog->GetQmlObject())
                window->setProperty("visible", false);
        QVERIFY(QTest::qWaitForWindowExposed(Window(), 5000));
        Window()->requestActivate();
        QTRY_VERIFY_WITH_TIMEOUT(Item("scoreTab") && Item("scoreTab")->width() > 0, 5000);
        QVERIFY(Click("scoreTab"));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QQuickItem*>(Score())->isVisible(), 5000);
    }

    // The player reports the page the music is on.
    void GoToPage(int index)
    {
        const auto [song, tick] = PageStart(index);
        GoToPage(song, tick, index);
    }
    void GoToPage(const std::string& song, std::uint32_t tick, int index)
    {
        if (Player().GetCurrentSongNumber() != song)
            Player().LoadSongAtTime(song, tick);
        else
            Player().Seek(tick);
        QTRY_COMPARE_WITH_TIMEOUT(CurrentIndex(), index, 5000);
    }

    bool ShownReady(const char* holder) const
    {
        auto* image = Item((QByteArray(holder) + "Shown").constData());
        return image && image->property("status").toInt() == 1; // Image.Ready
    }
    QString Shown(const char* holder) const
    {
        return Item((QByteArray(holder) + "Shown").constData())->property("source").toString();
    }
    QRect SceneRect(const char* name) const
    {
        QQuickItem* item = Item(name);
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toRect();
    }

    void SaveScreenshot(const QString& name)
    {
        const QByteArray out = qgetenv("KIVO_TEST_OUTPUT_DIR");
        if (out.isEmpty())
            return;
        QDir().mkpath(QString::fromLocal8Bit(out));
        QVERIFY(Window()->grabWindow().save(QString::fromLocal8Bit(out) + "/" + name));
    }

    fixture::QuietPlayerFactory factory_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    std::unique_ptr<ScoreWindow> window_;

private slots:
    void initTestCase()
    {
        engine_ = std::make_unique<QQmlApplicationEngine>();
        kivo::qt::AddModuleImportPath(*engine_);
        kivo::qt::ScorePageProvider::Install(*engine_);
    }
    void cleanupTestCase()
    {
        window_.reset();
        engine_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void cleanup() { window_.reset(); }

    // --- the score view on its own inputs

    void show_load_reads_or_refuses_the_score_data()
    {
        QTest::addColumn<ShowState>("state");
        QTest::addColumn<int>("pages");
        QTest::addColumn<bool>("told");
        QTest::addColumn<QString>("says");
        QTest::newRow("no score") << ShowState::NoScore << 0 << false << QString();
        QTest::newRow("no score, no key data") << ShowState::NoScoreNoKeys << 0 << false << QString();
        QTest::newRow("score without key data") << ShowState::NoKeys << 0 << true << QString();
        QTest::newRow("wrong key") << ShowState::WrongKeys << 0 << true << QString();
        QTest::newRow("one tampered byte") << ShowState::TamperedByte << 0 << true << QString();
        QTest::newRow("good score") << ShowState::Good << 5 << false << QString();
        QTest::newRow("page bomb") << ShowState::PageBomb << 0 << true
                                   << "The page page_001.png is larger than 67108864 bytes.";
        QTest::newRow("file past the cap") << ShowState::OversizedFile << 0 << true << "MB a score may have.";
        QTest::newRow("planted score beside the show's") << ShowState::PlantedScore << 5 << false << QString();
    }

    void show_load_reads_or_refuses_the_score()
    {
        QFETCH(ShowState, state);
        QFETCH(int, pages);
        QFETCH(bool, told);
        QFETCH(QString, says);

        LoneScoreView lone(engine_.get(), factory_, state);
        // read with the show (a refusal is told then, once), handed to the
        // view only when its tab opens
        QVERIFY(lone.WaitRead());
        QCOMPARE(lone.ToldCount(), std::size_t(told ? 1 : 0));
        if (told) {
            QCOMPARE(lone.ToldTitle(), kScoreFailedTitle);
            QVERIFY(lone.ToldText().contains(QStringLiteral("The music can still be played.")));
            QVERIFY2(lone.ToldText().contains(QStringLiteral("\"Demo Show.score\"")), qPrintable(lone.ToldText()));
            QVERIFY2(lone.ToldText().contains(says), qPrintable(lone.ToldText()));
        }
        QVERIFY(lone.Pages().isEmpty());

        lone.Show();
        QCOMPARE(lone.Pages().size(), pages);
        for (int i = 0; i < lone.Pages().size(); ++i) {
            const QImage served = Served(lone.Pages().at(i));
            const QImage expected = DemoPage(i);
            QCOMPARE(served.size(), expected.size());
            const QPoint inMusic(expected.width() / 2, expected.height() / 3);
            QCOMPARE(served.pixel(inMusic), expected.pixel(inMusic));
            QCOMPARE(served, expected);
        }
        QCOMPARE(lone.PageText(), pages ? QStringLiteral("Page 1 of 5") : QStringLiteral("No Score"));

        // the show plays all the same
        lone.Player().Play();
        QTRY_VERIFY_WITH_TIMEOUT(lone.Player().GetIsPlaying(), 5000);
        lone.Player().Stop();
    }

    // The score is read on a thread of its own: the show load goes on, the
    // window keeps drawing and the pages come when they are read.
    void score_read_does_not_hold_the_load()
    {
        LoneScoreView lone(engine_.get(), factory_, ShowState::LargeScore, std::chrono::milliseconds(0));
        QVERIFY(lone.Controller().Reading());
        QSignalSpy read(&lone.Controller(), &kivo::qt::ScoreViewController::scoreRead);
        lone.Show();
        QVERIFY(read.wait(20000));
        QVERIFY(!lone.Controller().Reading());
        QCOMPARE(lone.ToldCount(), std::size_t(0));
        QTRY_COMPARE_WITH_TIMEOUT(lone.Pages().size(), 5, 5000);
        QCOMPARE(Served(lone.Pages().at(3)), DemoPage(3));
    }

    // A read nobody waits for any more ends at once: the window closes, or
    // the score is read anew (a show reload), while a large score is still
    // deciphered. Both end within a small part of a whole read's time,
    // taken here on the same file.
    void a_read_nobody_waits_for_ends_at_once_data()
    {
        QTest::addColumn<bool>("closing");
        QTest::newRow("the window closes") << true;
        QTest::newRow("the score is read anew") << false;
    }

    void a_read_nobody_waits_for_ends_at_once()
    {
        QFETCH(bool, closing);
        LoneScoreView lone(engine_.get(), factory_, ShowState::NearCapScore, std::chrono::milliseconds(0));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(lone.WaitRead());
        const qint64 wholeMs = clock.elapsed();
        QCOMPARE(lone.ToldCount(), std::size_t(0));

        lone.Controller().LoadScorePages();
        // Well inside the read.
        QTest::qWait(int(wholeMs / 3));
        QVERIFY(lone.Controller().Reading());
        clock.restart();
        if (closing)
            lone.Close();
        else
            lone.Controller().LoadScorePages();
        const qint64 endedMs = clock.elapsed();
        QVERIFY2(endedMs * 4 < wholeMs,
                 qPrintable(QStringLiteral("%1 ms against %2 ms for a whole read").arg(endedMs).arg(wholeMs)));
        if (!closing) {
            QVERIFY(lone.WaitRead());
            QCOMPARE(lone.ToldCount(), std::size_t(0));
            lone.Show();
            QTRY_COMPARE_WITH_TIMEOUT(lone.Pages().size(), 64, 5000);
        }
    }

    // --- through the main window

    // A refusal reaches the window's message dialog; the pages reach the
    // view when the Score tab opens; the window plays all the same.
    void the_window_tells_the_score_and_shows_it_on_its_tab_data()
    {
        QTest::addColumn<ShowState>("state");
        QTest::addColumn<int>("pages");
        QTest::newRow("one tampered byte") << ShowState::TamperedByte << 0;
        QTest::newRow("good score") << ShowState::Good << 5;
    }

    void the_window_tells_the_score_and_shows_it_on_its_tab()
    {
        QFETCH(ShowState, state);
        QFETCH(int, pages);
        const bool told = pages == 0;

        window_ = std::make_unique<ScoreWindow>(engine_.get(), &factory_, state);
        MusicalMainController& main = window_->Controller();
        QVERIFY(main.GetPlayer());
        if (told)
            QTRY_COMPARE_WITH_TIMEOUT(HeldTitle(main), kScoreFailedTitle, 5000);
        QCOMPARE(HeldTitle(main) == kScoreFailedTitle, told);
        if (told)
            QVERIFY2(HeldText(main).contains(QStringLiteral("\"Demo Show.score\"")), qPrintable(HeldText(main)));
        QVERIFY(Pages().isEmpty());

        if (!told)
            ShowScoreTab();
        QCOMPARE(Pages().size(), pages);
        for (int i = 0; i < Pages().size(); ++i)
            QCOMPARE(Served(Pages().at(i)), DemoPage(i));
        QCOMPARE(PageText(), pages ? QStringLiteral("Page 1 of 5") : QStringLiteral("No Score"));

        main.Play_();
        QTRY_VERIFY_WITH_TIMEOUT(Player().GetIsPlaying(), 5000);
        Player().Stop();
    }

    // The image shows what the provider serves, and a new load of the
    // score is not taken from the image cache.
    void reloaded_score_has_new_urls()
    {
        Open(ShowState::Good);
        QTRY_VERIFY_WITH_TIMEOUT(ShownReady("firstPage"), 5000);
        QCOMPARE(Shown("firstPage"), Pages().at(0));
        QCOMPARE(Item("firstPageShown")->property("sourceSize").toSize(), DemoPage(0).size());
        const QStringList before = Pages();

        window_.reset();
        Open(ShowState::Good);
        QCOMPARE(Pages().size(), before.size());
        for (const QString& url : Pages())
            QVERIFY2(!before.contains(url), qPrintable(url));
        QTRY_VERIFY_WITH_TIMEOUT(ShownReady("firstPage"), 5000);
        QCOMPARE(Shown("firstPage"), Pages().at(0));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^The score has no page"));
        QVERIFY(Served(before.at(0)).isNull());
    }

    void no_score_turns_nothing()
    {
        Open(ShowState::NoScore);
        QSignalSpy asked(Score(), SIGNAL(pageChanged(int)));
        Player().LoadSongAtTime("2", 480 + 2 * kBar44);
        QTRY_COMPARE_WITH_TIMEOUT(Player().GetCurrentSongNumber(), std::string("2"), 5000);
        // without a page to turn to the buttons are off, and a click on
        // them asks for nothing
        for (const char* name : {"nextPageButton", "previousPageButton"}) {
            QQuickItem* button = Item(name);
            QVERIFY2(button && button->isVisible(), name);
            QVERIFY2(!button->isEnabled(), name);
            const QPoint centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
            QTest::mouseClick(Window(), Qt::LeftButton, Qt::NoModifier, centre);
        }
        QCoreApplication::processEvents();
        QCOMPARE(asked.count(), 0);
        QCOMPARE(Player().GetCurrentSongNumber(), std::string("2"));
        QCOMPARE(Player().GetTickIndex(), 480 + 2 * kBar44);
        QCOMPARE(PageText(), QStringLiteral("No Score"));
    }

    void page_notification_turns_the_view()
    {
        Open(ShowState::Good);
        QTRY_VERIFY_WITH_TIMEOUT(ShownReady("firstPage"), 5000);
        // the finale's page is the fifth
        GoToPage("3", 0, 4);
        QCOMPARE(PageText(), QStringLiteral("Page 5 of 5"));
        QTRY_COMPARE_WITH_TIMEOUT(Shown("firstPage"), Pages().at(4), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(ShownReady("firstPage"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(HasPageWhite(Window()->grabWindow(), SceneRect("firstPageShown")), 5000);
        SaveScreenshot(QStringLiteral("score_single_page.png"));

        QVERIFY(Click("pageModeButton"));
        QCOMPARE(Item("pageModeButton")->property("text").toString(), QStringLiteral("Single Page"));
        QTRY_COMPARE_WITH_TIMEOUT(Shown("firstPage"), Pages().at(3), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(Shown("secondPage"), Pages().at(4), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(ShownReady("firstPage") && ShownReady("secondPage"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(HasPageWhite(Window()->grabWindow(), SceneRect("secondPageShown")), 5000);
        // a spread: the left page ends where the right one begins
        QVERIFY(SceneRect("firstPageShown").right() < SceneRect("secondPageShown").left());
        SaveScreenshot(QStringLiteral("score_two_pages.png"));

        // page 1 alone on the right of the first spread
        GoToPage("1", 0, 0);
        QTRY_COMPARE_WITH_TIMEOUT(Shown("firstPage"), QString(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(Shown("secondPage"), Pages().at(0), 5000);
    }

    void buttons_ask_for_pages_data()
    {
        QTest::addColumn<bool>("twoPages");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("previous");
        QTest::addColumn<int>("next");
        QTest::newRow("single, first") << false << 0 << 1 << 2;
        QTest::newRow("single, middle") << false << 2 << 2 << 4;
        QTest::newRow("single, last") << false << 4 << 4 << 5;
        QTest::newRow("two pages, first") << true << 0 << 1 << 3;
        QTest::newRow("two pages, middle") << true << 2 << 1 << 5;
        QTest::newRow("two pages, last") << true << 4 << 3 << 5;
    }

    void buttons_ask_for_pages()
    {
        QFETCH(bool, twoPages);
        QFETCH(int, index);
        QFETCH(int, previous);
        QFETCH(int, next);

        Open(ShowState::Good);
        Score()->setProperty("twoUpMode", twoPages);
        QSignalSpy asked(Score(), SIGNAL(pageChanged(int)));

        // each ask moves the music, whose page notification turns the view
        GoToPage(index);
        QVERIFY(Click("previousPageButton"));
        QCOMPARE(asked.count(), 1);
        QCOMPARE(asked.at(0).at(0).toInt(), previous);
        QTRY_COMPARE_WITH_TIMEOUT(CurrentIndex(), previous - 1, 5000);

        GoToPage(index);
        QVERIFY(Click("nextPageButton"));
        QCOMPARE(asked.count(), 2);
        QCOMPARE(asked.at(1).at(0).toInt(), next);
        QTRY_COMPARE_WITH_TIMEOUT(CurrentIndex(), next - 1, 5000);
    }

    void even_page_count_ends_on_an_empty_right_side()
    {
        Open(ShowState::FourPages);
        QCOMPARE(Pages().size(), 4);
        QVERIFY(Click("pageModeButton"));
        // page 4 starts in the opening number
        GoToPage("2", 480 + 6 * kBar44, 3);
        QTRY_COMPARE_WITH_TIMEOUT(Shown("firstPage"), Pages().at(3), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(Shown("secondPage"), QString(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(ShownReady("firstPage"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(HasPageWhite(Window()->grabWindow(), SceneRect("firstPageShown")), 5000);
        QVERIFY(!HasPageWhite(Window()->grabWindow(), SceneRect("secondPageShown")));
        QCOMPARE(PageText(), QStringLiteral("Page 4 of 4"));
    }

    void page_turn_into_another_song_plays_on()
    {
        Open(ShowState::Good);
        GoToPage("1", 8 * kBar44 + 10, 1);
        Player().Play();
        QVERIFY(Player().GetIsPlaying());
        QVERIFY(Click("nextPageButton"));
        // page 3 opens the second song
        QCOMPARE(Player().GetCurrentSongNumber(), std::string("2"));
        QVERIFY(Player().GetIsPlaying());
        QVERIFY(Player().GetTickIndex() < kBar44);
        QTRY_COMPARE_WITH_TIMEOUT(CurrentIndex(), 2, 5000);
        QCOMPARE(PageText(), QStringLiteral("Page 3 of 5"));
        QTRY_VERIFY_WITH_TIMEOUT(Player().GetTickIndex() > 480, 5000);

        // on within the song: a seek, still playing
        QVERIFY(Click("nextPageButton"));
        QCOMPARE(Player().GetCurrentSongNumber(), std::string("2"));
        QVERIFY(Player().GetIsPlaying());
        QVERIFY(Player().GetTickIndex() >= 480 + 6 * kBar44);
        QTRY_COMPARE_WITH_TIMEOUT(CurrentIndex(), 3, 5000);
        Player().Stop();
    }

    void page_follows_the_music()
    {
        Open(ShowState::Good);
        // two beats before page 2, at 132 beats a minute
        GoToPage("1", 8 * kBar44 - 960, 0);
        Player().Play();
        QTRY_COMPARE_WITH_TIMEOUT(CurrentIndex(), 1, 5000);
        QCOMPARE(PageText(), QStringLiteral("Page 2 of 5"));
        QTRY_COMPARE_WITH_TIMEOUT(Shown("firstPage"), Pages().at(1), 5000);
        Player().Stop();
    }
};

QTEST_MAIN(TestScoreView)
#include "tst_score_view.moc"
