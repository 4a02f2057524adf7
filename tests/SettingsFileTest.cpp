/*
 * Tests the reading and writing of the one-word settings files. FirstField takes the first field
 * out of raw bytes. ReadFirstField opens a path and gives an empty optional for a missing file, an
 * empty file, a directory or a FIFO. WriteRecord replaces a file with one quoted, CRLF-ended
 * record. The fixture tests drive the settings dialog through startup and apbtn, checking which
 * words are read, what is written to settings.ini and config.ini, and that a failed write keeps
 * the old file and prints one line per file on standard error, which StandardError captures.
 */
#include "Fixture.h"
#include "ui/SettingsFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Passes the string's size as well as its data, so an embedded NUL, as in the withNul case, is not
// taken as the end of the input.
QString Field(const std::string& bytes)
{
    return SettingsFile::FirstField(bytes.data(), bytes.size(), true);
}

// What is printed on standard error while it lives, through a pipe: a file
// would be held to the same size limit as the file being written.
class StandardError {
public:
    // Flushes first so text buffered before the capture still goes to the real stream; saved_
    // keeps the old descriptor 2 for Restore. If pipe fails, descriptor 2 is left alone.
    StandardError()
    {
        std::fflush(stderr);
        saved_ = ::dup(2);
        if (::pipe(pipe_) == 0)
            ::dup2(pipe_[1], 2);
    }
    ~StandardError()
    {
        // Restore returns at once once saved_ is -1, so calling it here after NotSaved does
        // nothing more.
        Restore();
        if (pipe_[0] >= 0)
            ::close(pipe_[0]);
    }
    // The lines printed that tell of a setting not kept.
    QStringList NotSaved()
    {
        // Restoring first closes every write end of the pipe, so read reaches end-of-file once the
        // captured text is drained instead of waiting for more.
        Restore();
        QByteArray printed;
        char chunk[4096];
        ssize_t n;
        while ((n = ::read(pipe_[0], chunk, sizeof chunk)) > 0)
            printed.append(chunk, n);
        // Only lines holding the " was not saved: " marker are kept, so other text printed during
        // the capture is dropped.
        return QString::fromLocal8Bit(printed)
            .split(QLatin1Char('\n'))
            .filter(QStringLiteral(" was not saved: "));
    }

private:
    void Restore()
    {
        if (saved_ < 0)
            return;
        // Flushes again so text still held by stdio reaches the pipe before descriptor 2 points
        // back to the real stream.
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        ::close(pipe_[1]);
        saved_ = -1;
    }
    int saved_ = -1;
    // pipe_[0] is the read end, drained by NotSaved and closed by the destructor; pipe_[1] is the
    // write end, closed by Restore.
    int pipe_[2] = {-1, -1};
};

// A quoted field loses its quotes but keeps inner commas, case and trailing blanks; a bare field
// ends at the first comma or line end; leading blanks are skipped.
TEST(SettingsFileReader, TakesTheFirstFieldOfTheFirstLine)
{
    EXPECT_EQ(Field("\"Use Bar\"\r\n"), QStringLiteral("Use Bar"));
    EXPECT_EQ(Field("Use Bar"), QStringLiteral("Use Bar")) << "a bare word alone";
    EXPECT_EQ(Field("Use Bar\r\n"), QStringLiteral("Use Bar"));
    EXPECT_EQ(Field("\"Use Bar\",and more"), QStringLiteral("Use Bar"));
    EXPECT_EQ(Field("\"Use Bar\"\r\n\"Use System Tray Icon\"\r\n"), QStringLiteral("Use Bar"));
    EXPECT_EQ(Field("Use Bar,Use System Tray Icon"), QStringLiteral("Use Bar"));
    EXPECT_EQ(Field("   \"Pink Lights\"\r\n"), QStringLiteral("Pink Lights")) << "leading blanks skipped";
    EXPECT_EQ(Field("\"a, b\"\r\n"), QStringLiteral("a, b")) << "commas inside quotes stay";
    EXPECT_EQ(Field("\"Use bar\"\r\n"), QStringLiteral("Use bar")) << "case is kept as read";
    EXPECT_EQ(Field("\"Use Bar \"\r\n"), QStringLiteral("Use Bar "));
    // A CRLF at the very start gives an empty field; the second line is not looked at.
    EXPECT_EQ(Field("\r\n\"Use Bar\""), QString()) << "an empty first line";
}

