// The operating system behind the race record: paths, replacing a file that
// someone else holds open.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "race/durable_folder.h"
#include "race/os/os.h"
#include "race/race_error.h"
#include "race/race_folder.h"
#include "race/race_recorder.h"
#include "support/fakes.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tavrel {
namespace {

using testing::FakeClock;
using testing::FakeDisplay;
using testing::TempDir;

std::filesystem::path FromUtf8(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

TEST(SystemFileSystem, ARaceInAFolderWithAccentedLetters) {
    TempDir dir("Wedstrijd Sint-Niklaas \xC3\xA9\xC3\xAB ");  // é ë
    FakeDisplay display;
    FakeClock clock;
    {
        RaceRecorder recorder(display, clock, clock.Monotonic(), SystemFileSystem(), dir.Path());
        recorder.PrepareRace();
        recorder.StartRace();
        clock.Set(10, 12, 7);
        recorder.RecordFinish("245");
        clock.Set(10, 12, 31);
        recorder.RecordFinish("");
        recorder.SelectPrevious();
        recorder.AttachBib("17");
    }
    EXPECT_EQ(dir.Read("start.txt"), "10:00:00\r\n");
    EXPECT_EQ(dir.Read("finish.txt"), "001  0:12:07  17\r\n002  0:12:31\r\n");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"finish.txt", "start.txt"}));

    FakeDisplay again;
    again.startupChoices.push_back(StartupChoice::Resume);
    RaceRecorder resumed(again, clock, clock.Monotonic(), SystemFileSystem(), dir.Path());
    resumed.PrepareRace();
    EXPECT_EQ(again.lines, (std::vector<std::string>{"001  0:12:07  17", "002  0:12:31"}));
}

TEST(SystemFileSystem, TheExecutableDirectoryHoldsTheTests) {
    std::string dir;
    ASSERT_FALSE(ThisSystem().ExecutableFolder(dir));
    ASSERT_FALSE(dir.empty());
    EXPECT_TRUE(std::filesystem::is_directory(FromUtf8(dir))) << dir;
    bool found = false;
    for (const auto& entry : std::filesystem::directory_iterator(FromUtf8(dir))) {
        found = found || entry.path().stem() == "race_tests";
    }
    EXPECT_TRUE(found) << dir;
}

TEST(SystemFileSystem, JoinPathUsesTheSystemsSeparator) {
#ifdef _WIN32
    EXPECT_EQ(ThisSystem().Kind(), SystemKind::Windows);
    EXPECT_EQ(JoinPath("C:\\Tavrel", "finish.txt"), "C:\\Tavrel\\finish.txt");
    EXPECT_EQ(JoinPath("C:\\", "finish.txt"), "C:\\finish.txt");
#else
    EXPECT_EQ(ThisSystem().Kind(), SystemKind::Posix);
    EXPECT_EQ(JoinPath("/opt/tavrel", "finish.txt"), "/opt/tavrel/finish.txt");
    EXPECT_EQ(JoinPath("/", "finish.txt"), "/finish.txt");
#endif
}

