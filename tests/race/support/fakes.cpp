/*
 * Implements the test doubles for the clock, the window and the file system, and the temporary
 * directory that tests write in. The clock's two sides share one wall reading: the monotonic side
 * measures how far that reading moved since it last looked, so deliberate jumps have to be hidden
 * from it. The display runs its hook first and then changes its mirrored state. The file system
 * sends its own calls and those of the files it opens through one counter, which decides whether a
 * call fails or goes on to the real system.
 */
#include "support/fakes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <utility>

#include "race/os/os.h"

namespace tavrel::testing {

namespace fs = std::filesystem;

namespace {

// The race record's paths are UTF-8 on every system.
fs::path FromUtf8(const std::string& path) { return fs::path(std::u8string(path.begin(), path.end())); }

// u8string() gives UTF-8 whatever the native path encoding is, which string() does not promise.
std::string ToUtf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace

TempDir::TempDir(const std::string& label) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x", random());
        const fs::path path = fs::temp_directory_path() / FromUtf8("tavrel-test-" + label + suffix);
        // False means the name is already taken, so the loop tries another suffix; other failures
        // throw from here.
        if (fs::create_directory(path)) {
            path_ = ToUtf8(path);
            return;
        }
    }
    throw std::runtime_error("no fresh temporary directory");
}

std::string TempDir::PathOf(const std::string& name) const { return JoinPath(path_, name); }

