/*
 * Tests the enciphered file format from both ends: text is enciphered with a key pair, then read
 * back whole, damaged, or under other keys. Refusals are judged by the text of the SecurityError,
 * which ErrorOf turns into a string, so each kind of damage must be told apart by its message. The
 * slots share one key pair and one temporary folder but use different file names, so they do not
 * depend on each other's order. The last slot covers the derivation of transfer keys from that
 * same pair.
 */
#include "kivo_security/cipher_file_writer.h"
#include "kivo_security/key_data_file.h"
#include "kivo_security/security_error.h"
#include "kivo_security/transfer_keys.h"
#include "kivo_security/two_fish_cipher_stream.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <iterator>

using kivo_sec::DataVector;
using kivo_sec::KeyData;
using kivo_sec::SecurityError;
using kivo_sec::TwoFishCipherStream;

Q_DECLARE_METATYPE(std::string)

namespace {

// Gives an empty string for a file that cannot be opened, the same as for an empty file.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    // Truncating matters because the bad_files rows reuse one path: a shorter row must not keep
    // the tail of a longer one.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs `action` and returns the SecurityError text, or "" when nothing was thrown.
template <typename F>
std::string ErrorOf(F&& action)
{
    // Other exception types pass through and fail the running test.
    try {
        action();
    } catch (const SecurityError& error) {
        return error.what();
    }
    return {};
}

} // namespace

class TestCipherStream : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir_;
    // Made once per test object, so every slot can read what was written with it. Tests that need
    // other keys change a copy.
    KeyData keys_ = kivo_sec::KeyDataFile::Generate();

    std::string Path(const char* name) const { return dir_.filePath(name).toStdString(); }

