/*
 * Answers questions about the system from plain public fields, so a test can describe a machine
 * without touching the real one. Each call reads the fields afresh, so a change made between calls
 * shows at the next question. The file, folder and disk fields are independent: an entry in one
 * implies nothing in the others.
 */
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "race/system_facts.h"

namespace tavrel::testing {

// A system that tells what the test sets, and notes which disks it was asked about.
class FakeSystemFacts final : public SystemFacts {
public:
    SystemKind kind = SystemKind::Posix;
    std::string executableFolder = "/opt/tavrel";
    std::error_code executableError;
    std::map<std::string, std::string> variables;
    std::string knownDocuments;
    std::string temporary;
    std::map<std::string, std::string> files;
    std::set<std::string> folders;
    Disk disk{100'000'000, false, 1'000'000'000};
    std::error_code diskError;      // the answer about every folder
    std::set<std::string> missing;  // folders whose disk is not told: they do not exist
    std::vector<std::string> disksAsked;

    SystemKind Kind() override { return kind; }
    std::error_code ExecutableFolder(std::string& folder) override {
        if (executableError) return executableError;
        folder = executableFolder;
        return {};
    }
    // A variable set to empty text comes back as an empty string; only a name absent from the map
    // gives nothing.
    std::optional<std::string> Variable(const std::string& name) override {
        const auto found = variables.find(name);
        if (found == variables.end()) return std::nullopt;
        return found->second;
    }
    std::string KnownDocumentsFolder() override { return knownDocuments; }
    std::string TemporaryFolder() override { return temporary; }
    // Paths match as exact text: a file entered as "/a/b" is not found as "/a//b".
    std::error_code ReadText(const std::string& path, std::string& text) override {
        const auto found = files.find(path);
        if (found == files.end()) return std::make_error_code(std::errc::no_such_file_or_directory);
        text = found->second;
        return {};
    }
    bool IsFolder(const std::string& path) override { return folders.count(path) > 0; }
    // The folder is noted before an error is decided, so disksAsked also holds failed questions
    // and repeats. diskError wins over missing, and on failure answer stays untouched.
    std::error_code DiskOf(const std::string& folder, Disk& answer) override {
        disksAsked.push_back(folder);
        if (diskError) return diskError;
        if (missing.count(folder) > 0) return std::make_error_code(std::errc::no_such_file_or_directory);
        answer = disk;
        return {};
    }
};

}  // namespace tavrel::testing