// Sets an environment variable for the test's length (nullptr: unset).
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        Set(value);
    }
    ~ScopedVariable() { Set(old_ ? old_->c_str() : nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void Set(const char* value) {
#ifdef _WIN32
        const std::wstring name(name_.begin(), name_.end());
        const std::wstring wide = value ? FromUtf8(value).wstring() : std::wstring();
        ::SetEnvironmentVariableW(name.c_str(), value ? wide.c_str() : nullptr);
#else
        if (value) {
            ::setenv(name_.c_str(), value, 1);
        } else {
            ::unsetenv(name_.c_str());
        }
#endif
    }

    std::string name_;
    std::optional<std::string> old_;
};

TEST(SystemFileSystem, TheEnvironmentAsTheProgramWasGivenIt) {
    const std::string deep = "C:\\" + std::string(300, 'd');  // longer than the first guess at its size
    const struct {
        const char* value;
        std::optional<std::string> expected;
    } cases[] = {
        {"C:\\Users\\Jos\xC3\xA9\\AppData\\Local", "C:\\Users\\Jos\xC3\xA9\\AppData\\Local"},
        {"/home/op", "/home/op"},
        {deep.c_str(), deep},
        {"", ""},
        {nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        const ScopedVariable variable("TAVREL_TEST_VARIABLE", c.value);
        EXPECT_EQ(ThisSystem().Variable("TAVREL_TEST_VARIABLE"), c.expected) << (c.value ? c.value : "unset");
    }
}

TEST(SystemFileSystem, FoldersAndTheDiskUnderThem) {
    TempDir dir;
    dir.Write("bestand", "tekst");
    SystemFacts& system = ThisSystem();
    EXPECT_TRUE(system.IsFolder(dir.Path()));
    EXPECT_FALSE(system.IsFolder(dir.PathOf("bestand")));
    EXPECT_FALSE(system.IsFolder(dir.PathOf("weg")));
    std::string text;
    EXPECT_FALSE(system.ReadText(dir.PathOf("bestand"), text));
    EXPECT_EQ(text, "tekst");

    SystemFacts::Disk disk;
    ASSERT_FALSE(system.DiskOf(dir.Path(), disk));
    EXPECT_GT(disk.freeBytes, 0U) << "the tests' own folder has room";
    ASSERT_TRUE(disk.sizeBytes) << "the tests' own disk tells its size";
    EXPECT_GE(*disk.sizeBytes, disk.freeBytes);
    EXPECT_EQ(system.DiskOf(dir.PathOf("weg"), disk), std::errc::no_such_file_or_directory);
#ifdef _WIN32
    const std::string temporary = system.TemporaryFolder();
    EXPECT_TRUE(system.IsFolder(temporary)) << temporary;
    EXPECT_NE(temporary.back(), '\\') << temporary;
#else
    EXPECT_EQ(system.TemporaryFolder(), "");
    EXPECT_EQ(system.KnownDocumentsFolder(), "");
    // Linux keeps /dev/shm in memory, on every system that has it.
    if (system.IsFolder("/dev/shm")) {
        ASSERT_FALSE(system.DiskOf("/dev/shm", disk));
        EXPECT_TRUE(disk.emptiedAtRestart);
    }
    // A file system that tells no size, as a FUSE one without a statfs of
    // its own: the kernel's /proc answers 0 blocks, 0 free.
    if (system.IsFolder("/proc/self")) {
        ASSERT_FALSE(system.DiskOf("/proc", disk));
        EXPECT_EQ(disk.sizeBytes, std::nullopt);
        EXPECT_EQ(disk.freeBytes, 0U);
        EXPECT_FALSE(disk.emptiedAtRestart);
    }
#endif
}

TEST(SystemFileSystem, TheDocumentsFolderIsTheUsersOwn) {
#ifdef _WIN32
    const std::string documents = DocumentsFolder(ThisSystem());
    EXPECT_TRUE(std::filesystem::is_directory(FromUtf8(documents))) << documents;
#else
    TempDir home, config;
    const std::string userDirs = "user-dirs.dirs";
    const std::string dotConfig = home.PathOf(".config");
    std::filesystem::create_directory(dotConfig);
    const auto write = [](const std::string& folder, const std::string& text) {
        std::ofstream(JoinPath(folder, "user-dirs.dirs")) << text;
    };
    const ScopedVariable noConfigHome("XDG_CONFIG_HOME", nullptr);
    const ScopedVariable homeVariable("HOME", home.Path().c_str());
    EXPECT_EQ(DocumentsFolder(ThisSystem()), home.Path()) << "no user-dirs file";
    write(dotConfig, "XDG_DOCUMENTS_DIR=\"$HOME/Documenten\"\n");
    EXPECT_EQ(DocumentsFolder(ThisSystem()), home.Path()) << "a documents folder that does not exist";
    std::filesystem::create_directory(home.PathOf("Documenten"));
    EXPECT_EQ(DocumentsFolder(ThisSystem()), home.PathOf("Documenten"));
    {
        const ScopedVariable configHome("XDG_CONFIG_HOME", config.Path().c_str());
        EXPECT_EQ(DocumentsFolder(ThisSystem()), home.Path()) << "XDG_CONFIG_HOME holds no user-dirs file";
        std::filesystem::create_directory(home.PathOf("Elders"));
        write(config.Path(), "XDG_DOCUMENTS_DIR=\"$HOME/Elders\"\n");
        EXPECT_EQ(DocumentsFolder(ThisSystem()), home.PathOf("Elders"));
    }
    {
        const ScopedVariable configHome("XDG_CONFIG_HOME", "relative");
        EXPECT_EQ(DocumentsFolder(ThisSystem()), home.PathOf("Documenten")) << "a relative XDG_CONFIG_HOME is ignored";
    }
    write(dotConfig, "XDG_DOCUMENTS_DIR=\"$(touch gemaakt)\"\n");
    EXPECT_EQ(DocumentsFolder(ThisSystem()), home.Path()) << "an untrusted value";
    std::ofstream(home.PathOf("bestand")) << "";
    write(dotConfig, "XDG_DOCUMENTS_DIR=\"$HOME/bestand\"\n");
    EXPECT_EQ(DocumentsFolder(ThisSystem()), home.Path()) << "a file is not a folder";
    for (const char* unusable : {"", "relative/home"}) {
        const ScopedVariable badHome("HOME", unusable);
        EXPECT_EQ(DocumentsFolder(ThisSystem()), "") << unusable;
    }
    const ScopedVariable noHome("HOME", nullptr);
    EXPECT_EQ(DocumentsFolder(ThisSystem()), "");
#endif
}

TEST(SystemFileSystem, MakeDirectoryCreatesOneLevelAndTakesAnExistingOne) {
    TempDir dir;
    const std::string made = dir.PathOf("tavrel");
    EXPECT_FALSE(SystemFileSystem().MakeDirectory(made));
    EXPECT_TRUE(std::filesystem::is_directory(FromUtf8(made)));
    EXPECT_FALSE(SystemFileSystem().MakeDirectory(made));
    EXPECT_EQ(SystemFileSystem().MakeDirectory(JoinPath(dir.PathOf("missing"), "tavrel")),
              std::errc::no_such_file_or_directory);
    dir.Write("file", "");
    EXPECT_TRUE(SystemFileSystem().MakeDirectory(dir.PathOf("file"))) << "a file is not a directory";
}

#ifdef _WIN32

// A finish file that another program holds open the way a virus scanner, an
// editor or a spreadsheet may.
class HeldFinishFile : public ::testing::Test {
protected:
    // Readers that let others write but not delete or replace the file.
    static constexpr DWORD kReadersAndWriters = FILE_SHARE_READ | FILE_SHARE_WRITE;

    void SetUp() override { dir.Write("finish.txt", kOld); }

    // Opens the file for reading, sharing it only as `share` allows.
    void Hold(DWORD share) {
        holder = ::CreateFileW(FromUtf8(dir.PathOf("finish.txt")).wstring().c_str(), GENERIC_READ, share, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    }

    // From another thread, lets go of the file a tenth of a second after the
    // first call of `op`: that call meets the held file, and the holder is
    // gone well before the write would give up.
    std::thread ReleaseAfterTheFirst(testing::FaultyFileSystem::Op op) {
        fs.BeforeEachCall([this, op](testing::FaultyFileSystem::Op called) {
            if (called != op) return;
            const std::lock_guard<std::mutex> lock(mutex);
            asked = true;
            askedChanged.notify_all();
        });
        return std::thread([this] {
            std::unique_lock<std::mutex> lock(mutex);
            askedChanged.wait_for(lock, std::chrono::seconds(30), [this] { return asked; });
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ::CloseHandle(holder);
        });
    }

    void ExpectFailureNamingTheFile(const std::function<void()>& write) {
        try {
            write();
            ADD_FAILURE() << "no error";
        } catch (const RaceError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(dir.PathOf("finish.txt")), std::string::npos) << message;
            EXPECT_GT(message.size(), message.find("mislukt: ") + 12) << "the system's reason: " << message;
        }
    }

    static constexpr const char* kOld = "001  0:12:07\r\n";
    static constexpr const char* kNew = "001  0:12:07  245\r\n";
    static constexpr const char* kAdded = "002  0:12:31\r\n";
    TempDir dir;
    DurableFolder file{SystemFileSystem(), dir.Path()};
    testing::FaultyFileSystem fs;  // only watches
    DurableFolder watched{fs, dir.Path()};
    HANDLE holder = INVALID_HANDLE_VALUE;
    std::mutex mutex;
    std::condition_variable askedChanged;
    bool asked = false;
};

// The holder lets go a tenth of a second after the replace asked for the
// rename: its first attempt meets the held file, and the holder is gone well
// before the replace would give up.
TEST_F(HeldFinishFile, AReplaceWaitsForAMomentaryHolder) {
    Hold(kReadersAndWriters);
    std::thread release = ReleaseAfterTheFirst(testing::FaultyFileSystem::Op::Rename);
    EXPECT_NO_THROW(watched.Replace("finish.txt", kNew));
    release.join();
    EXPECT_EQ(dir.Read("finish.txt"), kNew);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"finish.txt"}));
}