TEST(SettingsFileReader, WhatTheWriterNeverWritesMatchesNoWord)
{
    // With no closing quote, the quote character stays and the rest of the line comes back as it
    // is.
    EXPECT_EQ(Field("\"Use Bar"), QStringLiteral("\"Use Bar")) << "unterminated quote";
    const std::string withNul("\"Use\0Bar\"", 9);
    EXPECT_EQ(Field(withNul), QString::fromLatin1("Use\0Bar", 7));
    // Bytes outside printable text come back one for one, as Latin-1 characters.
    EXPECT_EQ(Field("\x01\xff\xfe\"junk"), QString::fromLatin1("\x01\xff\xfe\"junk"));
    const std::string longLine(600, 'x');
    // Only the 512 bytes passed are looked at; with no line end among them, all 512 come back.
    EXPECT_EQ(SettingsFile::FirstField(longLine.data(), 512, false), QString(512, QLatin1Char('x')))
        << "a line that does not end within what is read";
}

class SettingsFiles : public MonitorTest {
protected:
    QString Path(const char* name) { return folder.filePath(QLatin1String(name)); }
    void Write(const char* name, const QByteArray& bytes)
    {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray Read(const char* name)
    {
        QFile f(Path(name));
        // The marker text makes a missing file show up in a failed expectation instead of
        // comparing equal to empty bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

TEST_F(SettingsFiles, ReaderOpensFilesAndGivesUpSilently)
{
    EXPECT_FALSE(SettingsFile::ReadFirstField(Path("missing.ini")).has_value());
    Write("empty.ini", "");
    EXPECT_FALSE(SettingsFile::ReadFirstField(Path("empty.ini")).has_value());
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("dir.ini")));
    EXPECT_FALSE(SettingsFile::ReadFirstField(Path("dir.ini")).has_value());
    Write("two.ini", "\"Green Lights\"\r\n\"Pink Lights\"\r\n");
    EXPECT_EQ(SettingsFile::ReadFirstField(Path("two.ini")), QStringLiteral("Green Lights"));

    // Ten MiB with no line end. The reader has to stop after a bounded read, so the result has at
    // most 512 characters and arrives within a second.
    Write("huge.ini", QByteArray(10 * 1024 * 1024, 'u'));
    QElapsedTimer clock;
    clock.start();
    const auto huge = SettingsFile::ReadFirstField(Path("huge.ini"));
    EXPECT_LT(clock.elapsed(), 1000);
    ASSERT_TRUE(huge.has_value());
    EXPECT_LE(huge->size(), 512);
}

TEST_F(SettingsFiles, WriterMakesTheExactRecords)
{
    // Each size is the word plus two quotes plus CR LF. For Use Bar: 7 + 2 + 2 = 11.
    const struct {
        const char* word;
        int size;
    } cases[] = {{"Blue Lights", 15},
                 {"Green Lights", 16},
                 {"Pink Lights", 15},
                 {"Use System Tray Icon", 24},
                 {"Use Bar", 11}};
    for (const auto& c : cases) {
        ASSERT_TRUE(SettingsFile::WriteRecord(Path("x.ini"), QLatin1String(c.word)));
        const QByteArray bytes = Read("x.ini");
        EXPECT_EQ(bytes, QByteArray("\"") + c.word + "\"\r\n");
        EXPECT_EQ(bytes.size(), c.size);
    }
    // Only the target remains after every write, so any temporary file WriteRecord uses is gone.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList({"x.ini"})) << "no temporary left";
}

TEST_F(SettingsFiles, FolderThatCannotBeWrittenClosesAndSaysSoOnStandardErrorOnly)
{
    // Both writes fail here whatever user runs the test.
    platform.appPath = QStringLiteral("/proc/self"); // not writable, not even by root
    settings& d = settings::Instance();
    d.show();
    d.gl->click();
    StandardError printed;
    // apbtn still closes the dialog when both writes fail, and no message box is raised.
    d.apbtn->click();
    const QStringList said = printed.NotSaved();
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(platform.boxes.empty());
    // One line a file, naming it and why.
    ASSERT_EQ(said.size(), 2) << said.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("Corvane: /proc/self/settings.ini was not saved: ")))
        << said[0].toStdString();
    EXPECT_TRUE(said[1].startsWith(QStringLiteral("Corvane: /proc/self/config.ini was not saved: ")))
        << said[1].toStdString();
    // WriteRecord itself returns false both for the unwritable folder and for a folder that does
    // not exist.
    EXPECT_FALSE(SettingsFile::WriteRecord(QStringLiteral("/proc/self/settings.ini"), QStringLiteral("x")));
    EXPECT_FALSE(SettingsFile::WriteRecord(folder.filePath(QStringLiteral("no/such/folder.ini")),
                                           QStringLiteral("x")));
}

