#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "race/file_system.h"

namespace tavrel::testing {

// Files in memory, so that a test or a fuzzer can run the race record many
// thousand times a second. Only what the race record uses is there; nothing
// ever fails, and a flush does nothing.
class MemoryFileSystem final : public FileSystem {
public:
    std::map<std::string, std::string> files;
    std::set<std::string> directories;

    std::error_code ReadFile(const std::string& path, std::string& content) override {
        const auto found = files.find(path);
        if (found == files.end()) return std::make_error_code(std::errc::no_such_file_or_directory);
        content = found->second;
        return {};
    }
    std::error_code Open(const std::string& path, OpenMode mode, std::unique_ptr<WritableFile>& file) override {
        const bool exists = files.count(path) != 0;
        if (mode == OpenMode::AppendExisting && !exists)
            return std::make_error_code(std::errc::no_such_file_or_directory);
        if (mode == OpenMode::CreateNew && exists) return std::make_error_code(std::errc::file_exists);
        if (mode != OpenMode::AppendExisting) files[path].clear();
        file = std::make_unique<File>(files[path], changes_[path], lastChange_);
        ++lastChange_;
        changes_[path] = lastChange_;
        return {};
    }
    std::error_code Identify(const std::string& path, Identity& identity) override {
        const auto found = files.find(path);
        if (found == files.end()) return std::make_error_code(std::errc::no_such_file_or_directory);
        identity = {found->second.size(), 0, 0, changes_[path]};
        return {};
    }
    std::error_code Rename(const std::string& from, const std::string& to) override {
        files[to] = files.at(from);
        files.erase(from);
        changes_[to] = changes_[from];
        return {};
    }
    std::error_code SyncDirectory(const std::string&) override { return {}; }
    std::error_code Remove(const std::string& path) override {
        files.erase(path);
        return {};
    }
    bool Exists(const std::string& path) override { return files.count(path) != 0 || directories.count(path) != 0; }
    std::error_code MakeDirectory(const std::string& path) override {
        directories.insert(path);
        return {};
    }

private:
    // The content of one file. Valid while the file is in the map: the race
    // record renames and removes no file that it holds open.
    // Every write moves the file's time stamp on, as on a real disk.
    class File final : public WritableFile {
    public:
        File(std::string& content, std::int64_t& changed, std::int64_t& lastChange)
            : content_(content), changed_(changed), lastChange_(lastChange) {}
        std::error_code Size(std::uint64_t& size) override {
            size = content_.size();
            return {};
        }
        std::error_code Write(std::string_view data) override {
            content_ += data;
            changed_ = ++lastChange_;
            return {};
        }
        std::error_code Truncate(std::uint64_t size) override {
            content_.resize(size);
            changed_ = ++lastChange_;
            return {};
        }
        std::error_code Sync() override { return {}; }
        std::error_code Close() override { return {}; }

    private:
        std::string& content_;
        std::int64_t& changed_;
        std::int64_t& lastChange_;
    };

    std::map<std::string, std::int64_t> changes_;  // each file's last change
    std::int64_t lastChange_ = 0;
};

}  // namespace tavrel::testing
