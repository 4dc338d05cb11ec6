/*
 * Tests how a pair of key blocks is stored on disk: what is written must read back equal, and the
 * file must be open to its owner alone. Malformed files are put together by hand, byte by byte,
 * and each must raise a SecurityError that names its kind of damage. Every slot works on its own
 * file in a shared temporary folder.
 */
#include "kivo_security/key_data_file.h"
#include "kivo_security/security_error.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <fstream>

using kivo_sec::KeyData;
using kivo_sec::KeyDataFile;

class TestKeyDataFile : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir_;

    std::string Path(const char* name) const { return dir_.filePath(name).toStdString(); }

private slots:
    void round_trip_with_owner_only_permissions()
    {
        const std::string path = Path("show.keydata");
        const KeyData keys = KeyDataFile::Generate();
        QCOMPARE(keys.first.size(), std::size_t(32));
        QVERIFY(keys.first != keys.second);
        KeyDataFile::Write(path, keys);

        struct stat info {};
        QCOMPARE(::stat(path.c_str(), &info), 0);
        // The mask drops the file type bits that st_mode also holds.
        QCOMPARE(info.st_mode & 0777, mode_t(0600));

        const KeyData read = KeyDataFile::Read(path);
        QCOMPARE(read.first, keys.first);
        QCOMPARE(read.second, keys.second);

        // Replacing keeps the file owner-only.
        KeyDataFile::Write(path, KeyDataFile::Generate());
        QCOMPARE(::stat(path.c_str(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
    }

    void bad_files_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        // A sound file of 16 bytes: the magic and a format byte, then two blocks, each a four-byte
        // little-endian length and its data. Explicit lengths keep the zeros inside the literals.
        const QByteArray good = QByteArray("KVKD\x01", 5) + QByteArray("\x02\0\0\0", 4) + "ab"
            + QByteArray("\x01\0\0\0", 4) + "c";
        QTest::newRow("empty") << QByteArray() << "not a key data file";
        QTest::newRow("other magic") << QByteArray("PK\x03\x04\x01") << "not a key data file";
        // Byte 4 is the format number, raised here from 1 to 2 on a copy.
        QTest::newRow("newer format") << QByteArray(good).replace(4, 1, "\x02") << "newer format";
        // Seven bytes end two bytes into the first length.
        QTest::newRow("cut in a length") << good.left(7) << "truncated";
        // Drops the "c", so the second length promises one byte more than there is.
        QTest::newRow("cut in a block") << good.left(good.size() - 1) << "truncated";
        QTest::newRow("trailing bytes") << good + "z" << "damaged";
        QTest::newRow("zero-length block") << QByteArray("KVKD\x01", 5) + QByteArray(4, '\0') << "damaged";
    }

    void bad_files()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        const std::string path = Path("bad.keydata");
        {
            // The scope closes the stream, so the bytes are on disk before the read.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(bytes.constData(), bytes.size());
        }
        try {
            KeyDataFile::Read(path);
            QFAIL("no error");
        } catch (const kivo_sec::SecurityError& error) {
            QVERIFY2(QString(error.what()).contains(expected), error.what());
        }
    }

    void good_small_file_reads()
    {
        const std::string path = Path("small.keydata");
        // Blocks need not have the 32 bytes of generated keys, nor equal lengths.
        KeyDataFile::Write(path, KeyData{{'a', 'b'}, {'c'}});
        const KeyData keys = KeyDataFile::Read(path);
        QCOMPARE(keys.first.size(), std::size_t(2));
        QCOMPARE(keys.second.at(0), std::uint8_t('c'));
    }

    void missing_file()
    {
        QVERIFY_THROWS_EXCEPTION(kivo_sec::SecurityError, KeyDataFile::Read(Path("none.keydata")));
    }
};

QTEST_GUILESS_MAIN(TestKeyDataFile)
#include "tst_key_data_file.moc"