TempDir::~TempDir() {
    std::error_code ignored;
    // A test may have taken away the owner's rights to the directory, and its entries could then
    // not be removed. The error_code overloads keep this destructor from throwing.
    fs::permissions(FromUtf8(path_), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(FromUtf8(path_), ignored);
}

std::optional<std::string> TempDir::Read(const std::string& name) const {
    std::ifstream in(FromUtf8(PathOf(name)), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void TempDir::Write(const std::string& name, const std::string& content) const {
    std::ofstream(FromUtf8(PathOf(name)), std::ios::binary | std::ios::trunc) << content;
}

std::vector<std::string> TempDir::Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(FromUtf8(path_))) names.push_back(ToUtf8(entry.path().filename()));
    // directory_iterator gives no fixed order, so sorting lets tests compare the whole list.
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
constexpr std::int64_t kNanosecondsPerDay = std::int64_t{kSecondsPerDay} * kNanosecondsPerSecond;

std::int64_t NanosecondsIntoDay(const LocalTime& time) {
    // Widened before multiplying: late in the day the product is near 86,400,000,000,000, far
    // beyond a 32-bit int.
    return std::int64_t{time.timeOfDay} * kNanosecondsPerSecond + time.nanoseconds;
}

// Moves the reading by `nanoseconds`, into the day before or after when it
// passes a midnight.
void Move(LocalTime& time, std::int64_t nanoseconds) {
    const std::int64_t wall = LocalSeconds(time) * kNanosecondsPerSecond + time.nanoseconds + nanoseconds;
    std::int64_t seconds = wall / kNanosecondsPerSecond;
    // Division rounds toward zero, but the nanoseconds must end up in 0 to 999,999,999. For a wall
    // of -1, seconds goes from 0 to -1 and the remainder becomes 999,999,999.
    if (wall % kNanosecondsPerSecond < 0) --seconds;
    time = LocalTimeAt(seconds, static_cast<int>(wall - seconds * kNanosecondsPerSecond), time.utcOffset);
}

}  // namespace

void FakeClock::Set(int hours, int minutes, int seconds, int nanoseconds) {
    now.timeOfDay = hours * 3600 + minutes * 60 + seconds;
    now.nanoseconds = nanoseconds;
}

// Ignore() after the move makes the new wall reading the baseline, so the jump never counts as
// time passed on the monotonic clock.
void FakeClock::Step(std::chrono::nanoseconds step) {
    monotonic_.Now();  // the time that passed before the step
    Move(now, step.count());
    monotonic_.Ignore();
}

// The wall reading and its offset grow by the same amount, so the moment in UTC stays the same:
// 10:00 at +1 h becomes 11:00 at +2 h.
void FakeClock::ChangeOffset(std::chrono::seconds change) {
    Step(change);
    now.utcOffset += static_cast<int>(change.count());
}

void FakeClock::Pass(std::chrono::nanoseconds time) {
    // Counts earlier changes of the wall clock first, since Ignore() below would otherwise drop
    // them. Ignore() in turn keeps this move from being counted a second time beside Advance().
    monotonic_.Now();
    Move(now, time.count());
    monotonic_.Ignore();
    // A pass of a day or more would not show on the wall clock's time of day.
    monotonic_.Advance(time);
}

MonotonicTime FakeClock::FollowingClock::Now() {
    const std::int64_t wall = NanosecondsIntoDay(wall_.now);
    // The difference is taken modulo one day, so an earlier time of day means midnight was passed:
    // from 23:59:59 to 00:00:01 is -86,398 s, which becomes 2 s. Adding a day before the second
    // remainder keeps the result from being negative.
    const std::int64_t passed = ((wall - wallSeen_) % kNanosecondsPerDay + kNanosecondsPerDay) % kNanosecondsPerDay;
    now_ += std::chrono::nanoseconds(passed);
    wallSeen_ = wall;
    if (wall_.tick_.count() != 0) {
        Move(wall_.now, wall_.tick_.count());
        // The tick is added to now_ directly, so the baseline moves with it; otherwise the next
        // reading would count the tick again.
        wallSeen_ = NanosecondsIntoDay(wall_.now);
        now_ += wall_.tick_;
    }
    return now_;
}

void FakeClock::FollowingClock::Ignore() { wallSeen_ = NanosecondsIntoDay(wall_.now); }

// The question is recorded before the hooks run, and the queue is looked at after them, so a hook
// can still supply the answer.
StartupChoice FakeDisplay::AskStartOrResume(const std::function<void()>& whileAsking) {
    questions.push_back(Question::StartOrResume);
    if (whenAsked) whenAsked();
    if (runWhileAsking) whileAsking();
    if (beforeAnswer) beforeAnswer();
    if (startupChoices.empty()) return StartupChoice::NewRace;
    const StartupChoice choice = startupChoices.front();
    startupChoices.pop_front();
    return choice;
}

bool FakeDisplay::Confirm(Question question) {
    questions.push_back(question);
    if (confirmations.empty()) return true;
    const bool yes = confirmations.front();
    confirmations.pop_front();
    return yes;
}

void FakeDisplay::LinesInserted(int first, std::span<const std::string> texts) {
    // Runs before the change, so an onShow hook sees the list as it was.
    Shown();
    lines.insert(lines.begin() + first, texts.begin(), texts.end());
}

void FakeDisplay::LineRemoved(int index) {
    Shown();
    lines.erase(lines.begin() + index);
}

void FakeDisplay::LinesCleared() {
    Shown();
    lines.clear();
    // Clearing is the only list change that resets the selection here; after an insertion or
    // removal it keeps its index until SelectionSet() is called.
    selection = -1;
}

void FakeDisplay::LinesReplaced(int first, std::span<const std::string> texts) {
    Shown();
    // Overwrites in place without growing the list, so first plus the number of texts must not
    // exceed its size.
    std::copy(texts.begin(), texts.end(), lines.begin() + first);
}

void FaultyFileSystem::FailOn(Op op, int nth, std::errc error, bool partial) {
    calls_.clear();
    failOp_ = op;
    failAt_ = nth;
    error_ = error;
    partial_ = partial;
}

void FaultyFileSystem::ResetCounts() {
    calls_.clear();
    failOp_.reset();
}

int FaultyFileSystem::Calls(Op op) const {
    const auto found = calls_.find(op);
    return found == calls_.end() ? 0 : found->second;
}

// The hook runs before the call is counted, so a FailOn() made inside it already applies to this
// call. Only the exact nth call fails and later ones succeed again; with no op chosen, the empty
// failOp_ equals none.
bool FaultyFileSystem::Fails(Op op) {
    if (beforeCall_) beforeCall_(op);
    const int call = ++calls_[op];
    return failOp_ == op && call == failAt_;
}

std::error_code FaultyFileSystem::ReadFile(const std::string& path, std::string& content) {
    if (Fails(Op::Read)) return std::make_error_code(error_);
    return ForwardingFileSystem::ReadFile(path, content);
}

// A system file whose calls may fail as the file system was told.
class FaultyFileSystem::File final : public ForwardingFile {
public:
    // Keeps a reference to the file system, which must therefore outlive the file. The count goes
    // up here and comes down once, in Close() or, for a file never closed, in the destructor.
    File(FaultyFileSystem& fs, std::unique_ptr<WritableFile> file) : ForwardingFile(std::move(file)), fs_(fs) {
        ++fs_.openFiles_;
    }
    ~File() override {
        if (!closed_) --fs_.openFiles_;
    }

    std::error_code Size(std::uint64_t& size) override {
        if (fs_.Fails(Op::Size)) return fs_.Error();
        return ForwardingFile::Size(size);
    }

    std::error_code Write(std::string_view data) override {
        if (fs_.Fails(Op::Write)) {
            // Leaves a torn write behind: of "abcde", 5 / 2 = 2 bytes reach the file, yet the
            // caller gets the chosen error whatever the shorter write returned.
            if (fs_.partial_) ForwardingFile::Write(data.substr(0, data.size() / 2));
            return fs_.Error();
        }
        return ForwardingFile::Write(data);
    }

    std::error_code Truncate(std::uint64_t size) override {
        if (fs_.Fails(Op::Truncate)) return fs_.Error();
        return ForwardingFile::Truncate(size);
    }

    std::error_code Sync() override {
        if (fs_.Fails(Op::Sync)) return fs_.Error();
        return ForwardingFile::Sync();
    }

    std::error_code Close() override {
        // The file is closed even when the close reports a failure.
        closed_ = true;
        --fs_.openFiles_;
        // The real close comes first, so a failure chosen by the test does not leave the system's
        // file open.
        const std::error_code result = ForwardingFile::Close();
        if (fs_.Fails(Op::Close)) return fs_.Error();
        return result;
    }

private:
    FaultyFileSystem& fs_;
    bool closed_ = false;
};

std::error_code FaultyFileSystem::Open(const std::string& path, OpenMode mode, std::unique_ptr<WritableFile>& file) {
    // A chosen failure returns before the system is reached, so no file is created or changed, and
    // the caller's pointer is left alone.
    if (Fails(Op::Open)) return Error();
    std::unique_ptr<WritableFile> opened;
    if (const std::error_code error = ForwardingFileSystem::Open(path, mode, opened)) return error;
    file = std::make_unique<File>(*this, std::move(opened));
    return {};
}

std::error_code FaultyFileSystem::Identify(const std::string& path, Identity& identity) {
    if (Fails(Op::Identify)) return std::make_error_code(error_);
    return ForwardingFileSystem::Identify(path, identity);
}

std::error_code FaultyFileSystem::Rename(const std::string& from, const std::string& to) {
    // As with the other path calls, a chosen failure skips the real operation, so both names stay
    // as they were on disk.
    if (Fails(Op::Rename)) return std::make_error_code(error_);
    return ForwardingFileSystem::Rename(from, to);
}

std::error_code FaultyFileSystem::SyncDirectory(const std::string& dir) {
    if (Fails(Op::SyncDirectory)) return std::make_error_code(error_);
    return ForwardingFileSystem::SyncDirectory(dir);
}

std::error_code FaultyFileSystem::Remove(const std::string& path) {
    if (Fails(Op::Remove)) return std::make_error_code(error_);
    return ForwardingFileSystem::Remove(path);
}

std::error_code FaultyFileSystem::MakeDirectory(const std::string& path) {
    if (Fails(Op::MakeDirectory)) return std::make_error_code(error_);
    return ForwardingFileSystem::MakeDirectory(path);
}

}  // namespace tavrel::testing