TEST_F(SettingsFiles, NoFilesGiveTheDefaultsAndCloseWritesThem)
{
    // With neither file present, bl and si are chosen and no Form2 is loaded; apbtn then writes
    // the default words to both files.
    SetTotals(10, 10);
    Start();
    settings& d = settings::Instance();
    EXPECT_TRUE(d.bl->Value());
    EXPECT_TRUE(d.si->Value());
    EXPECT_EQ(Form2::IfLoaded(), nullptr) << "no bar in tray mode";
    d.apbtn->click();
    EXPECT_EQ(Read("settings.ini"), QByteArray("\"Blue Lights\"\r\n"));
    EXPECT_EQ(Read("config.ini"), QByteArray("\"Use System Tray Icon\"\r\n"));
}

TEST_F(SettingsFiles, StoredPinkAndBarShowTheBarDuringStartUp)
{
    // The stored words select pl and ub. While the bar is used, the three light buttons are
    // disabled, and Text1 and Text2 show the words read.
    Write("settings.ini", "\"Pink Lights\"\r\n");
    Write("config.ini", "\"Use Bar\"\r\n");
    SetTotals(10, 10);
    Form1& f = Start();
    settings& d = settings::Instance();
    EXPECT_TRUE(d.pl->Value());
    EXPECT_FALSE(d.bl->Value());
    EXPECT_TRUE(d.ub->Value());
    EXPECT_FALSE(d.si->Value());
    EXPECT_FALSE(d.pl->isEnabled() || d.gl->isEnabled() || d.bl->isEnabled());
    ASSERT_NE(Form2::IfLoaded(), nullptr);
    EXPECT_TRUE(Form2::Instance().isVisible());
    EXPECT_EQ(d.Text1.text(), QStringLiteral("Pink Lights"));
    EXPECT_EQ(d.Text2.text(), QStringLiteral("Use Bar"));

    // The icon entry is added without a picture, and the first tick removes it.
    ASSERT_GE(platform.shellCalls.size(), 2u);
    // Startup deletes any old icon entry and then adds one with a null hIcon; the first Timer1
    // tick removes it.
    EXPECT_EQ(platform.shellCalls[0].message, NIM_DELETE);
    EXPECT_EQ(platform.shellCalls[1].message, NIM_ADD);
    EXPECT_EQ(platform.shellCalls[1].data.hIcon, nullptr);
    f.Timer1->Tick();
    EXPECT_FALSE(platform.iconPresent);

    // Clicking si goes back to the tray, and the next tick sets the icon; the test expects index 9
    // there for pink.
    d.si->click();
    f.Timer1->Tick();
    EXPECT_EQ(IconIndex(platform.icon), 9) << "pink once back in the tray";
}

TEST_F(SettingsFiles, UnknownWordKeepsTheDefaultAndIsWrittenBack)
{
    // Green Lights is understood unquoted. Lower-case use bar matches no word, so si keeps its
    // default, yet Text2 shows the text read and apbtn writes it back unchanged.
    Write("settings.ini", "Green Lights\r\n"); // unquoted: still understood
    Write("config.ini", "\"use bar\"\r\n");
    Start();
    settings& d = settings::Instance();
    EXPECT_TRUE(d.gl->Value());
    EXPECT_TRUE(d.si->Value());
    EXPECT_EQ(d.Text2.text(), QStringLiteral("use bar"));
    d.apbtn->click();
    EXPECT_EQ(Read("settings.ini"), QByteArray("\"Green Lights\"\r\n"));
    EXPECT_EQ(Read("config.ini"), QByteArray("\"use bar\"\r\n"));
}

