#pragma once

#include <map>
#include <string>

#include "race/file_system.h"

namespace tavrel::fuzzing {

// Files in memory, so that a fuzzer can run the race record many thousand
// times a second. Only what the race record uses is there.
class MemoryFileSystem final : public FileSystem {
public:
    std::map<std::string, std::string> files;

    std::error_code ReadFile(const std::string& path, std::string& content) override {
        const auto found = files.find(path);
        if (found == files.end()) return std::make_error_code(std::errc::no_such_file_or_directory);
        content = found->second;
        return {};
    }
    std::error_code Open(const std::string& path, OpenMode mode, Handle& handle) override {
        const bool exists = files.count(path) != 0;
        if (mode == OpenMode::AppendExisting && !exists)
            return std::make_error_code(std::errc::no_such_file_or_directory);
        if (mode == OpenMode::CreateNew && exists) return std::make_error_code(std::errc::file_exists);
        if (mode != OpenMode::AppendExisting) files[path].clear();
        open_[++lastHandle_] = path;
        handle = lastHandle_;
        return {};
    }
    std::error_code Size(Handle handle, std::uint64_t& size) override {
        size = files[open_.at(handle)].size();
        return {};
    }
    std::error_code Write(Handle handle, std::string_view data) override {
        files[open_.at(handle)] += data;
        return {};
    }
    std::error_code Truncate(Handle handle, std::uint64_t size) override {
        files[open_.at(handle)].resize(size);
        return {};
    }
    std::error_code Sync(Handle) override { return {}; }
    std::error_code Close(Handle handle) override {
        open_.erase(handle);
        return {};
    }
    std::error_code Rename(const std::string& from, const std::string& to) override {
        files[to] = files.at(from);
        files.erase(from);
        return {};
    }
    std::error_code SyncDirectory(const std::string&) override { return {}; }
    std::error_code Remove(const std::string& path) override {
        files.erase(path);
        return {};
    }
    bool Exists(const std::string& path) override { return files.count(path) != 0; }

private:
    std::map<Handle, std::string> open_;
    Handle lastHandle_ = 0;
};

}  // namespace tavrel::fuzzing