private slots:
    void round_trip_data()
    {
        QTest::addColumn<std::string>("plain");
        QTest::newRow("empty") << std::string();
        QTest::newRow("one byte") << std::string("x");
        // The explicit length keeps the zeros; without it the string would end at the first one
        // and be empty.
        QTest::newRow("binary with zeros") << std::string("\0\1\2\0\xff", 5);
        QTest::newRow("one megabyte") << std::string(1 << 20, 'k');
    }

    void round_trip()
    {
        QFETCH(std::string, plain);
        const std::string path = Path("round.score");
        kivo_sec::CipherFileWriter::Write(path, plain, keys_);

        const std::string onDisk = ReadAll(path);
        // Only the megabyte row is long enough for this. A single byte could turn up in the
        // enciphered data by chance, and an empty string is found in any file.
        if (plain.size() > 16)
            QVERIFY(onDisk.find(plain.substr(0, 16)) == std::string::npos);

        TwoFishCipherStream stream(path, keys_.first, keys_.second);
        QCOMPARE(stream.GetStream().str(), plain);
    }

    void same_content_enciphers_differently_each_time()
    {
        // Equal text under equal keys must still differ, so something fresh has to enter each
        // call.
        QVERIFY(TwoFishCipherStream::Encode("same", keys_) != TwoFishCipherStream::Encode("same", keys_));
    }

    void bad_files_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected");
        // kinds: 0 flip a byte at `offset`, 1 cut to `offset` bytes, 2 wrong first block,
        // 3 wrong second block, 4 append a byte, 5 not enciphered at all
        QTest::addColumn<int>("offset");
        // The rows also pin which check speaks first: a changed length is reported as a truncated
        // file, not as a tampered one.
        QTest::newRow("tampered length") << 0 << "truncated" << 8;
        QTest::newRow("tampered key check") << 0 << "other keys" << 16;
        QTest::newRow("tampered iv") << 0 << "tampered" << 30;
        QTest::newRow("tampered text") << 0 << "tampered" << 100;
        // A negative offset stands for the last byte of the file.
        QTest::newRow("tampered tag") << 0 << "tampered" << -1;
        QTest::newRow("tampered format") << 0 << "newer format" << 4;
        QTest::newRow("truncated in the text") << 1 << "truncated" << 200;
        QTest::newRow("truncated in the header") << 1 << "truncated" << 20;
        // With no bytes left there is nothing to recognise the format by, so the message differs
        // from the other cuts.
        QTest::newRow("truncated to nothing") << 1 << "not an enciphered file" << 0;
        QTest::newRow("wrong first block") << 2 << "other keys" << 0;
        QTest::newRow("wrong second block") << 3 << "other keys" << 0;
        QTest::newRow("trailing data") << 4 << "damaged" << 0;
        QTest::newRow("plain file") << 5 << "not an enciphered file" << 0;
    }

    void bad_files()
    {
        QFETCH(int, kind);
        QFETCH(QString, expected);
        QFETCH(int, offset);
        const std::string path = Path("bad.score");
        // 300 bytes of text keep offset 100 and the cut at 200 inside the file.
        std::string bytes = TwoFishCipherStream::Encode(std::string(300, 'p'), keys_);
        KeyData keys = keys_;
        switch (kind) {
        case 0: {
            const std::size_t at = offset < 0 ? bytes.size() - 1 : static_cast<std::size_t>(offset);
            // Flipping one bit always changes the byte, whatever the enciphering produced there.
            bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
            break;
        }
        case 1: bytes.resize(static_cast<std::size_t>(offset)); break;
        case 2: keys.first[0] ^= 0x01; break;
        // The block keeps its bytes and only gains a trailing zero, so the key check must notice a
        // change of length too.
        case 3: keys.second.push_back(0); break;
        case 4: bytes.push_back('x'); break;
        case 5: bytes = "PNG and nothing else"; break;
        }
        WriteAll(path, bytes);
        const std::string error = ErrorOf([&] { TwoFishCipherStream(path, keys.first, keys.second); });
        QVERIFY2(QString::fromStdString(error).contains(expected), error.c_str());
        // The message has to name the file as well as the reason.
        QVERIFY2(QString::fromStdString(error).contains("bad.score"), error.c_str());
    }

    void missing_file_and_empty_keys()
    {
        QVERIFY(QString::fromStdString(ErrorOf([&] {
                    TwoFishCipherStream(Path("absent.score"), keys_.first, keys_.second);
                })).contains("cannot be opened"));
        QVERIFY(QString::fromStdString(ErrorOf([&] { TwoFishCipherStream::Encode("x", KeyData{}); }))
                    .contains("key data is empty"));
    }

    void failed_write_keeps_the_old_file()
    {
        const std::string path = Path("kept.score");
        kivo_sec::CipherFileWriter::Write(path, "old", keys_);
        // Empty keys make the second write throw. The old content must then still decipher, so a
        // failed write may not have touched the file.
        QVERIFY(!ErrorOf([&] { kivo_sec::CipherFileWriter::Write(path, "new", KeyData{}); }).empty());
        QCOMPARE(TwoFishCipherStream(path, keys_.first, keys_.second).GetStream().str(), std::string("old"));
    }

    void transfer_keys_depend_on_every_input()
    {
        const DataVector content = kivo_sec::RandomBytes(32);
        const KeyData base = kivo_sec::DeriveTransferKeys(keys_, content, "KVDL1");
        // Equal inputs give equal keys; without this the inequalities below would also hold for
        // random output.
        QCOMPARE(kivo_sec::DeriveTransferKeys(keys_, content, "KVDL1").first, base.first);
        QVERIFY(kivo_sec::DeriveTransferKeys(keys_, content, "KVDL2").first != base.first);
        QVERIFY(kivo_sec::DeriveTransferKeys(keys_, kivo_sec::RandomBytes(32), "KVDL1").second != base.second);
        KeyData other = keys_;
        // One flipped bit in the second block alone must change the result.
        other.second[3] ^= 0x10;
        QVERIFY(kivo_sec::DeriveTransferKeys(other, content, "KVDL1").second != base.second);
        // Four bytes of content are too few and are refused with a SecurityError.
        QVERIFY(!ErrorOf([&] { kivo_sec::DeriveTransferKeys(keys_, DataVector(4, 1), "KVDL1"); }).empty());
    }
};

QTEST_GUILESS_MAIN(TestCipherStream)
#include "tst_cipher_stream.moc"