TEST_F(SettingsFiles, HostileFilesStartWithTheDefaults)
{
    // Control bytes and an unterminated quote in settings.ini, and a directory named config.ini:
    // neither gives a known word, so both defaults hold.
    Write("settings.ini", QByteArray("\x00\x01\x02\xff\"Pink", 9));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("config.ini")));
    Start();
    settings& d = settings::Instance();
    EXPECT_TRUE(d.bl->Value());
    EXPECT_TRUE(d.si->Value());
    EXPECT_EQ(d.Text2.text(), QStringLiteral("Use System Tray Icon"));
}

TEST_F(SettingsFiles, FailedWriteKeepsThePreviousFile)
{
    Write("settings.ini", "\"Pink Lights\"\r\n");
    // A file-size limit makes the write fail part-way, as a full disk does.
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 8;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    StandardError printed;
    const bool written = SettingsFile::WriteRecord(Path("settings.ini"), QStringLiteral("Green Lights"));
    const QStringList said = printed.NotSaved();
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(written);
    // Exactly one line, naming the path and the strerror text for EFBIG.
    EXPECT_EQ(said,
              QStringList(QStringLiteral("Corvane: %1 was not saved: %2")
                              .arg(Path("settings.ini"), QString::fromLocal8Bit(std::strerror(EFBIG)))));
    EXPECT_EQ(Read("settings.ini"), QByteArray("\"Pink Lights\"\r\n"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList({"settings.ini"}))
        << "no temporary left";
}

TEST_F(SettingsFiles, OnlyRegularFilesAreReadOrReplaced)
{
    // settings.ini a FIFO with a word waiting in it; config.ini a link to a
    // regular file elsewhere.
    const QByteArray fifo = QFile::encodeName(Path("settings.ini"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0644), 0);
    // O_RDWR keeps a writer on the FIFO, so an open for reading does not wait, and O_NONBLOCK
    // keeps this open from waiting too.
    const int pipe = ::open(fifo.constData(), O_RDWR | O_NONBLOCK); // keeps a writer, so nothing blocks
    ASSERT_GE(pipe, 0);
    const QByteArray waiting("\"Pink Lights\"\r\n");
    ASSERT_EQ(::write(pipe, waiting.constData(), waiting.size()), waiting.size());
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("real")));
    Write("real/mode.ini", "\"Use Bar\"\r\n");
    ASSERT_TRUE(QFile::link(Path("real/mode.ini"), Path("config.ini")));

    ::alarm(20); // a reader that waits on the FIFO ends the test here
    Start();
    ::alarm(0);
    settings& d = settings::Instance();
    EXPECT_TRUE(d.bl->Value()) << "a FIFO reads as a missing file";
    EXPECT_TRUE(d.ub->Value()) << "a link to a regular file is read";
    // gl and si are changed so that apbtn has new words to write under both names.
    d.gl->click();
    d.si->click();
    d.apbtn->click();

    struct stat st {};
    ASSERT_EQ(::lstat(fifo.constData(), &st), 0);
    // The file is still a FIFO after apbtn; the streamed text is the message shown if it is not.
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
    char left[64] = {};
    // Only the word written at the start is in the FIFO, so the writer put nothing into it.
    EXPECT_EQ(::read(pipe, left, sizeof left), waiting.size()) << "nothing was written into the FIFO";
    EXPECT_EQ(QByteArray(left), waiting);
    ::close(pipe);
    // config.ini stays a link, and the new word goes into the file it points to.
    EXPECT_EQ(QFileInfo(Path("config.ini")).symLinkTarget(), Path("real/mode.ini")) << "the link stays";
    EXPECT_EQ(Read("real/mode.ini"), QByteArray("\"Use System Tray Icon\"\r\n"));

    // A link into a folder that does not exist makes WriteRecord fail without creating that
    // folder.
    ASSERT_TRUE(QFile::link(Path("nowhere/x.ini"), Path("dangling.ini")));
    EXPECT_FALSE(SettingsFile::WriteRecord(Path("dangling.ini"), QStringLiteral("x")));
    EXPECT_FALSE(QFileInfo::exists(Path("nowhere")));
}

} // namespace
