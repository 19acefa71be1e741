/*
 * Keeps two copies of a simulated disk, the one the program sees and the one that was flushed, and
 * lists what lies between them. Each write, truncation or change of entries goes to the live copy
 * at once and is queued as pending; a flush that is not skipped copies live to durable and empties
 * the queue. File data is held by index in inodes_ and folder entries by path in folders_, so the
 * two are flushed independently of each other. Open hands out File objects that work on an index,
 * which renames and removals leave alone. ForEachCutState replays subsets of the pending changes
 * over the durable copy, and Gather turns each result into a Disk by walking from the root
 * folders.
 */
#include "support/power_cut_file_system.h"

#include <algorithm>
#include <deque>
#include <utility>

namespace tavrel::testing {

namespace {

std::error_code ErrorOf(std::errc error) { return std::make_error_code(error); }

// The folder part of a path, "" for a path without a separator.
std::string ParentOf(const std::string& path) {
    // "d/a.txt" gives "d". Both "a.txt" and "/a.txt" give "", so the two share one folder.
    const std::size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? std::string() : path.substr(0, at);
}

}  // namespace

// The data of one file, apart from its name. Inodes are never erased, so an index stays valid for
// open files and for pending entry changes after the name is gone. Unless the file is ignored,
// replaying pending over durable gives live.
struct PowerCutFileSystem::Inode {
    // A change of the data not flushed yet: a write at an offset, or a
    // truncation to a size.
    struct Change {
        bool truncate = false;
        std::uint64_t offset = 0;  // of a write
        std::string bytes;         // of a write
        std::uint64_t size = 0;    // of a truncation
        // Taken from writes_, which all files share, so that ForEachCutState can compare changes
        // across files.
        std::int64_t number = 0;   // in the order of all changes of data
    };

    std::string live, durable;
    std::vector<Change> pending;
    // Set once in NewInode from the path the file is created under; a rename does not change it.
    bool ignored = false;
    // Set by any write, even one of no bytes, but not by a truncation. SyncDirectory reads it to
    // tell which kind of flush follows a created file.
    bool written = false;
    // Drawn from changes_ and handed out by Identify.
    std::int64_t changed = 0;
};

// What a path in a folder stands for: a file by its index in inodes_, or a folder, whose index
// stays -1 and must not be used.
struct PowerCutFileSystem::Entry {
    bool folder = false;
    int inode = -1;
    bool operator==(const Entry&) const = default;
};

// One change of a folder's entries, on the disk as a whole or not at all:
// an entry set (a create, the target of a rename) or removed (nothing).
struct PowerCutFileSystem::EntryChange {
    // A rename within one folder puts both its parts here, so no cut state shows the file under
    // both names or under neither.
    std::vector<std::pair<std::string, std::optional<Entry>>> parts;
    bool ignored = false;
};

struct PowerCutFileSystem::Folder {
    enum class Last { None, CreatedFile, Renamed, Removed, MadeFolder };

