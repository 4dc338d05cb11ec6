/*
 * Checks a reader that accepts only regular files up to a size cap and reports each refusal as a
 * FileReadError with a kind. Files are made in a temporary folder per test, then read either in
 * one call or in steps: open, size, read, or release of the descriptor. Reads of planted files run
 * through a child with a deadline, because a reader that blocks would otherwise stall the whole
 * test run. The remaining tests call the reader directly.
 */
#include "kit/regular_file.h"

#include "bounded_child.h"
#include "planted_files.h"

#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

using test_support::Planted;

namespace {

// The cap is inclusive: 4096 bytes are read, 4097 are refused.
constexpr std::uint64_t kCap = 4096;
constexpr int kDeadlineMs = 5000;

std::filesystem::path PathOf(const QString& path)
{
    // encodeName gives the bytes Qt itself uses for the file name, so the reader opens the same
    // file that the test created.
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// The reader's outcome as text: "read <n>" or the kind and reason it gave.
std::string Outcome(const std::filesystem::path& path, std::uint64_t cap)
{
    // Success and refusal both become text because text is what the child run hands back. The kind
    // is written as its number, which the test builds its expected prefix from.
    try {
        return "read " + std::to_string(kit::ReadRegularFile(path, cap).size());
    } catch (const kit::FileReadError& failure) {
        return "refused " + std::to_string(static_cast<int>(failure.kind())) + ": " + failure.what();
    }
}

} // namespace

class TestRegularFile : public QObject {
    Q_OBJECT

private slots:
    void plantedFileIsRefusedAtOnce_data();
    void plantedFileIsRefusedAtOnce();
    void regularFileIsReadWhole_data();
    void regularFileIsReadWhole();
    void linkToRegularFileIsRead();
    void missingFileSaysSo();
    void fileThatGrewPastCapIsRefused();
    void descriptorCanBeHandedOn();
};

void TestRegularFile::plantedFileIsRefusedAtOnce_data()
{
    // One byte over the cap, the smallest size that must be refused.
    test_support::AddPlantedRows(kCap + 1);
}

void TestRegularFile::plantedFileIsRefusedAtOnce()
{
    QFETCH(Planted, planted);
    QFETCH(qint64, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.kivo"));
    QVERIFY(test_support::Plant(path, planted, bytes));

    // The lambda returns in both outcomes, so an unfinished child means a read that hung and not
    // one that refused.
    const test_support::ChildOutcome outcome =
        test_support::RunInChild([&] { return Outcome(PathOf(path), kCap); }, kDeadlineMs);
    QVERIFY2(outcome.finished, "the read did not return");
    const QString text = QString::fromStdString(outcome.text);
    // Only the oversize file is a regular one, so it alone is refused for its size; all other
    // plants must be refused for what they are.
    const int kind = static_cast<int>(planted == Planted::Oversize ? kit::FileReadError::Kind::TooLarge
                                                                    : kit::FileReadError::Kind::NotRegular);
    // The colon ends the number, so that kind 1 would not match a text starting with "refused 10".
    QVERIFY2(text.startsWith(QStringLiteral("refused %1: ").arg(kind)), qPrintable(text));
    if (planted == Planted::Folder)
        QVERIFY2(text.contains(QLatin1String("folder")), qPrintable(text));
    if (planted == Planted::Oversize)
        QVERIFY2(text.contains(QLatin1String("4097 bytes, more than the 4096 bytes allowed")), qPrintable(text));
}

void TestRegularFile::regularFileIsReadWhole_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("empty") << 0;
    QTest::newRow("small") << 17;
    QTest::newRow("at the cap") << int(kCap);
}

void TestRegularFile::regularFileIsReadWhole()
{
    QFETCH(int, size);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data"));
    QByteArray content(size, '\0');
    // The values wrap at 256, so index 37 gives 259 and is stored as 3. As 7 and 256 share no
    // factor, the largest row contains every byte value, nul and line ends included, and a read
    // that altered or stopped at one would show.
    for (int i = 0; i < size; ++i)
        content[i] = static_cast<char>(i * 7);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == size);
    file.close();
    const std::string read = kit::ReadRegularFile(PathOf(path), kCap);
    QCOMPARE(QByteArray::fromStdString(read), content);
}

void TestRegularFile::linkToRegularFileIsRead()
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("real")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("abc") == 3);
    file.close();
    // On Unix this makes a symbolic link; the check for a regular file has to apply to its target.
    QVERIFY(QFile::link(file.fileName(), dir.filePath(QStringLiteral("link"))));
    QCOMPARE(kit::ReadRegularFile(PathOf(dir.filePath(QStringLiteral("link"))), kCap), std::string("abc"));
}

void TestRegularFile::missingFileSaysSo()
{
    QTemporaryDir dir;
    try {
        kit::ReadRegularFile(PathOf(dir.filePath(QStringLiteral("none"))), kCap);
        // Reached only if the call above did not throw.
        QFAIL("a missing file was read");
    } catch (const kit::FileReadError& failure) {
        QCOMPARE(failure.kind(), kit::FileReadError::Kind::Missing);
    }
}

// The size is taken at the open; what is appended after it still counts.
void TestRegularFile::fileThatGrewPastCapIsRefused()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("growing"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(100, 'a')) == 100);
    // Without the flush the 100 bytes could still sit in QFile's buffer, and the size taken at the
    // open would be 0.
    file.flush();
    kit::RegularFile opened = kit::RegularFile::Open(PathOf(path), kCap);
    QCOMPARE(opened.Size(), std::uint64_t(100));
    // The file now holds 100 + 4096 = 4196 bytes, though it was within the cap when opened.
    QVERIFY(file.write(QByteArray(int(kCap), 'b')) == qint64(kCap));
    file.close();
    try {
        opened.ReadAll();
        QFAIL("a file past its cap was read");
    } catch (const kit::FileReadError& failure) {
        QCOMPARE(failure.kind(), kit::FileReadError::Kind::TooLarge);
    }
}

void TestRegularFile::descriptorCanBeHandedOn()
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("data")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("xyz") == 3);
    file.close();
    // The RegularFile is a temporary and is gone after this statement. Release must hand over the
    // descriptor still open, and from here the test has to close it.
    const int fd = kit::RegularFile::Open(PathOf(file.fileName()), kCap).Release();
    QVERIFY(fd >= 0);
    // Blocking again, for readers that take the descriptor.
    QCOMPARE(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    char read[4] = {};
    // Four bytes are asked for and three come back: the descriptor stands at the start of the file
    // and nothing follows the content.
    QCOMPARE(::read(fd, read, sizeof read), ssize_t(3));
    QCOMPARE(QByteArray(read, 3), QByteArray("xyz"));
    ::close(fd);
}

QTEST_APPLESS_MAIN(TestRegularFile)
#include "tst_regular_file.moc"
