/*
 * Passes file and file system calls on unchanged to a target, returning the target's own result.
 * The two classes differ in ownership: the file owns its target, while the file system only refers
 * to one. They are also independent of each other, since opening through the file system does not
 * wrap the file it returns.
 */
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "race/file_system.h"

namespace tavrel::testing {

// A file system that hands every call to another one, and a file that hands
// every call to another file: a fake derived from them overrides only the
// calls it changes.
class ForwardingFile : public WritableFile {
public:
    // `target` must not be null, as the calls use it unchecked. It is destroyed together with this
    // object.
    explicit ForwardingFile(std::unique_ptr<WritableFile> target) : target_(std::move(target)) {}

    std::error_code Size(std::uint64_t& size) override { return target_->Size(size); }
    std::error_code Write(std::string_view data) override { return target_->Write(data); }
    std::error_code Truncate(std::uint64_t size) override { return target_->Truncate(size); }
    std::error_code Sync() override { return target_->Sync(); }
    std::error_code Close() override { return target_->Close(); }

protected:
    // Lets a derived file reach the target directly, past its own overrides.
    WritableFile& Target() { return *target_; }

private:
    std::unique_ptr<WritableFile> target_;
};

class ForwardingFileSystem : public FileSystem {
public:
    // The target is not owned and must outlive this object.
    explicit ForwardingFileSystem(FileSystem& target) : target_(target) {}

    std::error_code ReadFile(const std::string& path, std::string& content) override {
        return target_.ReadFile(path, content);
    }
    // The caller gets the target's file itself. A fake that wants to change calls on files must
    // override this too and put its own file around the one opened.
    std::error_code Open(const std::string& path, OpenMode mode, std::unique_ptr<WritableFile>& file) override {
        return target_.Open(path, mode, file);
    }
    std::error_code Identify(const std::string& path, Identity& identity) override {
        return target_.Identify(path, identity);
    }
    std::error_code Rename(const std::string& from, const std::string& to) override { return target_.Rename(from, to); }
    std::error_code SyncDirectory(const std::string& dir) override { return target_.SyncDirectory(dir); }
    std::error_code Remove(const std::string& path) override { return target_.Remove(path); }
    std::error_code MakeDirectory(const std::string& path) override { return target_.MakeDirectory(path); }
    bool Exists(const std::string& path) override { return target_.Exists(path); }

private:
    FileSystem& target_;
};

}  // namespace tavrel::testing
