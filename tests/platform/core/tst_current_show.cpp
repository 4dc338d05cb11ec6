/*
 * Checks the table of installed shows kept in shows.json: starting without one, saving and loading
 * it again, refusing bad tables, and keeping show folders inside the base folder. A CurrentShow
 * loads the table as it is constructed, so damaged content surfaces there as a CurrentShowError.
 * The last test covers the helper that creates nested directories.
 */
#include "kivo_core/current_show.h"
#include "kivo_core/directory.h"

#include <QtTest>

#include <fstream>

namespace fs = std::filesystem;

class TestCurrentShow : public QObject {
    Q_OBJECT

private slots:
    void missingTableMeansNoShow();
    void installSaveAndReload();
    void badTables_data();
    void badTables();
    void unsafeFolders_data();
    void unsafeFolders();
    void makeDirectoryIfNeeded();
};

void TestCurrentShow::missingTableMeansNoShow()
{
    QTemporaryDir folder;
    kivo::CurrentShow currentShow(folder.path().toStdString());
    // A missing table is a normal first start: construction succeeds, and only asking for the
    // current show throws.
    QVERIFY(!currentShow.HasCurrentShow());
    QVERIFY(currentShow.GetShows().empty());
    QVERIFY_THROWS_EXCEPTION(kivo::CurrentShowError, currentShow.GetCurrentShowInfo());
    QVERIFY_THROWS_EXCEPTION(kivo::CurrentShowError, currentShow.GetCurrentShowFolder());
}

void TestCurrentShow::installSaveAndReload()
{
    QTemporaryDir folder;
    const fs::path base(folder.path().toStdString());
    {
        // This object is gone before the table is loaded again, so the second one can know the
        // shows only from disk.
        auto currentShow = std::make_shared<kivo::CurrentShow>(base);
        currentShow->InstallShow({"demo", "Demo Show", "Velmora", "secret-token", "shows/demo"});
        currentShow->InstallShow({"other", "Other", "Someone", "t2", "shows/other"});
        currentShow->SetCurrentShowId("demo");
        currentShow->Save();
    }
    const QFileInfo table(QString::fromStdString((base / "shows.json").string()));
    QVERIFY(table.exists());
    // The table holds the credentials of the shows, so neither the group nor others may read it.
    QCOMPARE(table.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

    kivo::CurrentShow reloaded(base);
    QVERIFY(reloaded.HasCurrentShow());
    QCOMPARE(reloaded.GetCurrentShowId(), std::string("demo"));
    QCOMPARE(reloaded.GetShows().size(), size_t(2));
    const ShowInfo info = reloaded.GetCurrentShowInfo();
    QCOMPARE(info.GetShowName(), std::string("Demo Show"));
    QCOMPARE(info.GetCustomerName(), std::string("Velmora"));
    QCOMPARE(info.GetCredential(), std::string("secret-token"));
    // The folder is stored relative and resolved against the base on request, while the static
    // GetShowFolder() below gives back the relative form.
    QCOMPARE(reloaded.GetCurrentShowFolder(), fs::absolute(base / "shows" / "demo").lexically_normal());
    QCOMPARE(reloaded.GetKeyDataFilePath().filename().string(), std::string("show.keydata"));
    QCOMPARE(kivo::CurrentShow::GetShowFolder(info), fs::path("shows/demo"));
    QCOMPARE(reloaded.GetDataFolder(), base);

    // Removing the current show leaves none selected; "other" is still installed but does not take
    // its place.
    reloaded.RemoveShow("demo");
    QVERIFY(!reloaded.HasCurrentShow());
}

void TestCurrentShow::badTables_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("truncated") << QByteArray(R"({"format":1,"current":"a","shows":[{"id":"a")");
    // A newer format number is enough to refuse the table, even though the rest can be parsed.
    QTest::newRow("newer format") << QByteArray(R"({"format":2,"current":"a","shows":[]})");
    // Folders are checked on loading as well as on installing, because the table may have been
    // edited by hand.
    QTest::newRow("escaping folder")
        << QByteArray(R"({"format":1,"current":"a","shows":[{"id":"a","folder":"../../etc"}]})");
    QTest::newRow("absolute folder")
        << QByteArray(R"({"format":1,"current":"a","shows":[{"id":"a","folder":"/etc"}]})");
    QTest::newRow("no id") << QByteArray(R"({"format":1,"current":"a","shows":[{"folder":"shows/a"}]})");
}

void TestCurrentShow::badTables()
{
    QFETCH(QByteArray, content);
    QTemporaryDir folder;
    const fs::path table = fs::path(folder.path().toStdString()) / "shows.json";
    // The unnamed stream closes at the end of this statement, so the constructor below finds the
    // complete text.
    std::ofstream(table) << content.toStdString();
    try {
        kivo::CurrentShow currentShow(folder.path().toStdString());
        QFAIL("a bad table was accepted");
    } catch (const kivo::CurrentShowError& error) {
        // The error has to name the table's full path.
        QVERIFY2(QString::fromStdString(error.what()).contains(QString::fromStdString(table.string())), error.what());
    }
}

void TestCurrentShow::unsafeFolders_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("safe");
    QTest::newRow("plain") << "shows/demo" << true;
    // Two dots inside a longer name are allowed; only a path part that is exactly ".." is refused.
    QTest::newRow("dots in a name") << "shows/demo..2" << true;
    QTest::newRow("parent") << ".." << false;
    // One step down and two up ends above the base folder.
    QTest::newRow("inner parent") << "shows/../../x" << false;
    QTest::newRow("absolute") << "/home/x" << false;
    // Refused although POSIX systems treat a backslash as an ordinary character in a name.
    QTest::newRow("backslash") << "shows\\..\\x" << false;
    // An empty folder would mean the base folder itself.
    QTest::newRow("empty") << "" << false;
}

void TestCurrentShow::unsafeFolders()
{
    QFETCH(QString, folder);
    QFETCH(bool, safe);
    // The check and InstallShow() must agree: a folder turned down here also has to make the
    // installation throw.
    QCOMPARE(kivo::CurrentShow::IsSafeRelativeFolder(folder.toStdString()), safe);
    QTemporaryDir base;
    kivo::CurrentShow currentShow(base.path().toStdString());
    if (safe)
        currentShow.InstallShow({"id", "n", "c", "t", folder.toStdString()});
    else
        QVERIFY_THROWS_EXCEPTION(kivo::CurrentShowError,
                                 currentShow.InstallShow({"id", "n", "c", "t", folder.toStdString()}));
}

void TestCurrentShow::makeDirectoryIfNeeded()
{
    QTemporaryDir base;
    // None of the three levels exists yet, so the parents have to be created as well.
    const std::string nested = base.path().toStdString() + "/a/b/c";
    kivo::MakeDirectoryIfNeeded(nested);
    QVERIFY(QDir(QString::fromStdString(nested)).exists());
    // A second call on an existing directory must pass without throwing.
    kivo::MakeDirectoryIfNeeded(nested);  // already there
    // A regular file cannot contain a directory, so creating "file/sub" has to fail with the
    // library's own filesystem_error.
    std::ofstream(base.path().toStdString() + "/file") << "x";
    QVERIFY_THROWS_EXCEPTION(std::filesystem::filesystem_error,
                             kivo::MakeDirectoryIfNeeded(base.path().toStdString() + "/file/sub"));
}

QTEST_APPLESS_MAIN(TestCurrentShow)
#include "tst_current_show.moc"