    // Replaying all of pending over durable gives live, as for the data of an inode.
    std::map<std::string, Entry> live, durable;  // by full path
    std::vector<EntryChange> pending;
    // A flush does not reset this, so a second flush of the folder with no change between counts
    // as the same kind again.
    Last last = Last::None;  // the program's last change of the folder
    int lastInode = -1;      // the file it created, for CreatedFile
};

namespace {

// A template because Entry and EntryChange are private to the class: a free function cannot name
// them, but can deduce them.
template <typename Change, typename Map>
void ApplyEntryChange(Map& entries, const Change& change) {
    for (const auto& [path, entry] : change.parts) {
        if (entry) {
            entries[path] = *entry;
        } else {
            entries.erase(path);
        }
    }
}

// Makes `change` to `content`; a write with only its first `keep` bytes,
// filled with zeros to its full length when `zeros`.
template <typename Change>
void ApplyDataChange(std::string& content, const Change& change, std::size_t keep = std::string::npos,
                     bool zeros = false) {
    // A truncation is made whole, whatever `keep` and `zeros` say. A size past the end makes the
    // file longer, with zeros.
    if (change.truncate) {
        content.resize(change.size, '\0');
        return;
    }
    // With content "abc", offset 3, bytes "wxyz" and keep 2, the result is "abcwx", or "abcwx" and
    // two zero bytes when `zeros` is set.
    std::string bytes = change.bytes.substr(0, keep);
    if (zeros) bytes.resize(change.bytes.size(), '\0');
    const auto offset = static_cast<std::size_t>(change.offset);
    // Only ever grows the content: a write inside the file leaves the bytes after it as they were,
    // and a write past the end leaves zeros in the gap.
    if (content.size() < offset + bytes.size()) content.resize(offset + bytes.size(), '\0');
    std::copy(bytes.begin(), bytes.end(), content.begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace

std::string_view PowerCutFileSystem::NameOf(Flush flush) {
    switch (flush) {
        case Flush::Append: return "an appended file";
        case Flush::CutBack: return "a torn write cut back";
        case Flush::Temporary: return "the temporary file of a replace";
        case Flush::CreatedEmpty: return "a file created empty";
        case Flush::ReplaceFolder: return "the folder after a rename";
        case Flush::AppendFolder: return "the folder after an append created its file";
        case Flush::CreatedEmptyFolder: return "the folder after a file created empty";
        case Flush::NewFolder: return "the folder after a folder made in it";
    }
    return "?";
}

// A file open for writing: at its end when opened for appending, else from
// where the last write ended.
class PowerCutFileSystem::File final : public WritableFile {
public:
    // Holds the index and not a reference to the inode, since creating another file may move the
    // elements of inodes_. The file system must outlive the file.
    File(PowerCutFileSystem& fs, int inode, std::string path, OpenMode mode)
        : fs_(fs), inode_(inode), path_(std::move(path)), mode_(mode) {}

    std::error_code Size(std::uint64_t& size) override {
        fs_.Called("Size", path_);
        size = fs_.inodes_[static_cast<std::size_t>(inode_)].live.size();
        return {};
    }

    std::error_code Write(std::string_view data) override {
        fs_.Called("Write", path_);
        Inode& inode = fs_.inodes_[static_cast<std::size_t>(inode_)];
        const bool appends = mode_ != OpenMode::CreateTruncate;
        // Appends take the end of the live data at each write, so a truncation just before moves
        // them back; the other mode goes on from position_, which Truncate does not change.
        const std::uint64_t offset = appends ? inode.live.size() : position_;
        // Recorded before the write is made, so that it holds the old content and the whole of
        // `data` even when the write is about to fail.
        if (appends && !inode.ignored) fs_.appends_.push_back({path_, inode.live, std::string(data)});
        std::error_code error;
        if (fs_.failWrite_ && fs_.failWrite_->first == path_) {
            // With 10 bytes and 3 to leave off, 7 are written. The min keeps the subtraction from
            // wrapping: 20 to leave off writes none.
            data = data.substr(0, data.size() - std::min(fs_.failWrite_->second, data.size()));
            // Cleared so that one write fails and the next succeeds. The bytes that got through
            // stay in the file as any other write, and can be torn by a cut too.
            fs_.failWrite_.reset();
            error = ErrorOf(std::errc::no_space_on_device);
        }
        fs_.WriteAt(inode_, offset, data);
        position_ = offset + data.size();
        written_ = true;
        return error;
    }

    std::error_code Truncate(std::uint64_t size) override {
        fs_.Called("Truncate", path_);
        fs_.TruncateTo(inode_, size);
        // Stays set for as long as the file is open, so later flushes through it count as CutBack
        // even after more writes.
        truncated_ = true;
        return {};
    }

    std::error_code Sync() override {
        fs_.Called("Sync", path_);
        Flush kind = Flush::Append;
        // The truncation is tested first because it decides the kind whatever the mode and whether
        // or not something was written.
        if (truncated_) {
            kind = Flush::CutBack;
        } else if (mode_ == OpenMode::CreateTruncate) {
            kind = Flush::Temporary;
        } else if (mode_ == OpenMode::CreateNew && !written_) {
            kind = Flush::CreatedEmpty;
        }
        return fs_.SyncFile(inode_, kind);
    }

    // Closing flushes nothing: changes not synced stay pending and can still be lost.
    std::error_code Close() override {
        fs_.Called("Close", path_);
        return {};
    }

private:
    PowerCutFileSystem& fs_;
    int inode_;
    std::string path_;
    OpenMode mode_;
    // Used only when the file was opened with CreateTruncate.
    std::uint64_t position_ = 0;
    bool truncated_ = false;
    bool written_ = false;
};

PowerCutFileSystem::PowerCutFileSystem(const Disk& disk) {
    for (const std::string& folder : disk.folders) {
        // Indexing alone creates the folder, with no entries.
        folders_[folder];
        roots_.insert(folder);
    }
    for (const auto& [path, content] : disk.files) {
        const int inode = NewInode(path);
        inodes_[static_cast<std::size_t>(inode)].live = content;
        inodes_[static_cast<std::size_t>(inode)].durable = content;
        Folder& folder = folders_[ParentOf(path)];
        // Both maps get the same entry and nothing is pending, so the starting files are there
        // after a cut until the program changes them.
        folder.live[path] = folder.durable[path] = Entry{false, inode};
    }
}

// Defined here because destroying the members needs the full definitions of Inode and Folder,
// which the header only declares.
PowerCutFileSystem::~PowerCutFileSystem() = default;

void PowerCutFileSystem::Called(std::string_view call, const std::string& path) const {
    // An empty std::function throws when called, hence the test. The callers do this before they
    // look at or change anything, so a hook that asks for the cut states gets the disk as the
    // previous call left it.
    if (beforeCall_) beforeCall_(call, path);
}

// Returns an index into inodes_. The vector may move its elements here, so no reference to an
// inode may be held across this call.
int PowerCutFileSystem::NewInode(const std::string& path) {
    inodes_.emplace_back();
    inodes_.back().ignored = ignored_.count(path) != 0;
    inodes_.back().changed = ++changes_;
    return static_cast<int>(inodes_.size() - 1);
}

PowerCutFileSystem::Folder* PowerCutFileSystem::LiveParent(const std::string& path) {
    // The pointer stays valid: nothing erases from folders_, and a std::map does not move its
    // elements when others are added.
    const auto found = folders_.find(ParentOf(path));
    return found == folders_.end() ? nullptr : &found->second;
}

const PowerCutFileSystem::Entry* PowerCutFileSystem::LiveEntry(const std::string& path) const {
    // Folders are looked up in folders_ first because the root folders have no entry in any
    // parent. For a file the result points into the live map, so it must be copied before that
    // entry is changed.
    if (folders_.count(path) != 0) {
        static const Entry kFolder{true, -1};
        return &kFolder;
    }
    const auto folder = folders_.find(ParentOf(path));
    if (folder == folders_.end()) return nullptr;
    const auto found = folder->second.live.find(path);
    return found == folder->second.live.end() ? nullptr : &found->second;
}

void PowerCutFileSystem::Change(Folder& folder, EntryChange change) {
    // One ignored path is enough to mark the whole change, so a rename to or from an ignored file
    // does not multiply the cut states.
    for (const auto& part : change.parts) change.ignored = change.ignored || ignored_.count(part.first) != 0;
    ApplyEntryChange(folder.live, change);
    folder.pending.push_back(std::move(change));
}

std::error_code PowerCutFileSystem::WriteAt(int inode, std::uint64_t offset, std::string_view data) {
    Inode& file = inodes_[static_cast<std::size_t>(inode)];
    // The number goes up for ignored files as well; only the order of the numbers matters, not
    // gaps between them.
    Inode::Change change{false, offset, std::string(data), 0, ++writes_};
    ApplyDataChange(file.live, change);
    // An ignored file gets its live data but nothing pending, so it can never be picked as the
    // file with the last write.
    if (!file.ignored) file.pending.push_back(std::move(change));
    file.written = true;
    file.changed = ++changes_;
    return {};
}

// Does not set `written`: a file that was created and only truncated still counts as created
// empty.
void PowerCutFileSystem::TruncateTo(int inode, std::uint64_t size) {
    Inode& file = inodes_[static_cast<std::size_t>(inode)];
    Inode::Change change{true, 0, {}, size, ++writes_};
    ApplyDataChange(file.live, change);
    if (!file.ignored) file.pending.push_back(std::move(change));
    file.changed = ++changes_;
}

std::error_code PowerCutFileSystem::SyncFile(int inode, Flush kind) {
    // Counted before the test for skipping, so that a test can see that the program reached a
    // flush it was told to drop.
    ++flushes_[kind];
    // The pending changes stay, so the cut states go on showing them as possibly lost.
    if (skipped_.count(kind) != 0) return {};
    Inode& file = inodes_[static_cast<std::size_t>(inode)];
    // Takes in every change of the file so far, whichever open File made it.
    file.durable = file.live;
    file.pending.clear();
    return {};
}

// NewInode and Change look the path up when they run, so files and entry changes made earlier keep
// the mark they got then; Gather looks it up for each disk.
void PowerCutFileSystem::Ignore(const std::string& path) { ignored_.insert(path); }

void PowerCutFileSystem::Skip(Flush flush) { skipped_.insert(flush); }

int PowerCutFileSystem::Flushes(Flush flush) const {
    // A kind that was never flushed has no element, and counts as 0.
    const auto found = flushes_.find(flush);
    return found == flushes_.end() ? 0 : found->second;
}

void PowerCutFileSystem::FailNextWrite(const std::string& path, std::size_t leaveOff) {
    // Waits until a write to this path comes. A second call before that replaces the first.
    failWrite_.emplace(path, leaveOff);
}

void PowerCutFileSystem::RemoveAsAnotherProgram(const std::string& path) {
    Folder* folder = LiveParent(path);
    // Leaves folder->last alone, so the next flush of the folder is still counted by what the
    // program itself did. Nothing happens when the file is not there.
    if (folder != nullptr && folder->live.count(path) != 0) Change(*folder, {{{path, std::nullopt}}});
}

std::error_code PowerCutFileSystem::ReadFile(const std::string& path, std::string& content) {
    Called("ReadFile", path);
    const Entry* entry = LiveEntry(path);
    if (entry == nullptr) return ErrorOf(std::errc::no_such_file_or_directory);
    if (entry->folder) return ErrorOf(std::errc::is_a_directory);
    content = inodes_[static_cast<std::size_t>(entry->inode)].live;
    return {};
}

std::error_code PowerCutFileSystem::Open(const std::string& path, OpenMode mode, std::unique_ptr<WritableFile>& file) {
    Called("Open", path);
    Folder* folder = LiveParent(path);
    if (folder == nullptr) return ErrorOf(std::errc::no_such_file_or_directory);
    const Entry* entry = LiveEntry(path);
    if (entry != nullptr && entry->folder) return ErrorOf(std::errc::is_a_directory);
    int inode = -1;
    if (entry != nullptr) {
        if (mode == OpenMode::CreateNew) return ErrorOf(std::errc::file_exists);
        inode = entry->inode;
        // Emptying an existing file is a pending change like any other, so until a flush a cut may
        // bring the old bytes back.
        if (mode == OpenMode::CreateTruncate) TruncateTo(inode, 0);
    } else {
        if (mode == OpenMode::AppendExisting) return ErrorOf(std::errc::no_such_file_or_directory);
        inode = NewInode(path);
        // The new name waits for a flush of the folder, and the data for a flush of the file:
        // either can be on the disk without the other.
        Change(*folder, {{{path, Entry{false, inode}}}});
        folder->last = Folder::Last::CreatedFile;
        folder->lastInode = inode;
    }
    file = std::make_unique<File>(*this, inode, path, mode);
    return {};
}

std::error_code PowerCutFileSystem::Identify(const std::string& path, Identity& identity) {
    Called("Identify", path);
    const Entry* entry = LiveEntry(path);
    if (entry == nullptr) return ErrorOf(std::errc::no_such_file_or_directory);
    if (entry->folder) return ErrorOf(std::errc::is_a_directory);
    const Inode& inode = inodes_[static_cast<std::size_t>(entry->inode)];
    // The index plus one is never 0: the first file gives 1. It goes with the file through a
    // rename, while a file created anew at the same path gets a different one.
    identity = {inode.live.size(), 0, static_cast<std::uint64_t>(entry->inode) + 1, inode.changed};
    return {};
}

std::error_code PowerCutFileSystem::Rename(const std::string& from, const std::string& to) {
    Called("Rename", from);
    const Entry* entry = LiveEntry(from);
    if (entry == nullptr) return ErrorOf(std::errc::no_such_file_or_directory);
    if (entry->folder) return ErrorOf(std::errc::operation_not_supported);
    // A copy, because `entry` points into the map that the change below erases from.
    const Entry moved = *entry;
    Folder* source = LiveParent(from);
    Folder* target = LiveParent(to);
    if (target == nullptr) return ErrorOf(std::errc::no_such_file_or_directory);
    // Within one folder the rename is a single change: replacing d/a by d/a.tmp leaves the old a
    // with a.tmp, or the new a without it. Across folders it is two changes, and a cut can keep
    // one and drop the other.
    if (source == target) {
        Change(*target, {{{to, moved}, {from, std::nullopt}}});
    } else {
        Change(*target, {{{to, moved}}});
        Change(*source, {{{from, std::nullopt}}});
        source->last = Folder::Last::Removed;
    }
    target->last = Folder::Last::Renamed;
    return {};
}

std::error_code PowerCutFileSystem::SyncDirectory(const std::string& dir) {
    Called("SyncDirectory", dir);
    const auto found = folders_.find(dir);
    if (found == folders_.end()) return ErrorOf(std::errc::no_such_file_or_directory);
    Folder& folder = found->second;
    std::optional<Flush> kind;
    switch (folder.last) {
        case Folder::Last::Renamed: kind = Flush::ReplaceFolder; break;
        case Folder::Last::CreatedFile:
            // Judged at the time of the flush, not of the creation: a file written between the two
            // counts as AppendFolder.
            kind = inodes_[static_cast<std::size_t>(folder.lastInode)].written ? Flush::AppendFolder
                                                                               : Flush::CreatedEmptyFolder;
            break;
        case Folder::Last::MadeFolder: kind = Flush::NewFolder; break;
        case Folder::Last::None:
        // No kind for these: the flush is neither counted nor skippable, but it still takes
        // effect.
        case Folder::Last::Removed: break;
    }
    if (kind) {
        ++flushes_[*kind];
        if (skipped_.count(*kind) != 0) return {};
    }
    // Makes all entries durable at once, a removal by another program included, but not the data
    // of the files they name.
    folder.durable = folder.live;
    folder.pending.clear();
    return {};
}

std::error_code PowerCutFileSystem::Remove(const std::string& path) {
    Called("Remove", path);
    const Entry* entry = LiveEntry(path);
    if (entry == nullptr) return ErrorOf(std::errc::no_such_file_or_directory);
    if (entry->folder) return ErrorOf(std::errc::is_a_directory);
    Folder* folder = LiveParent(path);
    // Only the name goes. The inode keeps its data, which a cut state that drops this removal
    // needs to show the file again.
    Change(*folder, {{{path, std::nullopt}}});
    folder->last = Folder::Last::Removed;
    return {};
}

std::error_code PowerCutFileSystem::MakeDirectory(const std::string& path) {
    Called("MakeDirectory", path);
    const Entry* entry = LiveEntry(path);
    // A folder that is already there is a success and makes no new change. Missing parents are not
    // created, so nested folders must be made from the outside in.
    if (entry != nullptr) return entry->folder ? std::error_code() : ErrorOf(std::errc::file_exists);
    Folder* parent = LiveParent(path);
    if (parent == nullptr) return ErrorOf(std::errc::no_such_file_or_directory);
    Change(*parent, {{{path, Entry{true, -1}}}});
    parent->last = Folder::Last::MadeFolder;
    // Usable at once, though a cut state contains the folder only if the entry in its parent was
    // kept.
    folders_[path];
    return {};
}

bool PowerCutFileSystem::Exists(const std::string& path) {
    Called("Exists", path);
    return LiveEntry(path) != nullptr;
}

// Walks breadth first from the roots, with `entries` giving the entries of a folder and `content`
// the bytes of an inode. What lies in a folder whose own entry was lost is not reached, and so is
// missing from the disk.
PowerCutFileSystem::Disk PowerCutFileSystem::Gather(
    const std::function<const std::map<std::string, Entry>*(const std::string&)>& entries,
    const std::function<std::string(int)>& content) const {
    Disk disk;
    std::deque<std::string> reached(roots_.begin(), roots_.end());
    while (!reached.empty()) {
        const std::string folder = reached.front();
        reached.pop_front();
        // A folder already visited is passed over, so its entries are read once.
        if (!disk.folders.insert(folder).second) continue;
        for (const auto& [path, entry] : *entries(folder)) {
            if (entry.folder) {
                if (folders_.count(path) != 0) reached.push_back(path);
            } else if (ignored_.count(path) == 0) {
                disk.files[path] = content(entry.inode);
            }
        }
    }
    return disk;
}

PowerCutFileSystem::Disk PowerCutFileSystem::Live() const {
    return Gather([this](const std::string& folder) { return &folders_.at(folder).live; },
                  [this](int inode) { return inodes_[static_cast<std::size_t>(inode)].live; });
}

// Goes through every combination of the folders' choices and gives, for each, the variants of the
// data. One pending write of "ab" to an empty file, with no entries pending, gives 6 disks:
// flushed data, live data, and 4 versions of the last write.
std::size_t PowerCutFileSystem::ForEachCutState(const std::function<void(const Disk&)>& state) const {
    // The entries of each folder that a cut may leave, one map per choice.
    struct FolderChoices {
        const std::string* folder;
        std::vector<std::map<std::string, Entry>> choices;
    };
    std::vector<FolderChoices> folderChoices;
    for (const auto& [path, folder] : folders_) {
        std::vector<const EntryChange*> open;
        for (const EntryChange& change : folder.pending) {
            if (!change.ignored) open.push_back(&change);
        }
        // Such a folder has one possible state, its durable entries, which entriesOf falls back
        // to.
        if (open.empty()) continue;
        // The changes before the last kMaxSingly go together as one.
        const std::size_t grouped = open.size() > kMaxSingly ? open.size() - kMaxSingly : 0;
        // With 6 changes open, 2 are grouped and there are 5 units, so 32 masks: changes 0 and 1
        // share unit 0, and changes 2 to 5 have units 1 to 4. With 3 open there is no group, and 8
        // masks.
        const std::size_t units = open.size() - grouped + (grouped > 0 ? 1 : 0);
        FolderChoices choices{&path, {}};
        for (std::size_t mask = 0; mask < (std::size_t{1} << units); ++mask) {
            std::map<std::string, Entry> entries = folder.durable;
            // Applied in the order they were made, so that the later of two kept changes to one
            // path wins.
            for (std::size_t i = 0; i < open.size(); ++i) {
                const std::size_t unit = i < grouped ? 0 : i - grouped + (grouped > 0 ? 1 : 0);
                if ((mask >> unit & 1) != 0) ApplyEntryChange(entries, *open[i]);
            }
            choices.choices.push_back(std::move(entries));
        }
        folderChoices.push_back(std::move(choices));
    }

    // The write that came last, among the files that are not ignored.
    int last = -1;
    // Numbers start at 1, so any pending change beats this. `last` stays -1 when no file has data
    // pending.
    std::int64_t lastNumber = 0;
    for (std::size_t i = 0; i < inodes_.size(); ++i) {
        const Inode& inode = inodes_[i];
        if (!inode.pending.empty() && inode.pending.back().number > lastNumber) {
            lastNumber = inode.pending.back().number;
            last = static_cast<int>(i);
        }
    }
    // That file with every change but its last, and its last change as a cut may leave it.
    std::vector<std::string> lastVersions;
    if (last >= 0) {
        const Inode& inode = inodes_[static_cast<std::size_t>(last)];
        std::string before = inode.durable;
        for (std::size_t i = 0; i + 1 < inode.pending.size(); ++i) ApplyDataChange(before, inode.pending[i]);
        const Inode::Change& change = inode.pending.back();
        // The last change lost as a whole. For a truncation this is the only version, as it is
        // never torn.
        lastVersions.push_back(before);
        if (!change.truncate) {
            for (std::size_t keep = 0; keep < change.bytes.size(); ++keep) {
                // Nothing kept and no zeros would be `before` again. The full length is left out
                // too, being the live data. For "ab" this leaves two zero bytes, "a", and "a" with
                // a zero byte.
                if (keep > 0) {
                    lastVersions.push_back(before);
                    ApplyDataChange(lastVersions.back(), change, keep);
                }
                lastVersions.push_back(before);
                ApplyDataChange(lastVersions.back(), change, keep, true);
            }
        }
    }

    std::size_t given = 0;
    std::vector<std::size_t> pick(folderChoices.size(), 0);
    // Runs once even when no folder has choices, since the data may still vary.
    for (;;) {
        const auto entriesOf = [&](const std::string& folder) -> const std::map<std::string, Entry>* {
            for (std::size_t i = 0; i < folderChoices.size(); ++i) {
                if (*folderChoices[i].folder == folder) return &folderChoices[i].choices[pick[i]];
            }
            return &folders_.at(folder).durable;
        };
        // Which of the files the entries reach have data not flushed.
        bool dirty = false, lastReached = false;
        // A first walk only to set the two flags; the disk it builds, with empty contents, is
        // dropped.
        Gather(entriesOf, [&](int inode) {
            dirty = dirty || !inodes_[static_cast<std::size_t>(inode)].pending.empty();
            lastReached = lastReached || inode == last;
            return std::string();
        });
        state(Gather(entriesOf, [&](int inode) { return inodes_[static_cast<std::size_t>(inode)].durable; }));
        ++given;
        if (dirty) {
            state(Gather(entriesOf, [&](int inode) { return inodes_[static_cast<std::size_t>(inode)].live; }));
            ++given;
        }
        // When the entry of that file was dropped, its torn versions would all give the same disk.
        if (lastReached) {
            for (const std::string& version : lastVersions) {
                state(Gather(entriesOf, [&](int inode) {
                    // The other files keep all their writes: only the last one is torn.
                    return inode == last ? version : inodes_[static_cast<std::size_t>(inode)].live;
                }));
                ++given;
            }
        }
        // The next combination of the folders' choices.
        std::size_t i = 0;
        while (i < pick.size() && ++pick[i] == folderChoices[i].choices.size()) pick[i++] = 0;
        // `pick` counts like an odometer, the first folder fastest. Folders with 2 and 4 choices
        // give 8 rounds, and the end is reached when every place has gone back to 0.
        if (i == pick.size()) break;
    }
    return given;
}

}  // namespace tavrel::testing
