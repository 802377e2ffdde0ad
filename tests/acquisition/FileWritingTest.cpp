// The two ways the program writes files: whole (WholeFile: the old file or the new one, never a part)
// and by one writer (OutputLock: a second writer refused, a killed writer leaving nothing locked).
#include "acquisition/OutputLock.h"
#include "acquisition/WholeFile.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/QStringPrinting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace quorin {
namespace {

using testing::FileSizeLimit;

class FileWriting : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.filePath(name); }
    static QByteArray read(const QString& file) {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
    QStringList entries() const {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    QTemporaryDir dir;
};

const QByteArray oldText = "the file as it was\n";
const QByteArray newText = QByteArray(100000, 'n');

TEST_F(FileWriting, AWholeFileReplacesTheOldOneAndLeavesNoTemporaryFile) {
    ASSERT_TRUE(writeWholeFile(path("f.txt"), oldText).isEmpty());
    EXPECT_EQ(writeWholeFile(path("f.txt"), newText), QString());
    EXPECT_EQ(read(path("f.txt")), newText);
    EXPECT_EQ(entries(), QStringList{"f.txt"});
}

// As an editor saves: a file reached through a link is replaced where it is, the link stays, and the
// file keeps its permissions.
TEST_F(FileWriting, ALinkStaysALinkAndTheFileKeepsItsPermissions) {
    ASSERT_EQ(writeWholeFile(path("real.txt"), oldText), QString());
    ASSERT_EQ(::chmod(QFile::encodeName(path("real.txt")).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(path("real.txt"), path("link.txt")));
    EXPECT_EQ(writeWholeFile(path("link.txt"), newText), QString());
    EXPECT_TRUE(QFileInfo(path("link.txt")).isSymLink());
    EXPECT_EQ(read(path("real.txt")), newText);
    struct stat written {};
    ASSERT_EQ(::stat(QFile::encodeName(path("real.txt")).constData(), &written), 0);
    EXPECT_EQ(written.st_mode & 0777, 0640u);
    EXPECT_EQ(entries(), (QStringList{"link.txt", "real.txt"}));
}

// Each fault in the place of the file, or of the disk: what was there stays byte for byte, nothing else
// is left, and the message names the file and the system's reason.
struct FaultCase {
    const char* name;
    std::function<QString(const QTemporaryDir&)> place; // puts the fault in place; returns the file
    rlim_t room;                                        // bytes a file may take
    int reason;                                         // an errno, or 0: not a regular file
};

const FaultCase faultCases[] = {
    {"FullDisk",
     [](const QTemporaryDir& d) {
         writeWholeFile(d.filePath("f.txt"), oldText);
         return d.filePath("f.txt");
     },
     4096, EFBIG},
    {"MissingDirectory", [](const QTemporaryDir& d) { return d.filePath("missing/f.txt"); }, RLIM_INFINITY,
     ENOENT},
    {"DirectoryInItsPlace",
     [](const QTemporaryDir& d) {
         QDir(d.path()).mkpath("f.txt/kept");
         return d.filePath("f.txt");
     },
     RLIM_INFINITY, 0},
    // A renaming writer would put a plain file in the place of a device or a pipe behind a link.
    {"LinkToAPipe",
     [](const QTemporaryDir& d) {
         ::mkfifo(QFile::encodeName(d.filePath("pipe")).constData(), 0600);
         QFile::link(d.filePath("pipe"), d.filePath("f.txt"));
         return d.filePath("f.txt");
     },
     RLIM_INFINITY, 0},
    {"NameTooLong", [](const QTemporaryDir& d) { return d.filePath(QString(300, u'x')); }, RLIM_INFINITY,
     ENAMETOOLONG},
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class WholeFileFaults : public FileWriting, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(WholeFileFaults, LeaveWhatWasThereAndSayWhy) {
    const FaultCase& c = GetParam();
    const QString file = c.place(dir);
    const QStringList before = entries();
    const QFileInfo target(file);
    const QByteArray content = target.isFile() ? read(file) : QByteArray();
    QString error;
    {
        const FileSizeLimit limit(c.room);
        error = writeWholeFile(file, newText);
    }
    const QString reason = c.reason ? qt_error_string(c.reason) : QStringLiteral("not a regular file");
    EXPECT_EQ(error, QStringLiteral("Cannot write %1: %2").arg(file, reason));
    EXPECT_EQ(entries(), before);
    if (target.isFile()) {
        EXPECT_EQ(read(file), content);
    }
    EXPECT_EQ(QFileInfo(file).isSymLink(), target.isSymLink());
}

INSTANTIATE_TEST_SUITE_P(Faults, WholeFileFaults, ::testing::ValuesIn(faultCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Files that belong together: the second one failing leaves the first as it was too.
TEST_F(FileWriting, ASetIsReplacedWholeOrNotAtAll) {
    ASSERT_TRUE(writeWholeFiles({{path("a"), oldText}, {path("b"), oldText}}).isEmpty());
    QString error;
    {
        const FileSizeLimit limit(50000); // room for the first, not for the second
        error = writeWholeFiles({{path("a"), "small\n"}, {path("b"), newText}});
    }
    EXPECT_EQ(error, QStringLiteral("Cannot write %1: %2").arg(path("b"), qt_error_string(EFBIG)));
    EXPECT_EQ(read(path("a")), oldText);
    EXPECT_EQ(read(path("b")), oldText);
    EXPECT_EQ(writeWholeFiles({{path("a"), "a\n"}, {path("b"), "b\n"}}), QString());
    EXPECT_EQ(read(path("a")) + read(path("b")), "a\nb\n");
}

// ---- One writer per output.

// Also for a name of the longest a directory holds, which leaves no room for the lock file's suffix.
TEST_F(FileWriting, ASecondWriterIsRefusedUntilTheFirstLetsGo) {
    for (const QString& out : {path("run.h5"), path(QString(252, u'n') + ".h5")}) {
        {
            const OutputLock first(out);
            ASSERT_TRUE(first.held()) << first.error().toStdString();
            EXPECT_TRUE(QFileInfo::exists(OutputLock::lockFilePath(out)));
            const OutputLock second(out);
            EXPECT_FALSE(second.held());
            EXPECT_EQ(second.error(), out + " is being written by another program");
        }
        EXPECT_FALSE(QFileInfo::exists(OutputLock::lockFilePath(out))) << "the lock file is left behind";
        EXPECT_TRUE(OutputLock(out).held());
    }
    const OutputLock nowhere(path("missing/run.h5"));
    EXPECT_EQ(nowhere.error(), "Cannot write " + path("missing/run.h5") + ": " + qt_error_string(ENOENT));
}

// Another process holds the lock (flock(1), as any program may); killed with SIGKILL it leaves its lock
// file behind, which locks nothing: the next writer takes it over.
TEST_F(FileWriting, AKilledWriterLeavesNothingLocked) {
    const QString out = path("run.h5");
    QProcess other;
    other.start("flock", {"--no-fork", OutputLock::lockFilePath(out), "sleep", "60"}); // one process

    ASSERT_TRUE(other.waitForStarted());
    bool refused = false;
    for (int i = 0; i < 500 && !refused; ++i) {
        refused = !OutputLock(out).held();
        if (!refused)
            QTest::qWait(10);
    }
    ASSERT_TRUE(refused) << "the other program never held the lock";
    other.kill(); // SIGKILL
    ASSERT_TRUE(other.waitForFinished());
    ASSERT_TRUE(QFileInfo::exists(OutputLock::lockFilePath(out)));
    const OutputLock next(out);
    EXPECT_TRUE(next.held()) << next.error().toStdString();
}

} // namespace
} // namespace quorin