TEST_F(HeldFinishFile, AReplaceOfAFileThatStaysHeldFailsClearly) {
    Hold(kReadersAndWriters);
    ExpectFailureNamingTheFile([this] { file.Replace("finish.txt", kNew); });
    ::CloseHandle(holder);
    EXPECT_EQ(dir.Read("finish.txt"), kOld);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"finish.txt"})) << "the temporary file is removed";
}

// A holder that lets no one else write (a spreadsheet, say): the append
// waits for it.
TEST_F(HeldFinishFile, AnAppendWaitsForAHolderThatSharesOnlyReading) {
    Hold(FILE_SHARE_READ);
    std::thread release = ReleaseAfterTheFirst(testing::FaultyFileSystem::Op::Open);
    EXPECT_NO_THROW(watched.Append("finish.txt", kAdded));
    release.join();
    EXPECT_EQ(dir.Read("finish.txt"), std::string(kOld) + kAdded);
}

TEST_F(HeldFinishFile, AnAppendToAFileThatStaysHeldFailsClearly) {
    Hold(FILE_SHARE_READ);
    const auto begin = std::chrono::steady_clock::now();
    ExpectFailureNamingTheFile([this] { file.Append("finish.txt", kAdded); });
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(1500)) << "tried for a while";
    ::CloseHandle(holder);
    EXPECT_EQ(dir.Read("finish.txt"), kOld);
}

// Other programs may read a race file at any time, also while it is written.
// (A reader that holds it open stops a replace all the same: Windows renames
// over no open file; the replace waits for it as above.)
TEST_F(HeldFinishFile, TheFileCanBeReadWhileItIsWritten) {
    Hold(FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    EXPECT_NO_THROW(file.Append("finish.txt", kAdded));
    ::CloseHandle(holder);
    EXPECT_EQ(dir.Read("finish.txt"), std::string(kOld) + kAdded);

    std::unique_ptr<WritableFile> writing;
    ASSERT_FALSE(SystemFileSystem().Open(dir.PathOf("finish.txt"), FileSystem::OpenMode::AppendExisting, writing));
    const HANDLE reader =
        ::CreateFileW(FromUtf8(dir.PathOf("finish.txt")).wstring().c_str(), GENERIC_READ,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE) << "a reader while the program writes";
    if (reader != INVALID_HANDLE_VALUE) ::CloseHandle(reader);
    EXPECT_FALSE(writing->Close());
}

#endif

}  // namespace
}  // namespace tavrel
