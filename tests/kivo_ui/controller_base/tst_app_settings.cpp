/*
 * Tests the settings store against real INI files in a temporary folder. Most tests write a file
 * by hand, open it through OpenStore(), and compare what the getters return, or save and read the
 * result back with a plain QSettings. One path is shared by all tests and is removed before each
 * of them. Further tests put pipes, links and oversize files at that path, before the store is
 * opened or between the read and the save, and check what becomes of them.
 */
#include "app_settings.h"

#include "bounded_child.h"
#include "planted_files.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Builds a new object from the file on each call, so a second call after a save stands for a
// restart of the application.
std::unique_ptr<kivo::AppSettings> Open(const QString& path)
{
    return std::make_unique<kivo::AppSettings>(kivo::AppSettings::OpenStore(path));
}

void WriteFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    // A failure here is recorded, but it only leaves this helper; the calling test goes on. The
    // file is closed, and so flushed, when the helper returns.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

QByteArray ReadBack(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, which then fails the caller's check on its
    // content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

using test_support::Planted;

class TestAppSettings : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString Path() const { return dir_.filePath("general_settings.kivo"); }

private slots:
    void init()
    {
        // Runs before each data row as well as each test, so no row sees the file of the one
        // before. The result is ignored because there may be nothing to remove.
        QFile::remove(Path());
    }

    void missing_file_keeps_the_defaults()
    {
        auto settings = Open(Path());
        // A missing file counts as a successful load.
        QVERIFY(settings->Load());
        QCOMPARE(settings->GetDefaultVolume(), 1.0);
        QCOMPARE(settings->GetClickVolumeLinear(), 1.0);
        QCOMPARE(settings->GetDefaultOutputDeviceString(), QString());
        QCOMPARE(settings->GetCurrentMidiSourceName(), QString());
        // Loading must not leave a file behind; only a save may create one.
        QVERIFY(!QFile::exists(Path()));
    }

    void load_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<double>("volume");
        QTest::addColumn<double>("click");
        QTest::addColumn<QString>("device");

        // Keys that are not in the file keep their defaults, here 1.0 for the click volume.
        QTest::newRow("only volume") << QByteArray("[General]\ndefaultVolume=0.5\n") << 0.5 << 1.0 << QString();
        QTest::newRow("all keys")
            << QByteArray("[General]\ndefaultVolume=0.25\nclickVolumeLinear=0.75\n"
                          "defaultOutputDeviceString=hw:1\ncurrentMidiSourceName=Keys\n")
            << 0.25 << 0.75 << QString("hw:1");
        // A key that is present but not numeric reads as 0.0, not as the default of 1.0.
        QTest::newRow("non-numeric volume") << QByteArray("[General]\ndefaultVolume=loud\n") << 0.0 << 1.0 << QString();
    }

    void load()
    {
        QFETCH(QByteArray, file);
        QFETCH(double, volume);
        QFETCH(double, click);
        QFETCH(QString, device);
        WriteFile(Path(), file);

        auto settings = Open(Path());
        QVERIFY(settings->Load());
        QCOMPARE(settings->GetDefaultVolume(), volume);
        QCOMPARE(settings->GetClickVolumeLinear(), click);
        QCOMPARE(settings->GetDefaultOutputDeviceString(), device);
    }

    void web_service_file_limit_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<quint64>("mib");
        QTest::newRow("not set") << QByteArray("[General]\n") << quint64(0);
        QTest::newRow("set") << QByteArray("[General]\nwebServiceMaxFileMiB=20480\n") << quint64(20480);
        QTest::newRow("negative") << QByteArray("[General]\nwebServiceMaxFileMiB=-5\n") << quint64(0);
        QTest::newRow("not a number") << QByteArray("[General]\nwebServiceMaxFileMiB=lots\n") << quint64(0);
        // 17592186044416 MiB is 2^44 times 2^20, exactly 2^64 bytes. One MiB more would wrap round
        // to a limit of 1 MiB in 64-bit arithmetic, so the value is expected to count as not set.
        QTest::newRow("past 64 bits of bytes") << QByteArray("[General]\nwebServiceMaxFileMiB=17592186044417\n")
                                               << quint64(0);
    }

    void web_service_file_limit()
    {
        QFETCH(QByteArray, file);
        QFETCH(quint64, mib);
        WriteFile(Path(), file);
        // Asked without a Load() first, so the limit has to be available as soon as the object is
        // built.
        QCOMPARE(Open(Path())->GetWebServiceMaxFileMiB(), mib);
    }

    void save_writes_every_key_and_survives_a_restart()
    {
        {
            // The block destroys this object before the file is read back, so the checks below see
            // only what reached the disk.
            auto settings = Open(Path());
            settings->SetDefaultVolume(0.3);
            settings->SetDefaultOutputDeviceString("Speakers");
            QVERIFY(settings->Save());
        }
        QSettings raw(Path(), QSettings::IniFormat);
        // Two values were set but four keys are expected: the untouched ones are written with
        // their current values, such as 1.0 for the click volume.
        QCOMPARE(raw.allKeys().size(), 4);
        QCOMPARE(raw.value("clickVolumeLinear").toDouble(), 1.0);

        auto reopened = Open(Path());
        reopened->Load();
        QCOMPARE(reopened->GetDefaultVolume(), 0.3);
        QCOMPARE(reopened->GetDefaultOutputDeviceString(), QString("Speakers"));
    }

    // The file as the application opens it: past its cap or not a file, it
    // is left unread (a named pipe would block the start) and as it was.
    void store_is_capped_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("volume");
        // The volume tells whether the file was read: 0.5 comes from the file, 1.0 is the default
        // that stays when it is left alone.
        QTest::newRow("at the cap") << "at" << 0.5;
        QTest::newRow("past the cap") << "past" << 1.0;
        QTest::newRow("named pipe") << "fifo" << 1.0;
    }

    void store_is_capped()
    {
        QFETCH(QString, kind);
        QFETCH(double, volume);
        QByteArray file("[General]\ndefaultVolume=0.5\n");
        if (kind == "fifo") {
            QCOMPARE(mkfifo(QFile::encodeName(Path()).constData(), 0600), 0);
        } else {
            // The two lines take 28 bytes, so cap minus 28 newlines make a file of exactly the
            // cap, and one more puts it past. Blank lines mean nothing in an INI file, so the size
            // is all that differs.
            file.append(QByteArray(kivo::AppSettings::kMaxFileBytes - file.size() + (kind == "past" ? 1 : 0), '\n'));
            WriteFile(Path(), file);
        }
        {
            kivo::AppSettings settings(kivo::AppSettings::OpenStore(Path()));
            QVERIFY(settings.Load());
            QCOMPARE(settings.GetDefaultVolume(), volume);
            // Settings must stay usable in memory, and Save() must report success, even when the
            // file was refused.
            settings.SetDefaultVolume(0.25);
            QVERIFY(settings.Save());
            QCOMPARE(settings.GetDefaultVolume(), 0.25);
        }
        if (kind == "past") {
            QFile kept(Path());
            QVERIFY(kept.open(QIODevice::ReadOnly));
            // Compared byte for byte: the save above must not have touched the refused file.
            QCOMPARE(kept.readAll(), file);
        }
        QFile::remove(Path());
    }

    // The file is read once, through the regular-file reader; a file put in
    // its place after that is replaced by the next save, never read: a pipe
    // would hold the window for good, a device or a large file would be read
    // and taken in whole. The save runs in a child process, bounded.
    void a_file_planted_after_the_read_is_replaced_data()
    {
        QTest::addColumn<Planted>("planted");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("named pipe") << Planted::NamedPipe << true;
        // A save writes through a link only to a regular file: it would
        // replace what the link names (as root, even /dev/zero, which is why
        // the link here names a pipe of the test's own).
        QTest::newRow("link to a named pipe") << Planted::LinkToDevZero << false;
        QTest::newRow("oversize") << Planted::Oversize << true;
    }

    void a_file_planted_after_the_read_is_replaced()
    {
        QFETCH(Planted, planted);
        QFETCH(bool, replaced);
        WriteFile(Path(), "[General]\ndefaultVolume=0.5\n");
        const test_support::ChildOutcome outcome = test_support::RunInChild(
            [&] {
                kivo::AppSettings settings(kivo::AppSettings::OpenStore(Path()));
                settings.Load();
                // The name has to be free first, since a link or a pipe cannot be made over an
                // existing file.
                QFile::remove(Path());
                if (planted == Planted::Oversize) {
                    // A key of its own past the cap.
                    QByteArray large("[General]\nplanted=1\n");
                    // The 20 bytes of text plus a full cap of newlines end 20 bytes over the cap.
                    // If the save took this file in, its extra key would make five keys instead of
                    // the four checked below.
                    large.append(QByteArray(kivo::AppSettings::kMaxFileBytes, '\n'));
                    WriteFile(Path(), large);
                } else if (planted == Planted::LinkToDevZero) {
                    if (!test_support::Plant(Path() + ".pipe", Planted::NamedPipe)
                        || !QFile::link(Path() + ".pipe", Path()))
                        return std::string("not planted");
                } else if (!test_support::Plant(Path(), planted)) {
                    return std::string("not planted");
                }
                settings.SetDefaultVolume(0.25);
                // The child reports in text because its settings object is not visible to the
                // parent; the parent judges by this text and by the files on disk.
                return std::string(settings.Save() ? "saved" : "not saved");
            },
            5000);
        // A save stuck on a pipe shows up here as an unfinished child instead of hanging the whole
        // test run.
        QVERIFY2(outcome.finished, "the save did not return");
        QCOMPARE(QString::fromStdString(outcome.text), replaced ? QStringLiteral("saved") : QStringLiteral("not saved"));
        const QFileInfo file(Path());
        // isFile() follows links, so the link test is needed to tell a replaced file from a link
        // to a regular one.
        QCOMPARE(file.isFile() && !file.isSymLink(), replaced);
        if (replaced) {
            QSettings raw(Path(), QSettings::IniFormat);
            QCOMPARE(raw.allKeys().size(), 4);
            QCOMPARE(raw.value("defaultVolume").toDouble(), 0.25);
        } else {
            // The pipe is still a pipe.
            struct stat status{};
            // lstat looks at the name itself without following a link, so a pipe swapped for
            // something else would show.
            QCOMPARE(::lstat(QFile::encodeName(Path() + ".pipe").constData(), &status), 0);
            QVERIFY(S_ISFIFO(status.st_mode));
        }
        QFile::remove(Path());
        QFile::remove(Path() + ".pipe");
    }

    // What was changed by hand while the application ran is kept by its next
    // save, as the store always did.
    void a_hand_edit_meanwhile_is_kept()
    {
        WriteFile(Path(), "[General]\ndefaultVolume=0.5\n");
        kivo::AppSettings settings(kivo::AppSettings::OpenStore(Path()));
        settings.Load();
        // Written after Load(), so the settings object has not seen the new key when it saves; the
        // save has to pick it up from the disk.
        WriteFile(Path(), "[General]\ndefaultVolume=0.5\nwebServiceBaseUrl=http://127.0.0.1:9/\n");
        settings.SetDefaultVolume(0.25);
        QVERIFY(settings.Save());
        QSettings raw(Path(), QSettings::IniFormat);
        QCOMPARE(raw.value("webServiceBaseUrl").toString(), QStringLiteral("http://127.0.0.1:9/"));
        QCOMPARE(raw.value("defaultVolume").toDouble(), 0.25);
        QVERIFY(ReadBack(Path()).startsWith("[General]"));
    }

    void never_show_values_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("show");

        // Text other than a false value shows the dialog, so "yes" works like "true". Letter case
        // does not matter for "false".
        QTest::newRow("true") << QByteArray("true") << true;
        QTest::newRow("yes") << QByteArray("yes") << true;
        QTest::newRow("false") << QByteArray("false") << false;
        QTest::newRow("FALSE") << QByteArray("FALSE") << false;
        QTest::newRow("zero") << QByteArray("0") << false;
        QTest::newRow("empty") << QByteArray("") << false;
    }

    void never_show_values()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, show);
        WriteFile(Path(), "[Dialogs]\nShowRehearsalNotice=" + stored + "\n");

        auto settings = Open(Path());
        QCOMPARE(settings->ShouldShowDialog("ShowRehearsalNotice"), show);
        // A dialog with no entry of its own is shown, whatever is stored for another one.
        QVERIFY(settings->ShouldShowDialog("ClickToolNotification"));
    }

    void never_show_choice_survives_a_restart()
    {
        {
            auto settings = Open(Path());
            QVERIFY(settings->ShouldShowDialog("ShowRehearsalNotice"));
            // There is no Save() after this: the choice has to be on disk by the time the object
            // is gone.
            settings->SetShowDialog("ShowRehearsalNotice", false);
        }
        auto reopened = Open(Path());
        QVERIFY(!reopened->ShouldShowDialog("ShowRehearsalNotice"));
        QVERIFY(reopened->ShouldShowDialog("ClickToolNotification"));
        QSettings raw(Path(), QSettings::IniFormat);
        // Read as a list to pin the stored form: one plain word, "false", and not several values.
        QCOMPARE(raw.value("Dialogs/ShowRehearsalNotice").toStringList(), QStringList{"false"});
    }
};

QTEST_GUILESS_MAIN(TestAppSettings)
#include "tst_app_settings.moc"
