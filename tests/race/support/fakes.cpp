#include "support/fakes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "race/os.h"

namespace tavrel::testing {

namespace fs = std::filesystem;

namespace {

// The race record's paths are UTF-8 on every system.
fs::path FromUtf8(const std::string& path) { return fs::path(std::u8string(path.begin(), path.end())); }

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
    std::sort(names.begin(), names.end());
    return names;
}

Answer FakeDisplay::ConfirmBox(std::string_view text, std::string_view title, Buttons buttons, Icon icon) {
    questions.push_back({std::string(text), std::string(title), buttons, icon});
    if (!answers.empty()) {
        const Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    return buttons == Buttons::OkCancel ? Answer::Ok : Answer::Yes;
}

void FakeDisplay::LineInserted(int index, std::string_view text) {
    lines.insert(lines.begin() + index, std::string(text));
}

void FakeDisplay::LineRemoved(int index) { lines.erase(lines.begin() + index); }

void FakeDisplay::LineReplaced(int index, std::string_view text) {
    lines[static_cast<std::size_t>(index)] = std::string(text);
}

void FaultyFileSystem::FailOn(Op op, int nth, std::errc error, bool partial) {
    calls_.clear();
    failOp_ = op;
    failAt_ = nth;
    error_ = error;
    partial_ = partial;
}

int FaultyFileSystem::Calls(Op op) const {
    const auto found = calls_.find(op);
    return found == calls_.end() ? 0 : found->second;
}

bool FaultyFileSystem::Fails(Op op) {
    const int call = ++calls_[op];
    return failOp_ == op && call == failAt_;
}

std::error_code FaultyFileSystem::ReadFile(const std::string& path, std::string& content) {
    if (Fails(Op::Read)) return std::make_error_code(error_);
    return SystemFileSystem().ReadFile(path, content);
}

std::error_code FaultyFileSystem::Open(const std::string& path, OpenMode mode, Handle& handle) {
    if (Fails(Op::Open)) return std::make_error_code(error_);
    return SystemFileSystem().Open(path, mode, handle);
}

std::error_code FaultyFileSystem::Size(Handle handle, std::uint64_t& size) {
    if (Fails(Op::Size)) return std::make_error_code(error_);
    return SystemFileSystem().Size(handle, size);
}

std::error_code FaultyFileSystem::Write(Handle handle, std::string_view data) {
    if (Fails(Op::Write)) {
        if (partial_) SystemFileSystem().Write(handle, data.substr(0, data.size() / 2));
        return std::make_error_code(error_);
    }
    return SystemFileSystem().Write(handle, data);
}

std::error_code FaultyFileSystem::Truncate(Handle handle, std::uint64_t size) {
    if (Fails(Op::Truncate)) return std::make_error_code(error_);
    return SystemFileSystem().Truncate(handle, size);
}

std::error_code FaultyFileSystem::Sync(Handle handle) {
    if (Fails(Op::Sync)) return std::make_error_code(error_);
    return SystemFileSystem().Sync(handle);
}

std::error_code FaultyFileSystem::Close(Handle handle) {
    // The handle is closed even when the close reports a failure.
    const std::error_code result = SystemFileSystem().Close(handle);
    if (Fails(Op::Close)) return std::make_error_code(error_);
    return result;
}

std::error_code FaultyFileSystem::Rename(const std::string& from, const std::string& to) {
    if (Fails(Op::Rename)) return std::make_error_code(error_);
    return SystemFileSystem().Rename(from, to);
}

std::error_code FaultyFileSystem::SyncDirectory(const std::string& dir) {
    if (Fails(Op::SyncDirectory)) return std::make_error_code(error_);
    return SystemFileSystem().SyncDirectory(dir);
}

std::error_code FaultyFileSystem::Remove(const std::string& path) {
    if (Fails(Op::Remove)) return std::make_error_code(error_);
    return SystemFileSystem().Remove(path);
}

bool FaultyFileSystem::Exists(const std::string& path) { return SystemFileSystem().Exists(path); }

}  // namespace tavrel::testing
