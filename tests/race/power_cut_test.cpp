// The race record through a power cut at every call it makes of the file
// system: a scripted race on a model of the disk (power_cut_file_system.h),
// and at each call every disk a cut then may leave, resumed by the program
// as the operator resumes it after the cut (Annuleren).
//
// A cut may land in the middle of an action; that action was not
// acknowledged yet. So each race file must be as before the action or as
// after it, the last line of the finish file may be a piece of the line
// being appended, and the resume must give the race as before or after the
// action. A flush taken out of the program shows as a change lost.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "race/data_folder.h"
#include "race/durable_folder.h"
#include "race/finish_line.h"
#include "race/race_error.h"
#include "race/race_recorder.h"
#include "support/case_name.h"
#include "support/fakes.h"
#include "support/power_cut_file_system.h"

namespace tavrel {
namespace {

using testing::PowerCutFileSystem;
using Disk = PowerCutFileSystem::Disk;
using Flush = PowerCutFileSystem::Flush;
using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

const std::string kRaceFolder = "/race";
const std::string kHome = "/home";
// Made by the program, its parent too, as on a first run where the user's
// data folder does not exist yet either.
const std::string kDataFolder = JoinPath(JoinPath(kHome, "gegevens"), "tavrel");
const std::string kStartFile = JoinPath(kRaceFolder, "start.txt");
const std::string kFinishFile = JoinPath(kRaceFolder, "finish.txt");
const std::string kJournal = JoinPath(kDataFolder, JournalFileName(kRaceFolder));

// The text shown for a file in a message: line ends and NUL bytes visible.
std::string Shown(const std::optional<std::string>& content) {
    if (!content) return "(none)";
    std::string shown = "\"";
    for (const char c : *content) {
        if (c == '\r') {
            shown += "\\r";
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c == '\0') {
            shown += "\\0";
        } else {
            shown += c;
        }
    }
    return shown + "\"";
}

std::optional<std::string> FileOf(const Disk& disk, const std::string& path) {
    const auto found = disk.files.find(path);
    if (found == disk.files.end()) return std::nullopt;
    return found->second;
}

std::string Described(const Disk& disk) {
    std::string text;
    for (const auto& [path, content] : disk.files) text += "\n    " + path + " " + Shown(content);
    return text;
}

bool IsTemporary(const std::string& path) {
    return path.ends_with(DurableFolder::kTemporaryName) && path.size() > DurableFolder::kTemporaryName.size() &&
           (path[path.size() - DurableFolder::kTemporaryName.size() - 1] == '/' ||
            path[path.size() - DurableFolder::kTemporaryName.size() - 1] == '\\');
}

// The last line of a text that does not end it, as the program reads it
// (without a CR at its end); nothing when the text ends its last line.
std::optional<std::string> UnendedLine(const std::string& text) {
    const std::size_t end = text.rfind('\n');
    std::string line = end == std::string::npos ? text : text.substr(end + 1);
    if (line.empty()) return std::nullopt;
    if (line.back() == '\r') line.pop_back();
    return line;
}

// What a restart on a disk comes to, the start-up question answered
// Annuleren: the race resumed, or the message that refused it.
struct Resumed {
    std::string error;               // empty: resumed
    std::optional<TimeOfDay> start;  // nothing: awaiting the start
    Lines lines;
    int count = 0;
    std::string next;  // the line a finish right after the resume gets
    Disk disk;         // the disk after the resume, before that finish
};

Resumed ResumeOn(const Disk& disk) {
    static std::map<Disk, Resumed> resumed;  // the same disk resumes the same
    if (const auto found = resumed.find(disk); found != resumed.end()) return found->second;
    PowerCutFileSystem fs(disk);
    fs.Ignore(kJournal);
    testing::FakeClock clock;
    clock.Set(11, 0, 0);
    testing::FakeDisplay display;
    display.startupChoices.push_back(StartupChoice::Resume);
    RaceRecorder recorder(display, clock, clock.Monotonic(), fs, kRaceFolder, {&fs, kDataFolder});
    Resumed outcome;
    try {
        recorder.PrepareRace();
        if (recorder.RaceRunning()) outcome.start = recorder.StartTime();
        outcome.lines = recorder.List().Lines();
        outcome.count = recorder.FinishCount();
        outcome.disk = fs.Live();
        if (outcome.start) {
            recorder.RecordFinish("");
            outcome.next = recorder.List().Line(recorder.List().Selection());
        }
    } catch (const RaceError& error) {
        outcome.error = error.what();
        outcome.disk = fs.Live();
    }
    return resumed.emplace(disk, outcome).first->second;
}

// A scripted race on the model, one step at a time.
class Race {
public:
    explicit Race(std::optional<Flush> skipped) {
        fs.Ignore(kJournal);
        if (skipped) fs.Skip(*skipped);
        clock.Set(10, 0, 0);
    }

    void Restart(StartupChoice choice) {
        recorder.reset();
        display = std::make_unique<testing::FakeDisplay>();
        display->startupChoices.push_back(choice);
        recorder = std::make_unique<RaceRecorder>(*display, clock, clock.Monotonic(), fs, kRaceFolder,
                                                  DataFolder{&fs, kDataFolder});
        recorder->PrepareRace();
    }

    PowerCutFileSystem fs{Disk{{kRaceFolder, kHome}, {}}};
    testing::FakeClock clock;
    std::unique_ptr<testing::FakeDisplay> display;
    std::unique_ptr<RaceRecorder> recorder;
    bool removeFinishFileAtItsOpen = false;  // by another program, once
};

struct Step {
    const char* name;
    void (*act)(Race&);
};

// The step's number and name, as the faults name it.
std::string StepName(std::size_t index, const Step& step) { return std::to_string(index + 1) + ". " + step.name; }

const Step kSteps[] = {
    {"the first start in an empty folder, answered Annuleren", [](Race& r) { r.Restart(StartupChoice::Resume); }},
    {"START", [](Race& r) { r.recorder->StartRace(); }},
    {"a finish", [](Race& r) { r.recorder->RecordFinish(""); }},
    {"a finish with a bib", [](Race& r) { r.recorder->RecordFinish("245"); }},
    {"a restart answered OK: a new race, the old one kept as backups",
     [](Race& r) { r.Restart(StartupChoice::NewRace); }},
    {"START of the new race", [](Race& r) { r.recorder->StartRace(); }},
    {"a finish", [](Race& r) { r.recorder->RecordFinish(""); }},
    {"a finish with a bib", [](Race& r) { r.recorder->RecordFinish("31"); }},
    {"a finish", [](Race& r) { r.recorder->RecordFinish(""); }},
    {"a finish", [](Race& r) { r.recorder->RecordFinish(""); }},
    {"a bib put on line 1",
     [](Race& r) {
         r.recorder->SelectLine(0);
         r.recorder->AttachBib("17");
     }},
    {"the bib taken off line 2",
     [](Race& r) {
         r.recorder->SelectLine(1);
         r.recorder->AttachBib("");
     }},
    {"line 3 deleted",
     [](Race& r) {
         r.recorder->SelectLine(2);
         r.recorder->DeleteLine();
     }},
    {"a line inserted above line 2",
     [](Race& r) {
         r.recorder->SelectLine(1);
         r.recorder->InsertPlaceholder();
     }},
    {"a restart answered Annuleren: the race resumed", [](Race& r) { r.Restart(StartupChoice::Resume); }},
    {"a finish after the resume", [](Race& r) { r.recorder->RecordFinish(""); }},
    {"a finish as another program removes finish.txt",
     [](Race& r) {
         r.removeFinishFileAtItsOpen = true;
         r.recorder->RecordFinish("");
     }},
    {"a finish with a bib, the whole list written again", [](Race& r) { r.recorder->RecordFinish("9"); }},
    {"a finish whose write fails short of its line end: the emergency copy",
     [](Race& r) {
         r.fs.FailNextWrite(kFinishFile, 2);
         try {
             r.recorder->RecordFinish("");
             ADD_FAILURE() << "the write did not fail";
         } catch (const RaceError& error) {
             EXPECT_NE(std::string(error.what()).find("noodkopie"), std::string::npos) << error.what();
         }
     }},
    {"a restart answered Annuleren after the failure", [](Race& r) { r.Restart(StartupChoice::Resume); }},
    {"a finish", [](Race& r) { r.recorder->RecordFinish(""); }},
};

// One disk a cut may leave that fails a check.
struct Fault {
    std::string step, check, detail;
    Disk disk;
    int cutPoints = 1;  // that leave this disk
};

struct CutRun {
    int cutPoints = 0;
    std::size_t statesTried = 0;    // distinct at each cut point, summed
    std::size_t statesFailing = 0;  // of those, the ones not as acknowledged
    std::set<Disk> disks;           // all the distinct disks resumed
    std::vector<Fault> faults;      // the race not as acknowledged
    std::vector<Fault> fragments;   // a piece of a line in the list
    std::map<Flush, int> flushes;
};

// Whether `content` is the file as an append of the action left it torn:
// the file before the append, then the first bytes of the append, maybe
// followed by zeros, no longer than the append.
// An append of the action cut by the power: the line in flight and how many
// of its bytes reached the disk; zeros may follow them.
struct TornAppend {
    std::string line;  // without its line end
    std::size_t arrived = 0;
    bool zeros = false;
};

std::optional<TornAppend> TornAppendOf(const std::string& content,
                                       const std::vector<PowerCutFileSystem::Appended>& appends) {
    for (const auto& append : appends) {
        if (!content.starts_with(append.before)) continue;
        const std::string_view rest = std::string_view(content).substr(append.before.size());
        if (rest.size() > append.data.size() || rest == append.data) continue;
        std::size_t same = 0;
        while (same < rest.size() && rest[same] == append.data[same]) ++same;
        const bool zeros =
            std::all_of(rest.begin() + static_cast<std::ptrdiff_t>(same), rest.end(), [](char c) { return c == '\0'; });
        if (!zeros) continue;
        std::string line = append.data;
        if (line.ends_with("\r\n")) line.resize(line.size() - 2);
        return TornAppend{line, same, same < rest.size()};
    }
    return std::nullopt;
}

class Checker {
public:
    explicit Checker(CutRun& run) : run_(run) {}

    // The disks a cut may leave during a step, each with the race as
    // acknowledged before the step (`befores`: another program may have
    // changed it since, and the state shows how far into them it is).
    void Check(const std::string& step, const std::map<std::pair<std::size_t, Disk>, int>& states,
               const std::vector<Disk>& befores, const Disk& after,
               const std::vector<PowerCutFileSystem::Appended>& appends) {
        for (const auto& [state, cutPoints] : states) {
            const auto& [beforeIndex, disk] = state;
            cutPoints_ = cutPoints;
            run_.disks.insert(disk);
            const std::size_t faultsBefore = run_.faults.size();
            // What another program changed may not be on the disk yet either.
            std::vector<const Disk*> acknowledged{&after};
            for (std::size_t i = 0; i <= beforeIndex; ++i) acknowledged.push_back(&befores[i]);
            std::optional<TornAppend> torn;
            if (!FilesAsAcknowledged(disk, acknowledged, appends, torn)) {
                Add(run_.faults, step, "a race file neither as before the action nor as after it", disk);
            }
            const Resumed resumed = ResumeOn(disk);
            if (!resumed.error.empty()) {
                Add(run_.faults, step, "the resume refused", disk, resumed.error);
                if (!RefusedCleanly(disk, resumed)) {
                    Add(run_.faults, step, "refused without naming the file, or touching the files", disk);
                }
                run_.statesFailing += static_cast<std::size_t>(cutPoints);
                continue;
            }
            const std::optional<std::string> unended =
                torn ? UnendedLine(FileOf(disk, kFinishFile).value_or("")) : std::nullopt;
            if (!ResumedAsAcknowledged(resumed, acknowledged, unended)) {
                Add(run_.faults, step, "resumed neither as before nor as after", disk,
                    std::to_string(resumed.lines.size()) + " lines");
            }
            if (run_.faults.size() > faultsBefore) run_.statesFailing += static_cast<std::size_t>(cutPoints);
            if (unended && !TornLineKeptOutOfTheList(*unended, *torn, resumed, *FileOf(disk, kFinishFile))) {
                Add(run_.fragments, step, "a torn last line in the list", disk, Shown(*unended));
            }
        }
    }

private:
    void Add(std::vector<Fault>& faults, const std::string& step, const std::string& check, const Disk& disk,
             const std::string& detail = "") const {
        faults.push_back({step, check, detail, disk, cutPoints_});
    }

    // Each race file (a temporary one aside) as before the action or as
    // after it; the finish file may also be torn in an append of the action.
    static bool FilesAsAcknowledged(const Disk& disk, const std::vector<const Disk*>& acknowledged,
                                    const std::vector<PowerCutFileSystem::Appended>& appends,
                                    std::optional<TornAppend>& torn) {
        std::set<std::string> paths;
        for (const auto& [path, content] : disk.files) paths.insert(path);
        for (const Disk* each : acknowledged) {
            for (const auto& [path, content] : each->files) paths.insert(path);
        }
        for (const std::string& path : paths) {
            if (IsTemporary(path)) continue;
            const std::optional<std::string> content = FileOf(disk, path);
            if (std::any_of(acknowledged.begin(), acknowledged.end(),
                            [&](const Disk* each) { return FileOf(*each, path) == content; })) {
                continue;
            }
            if (path == kFinishFile && content) {
                if (std::optional<TornAppend> append = TornAppendOf(*content, appends)) {
                    if (UnendedLine(*content)) torn = std::move(append);
                    continue;
                }
            }
            return false;
        }
        return true;
    }

    // The start and the lines as a resume of the race before or after the
    // action gives them; a torn last line of the finish file aside.
    static bool ResumedAsAcknowledged(const Resumed& resumed, const std::vector<const Disk*>& acknowledged,
                                      const std::optional<std::string>& unended) {
        Lines lines = resumed.lines;
        if (unended) {
            const auto found = std::find(lines.begin(), lines.end(), WithoutBib(*unended));
            if (found != lines.end()) lines.erase(found);
        }
        return std::any_of(acknowledged.begin(), acknowledged.end(), [&](const Disk* each) {
            const Resumed& expected = ResumeOn(*each);
            return expected.error.empty() && expected.start == resumed.start && expected.lines == lines;
        });
    }

    // A refusal names the race file and leaves every file as it found it.
    static bool RefusedCleanly(const Disk& disk, const Resumed& resumed) {
        const bool named =
            resumed.error.find(kStartFile) != std::string::npos || resumed.error.find(kFinishFile) != std::string::npos;
        const auto withoutTemporary = [](Disk d) {
            std::erase_if(d.files, [](const auto& file) { return IsTemporary(file.first); });
            return d;
        };
        return named && withoutTemporary(resumed.disk) == withoutTemporary(disk);
    }

    // A torn last line that holds the number and the time of the line in
    // flight ("001  0:00:41", 12 characters in this race) and no NUL byte is
    // one of the lines, without its bib: the bib may be cut, and none of it
    // is in the list. Any shorter piece is not: not in the list, not counted,
    // and the next finish gets the number after the whole lines.
    static bool TornLineKeptOutOfTheList(const std::string& unended, const TornAppend& torn, const Resumed& resumed,
                                         const std::string& finishFile) {
        constexpr std::size_t kNumberAndTime = 12;
        const auto listedAs = [&](std::string_view line) {
            return std::find(resumed.lines.begin(), resumed.lines.end(), line) != resumed.lines.end();
        };
        const bool listed = listedAs(WithoutBib(unended));
        if (!torn.zeros && torn.arrived >= kNumberAndTime) {
            return listed && (WithoutBib(unended) == unended || !listedAs(unended));
        }
        const auto whole = static_cast<int>(std::count(finishFile.begin(), finishFile.end(), '\n'));
        return !listed && resumed.count == whole && resumed.next.starts_with(Pad3(whole + 1) + "  ");
    }

    CutRun& run_;
    int cutPoints_ = 0;  // that leave the state being checked
};

// The scripted race with a cut at every call, and once more after its end.
CutRun RunWithCuts(std::optional<Flush> skipped) {
    CutRun run;
    Checker checker(run);
    Race race(skipped);
    std::vector<Disk> befores;
    std::map<std::pair<std::size_t, Disk>, int> states;  // each with the number of cut points that leave it
    const auto cut = [&] {
        ++run.cutPoints;
        std::set<Disk> here;
        race.fs.ForEachCutState([&](const Disk& disk) { here.insert(disk); });
        run.statesTried += here.size();
        for (const Disk& disk : here) ++states[{befores.size() - 1, disk}];
    };
    race.fs.BeforeEachCall([&](std::string_view call, const std::string& path) {
        cut();
        if (call == "Open" && path == kFinishFile && race.removeFinishFileAtItsOpen) {
            race.removeFinishFileAtItsOpen = false;
            race.fs.RemoveAsAnotherProgram(kFinishFile);
            befores.push_back(race.fs.Live());
        }
    });

    for (std::size_t index = 0; index < std::size(kSteps); ++index) {
        const Step& step = kSteps[index];
        race.clock.Pass(41s);
        befores = {race.fs.Live()};
        states.clear();
        const std::size_t appendsBefore = race.fs.Appends().size();
        step.act(race);
        std::vector<PowerCutFileSystem::Appended> appends;
        for (std::size_t i = appendsBefore; i < race.fs.Appends().size(); ++i) {
            if (race.fs.Appends()[i].path == kFinishFile) appends.push_back(race.fs.Appends()[i]);
        }
        checker.Check(StepName(index, step), states, befores, race.fs.Live(), appends);
    }
    befores = {race.fs.Live()};
    states.clear();
    cut();
    checker.Check("after the last step", states, befores, befores.front(), {});
    for (const Flush flush : PowerCutFileSystem::kFlushes) run.flushes[flush] = race.fs.Flushes(flush);
    return run;
}

// How many states fail which check in which step, and the first few of them.
std::string Listed(const std::vector<Fault>& faults) {
    std::map<std::pair<std::string, std::string>, int> counts;
    std::vector<std::pair<std::string, std::string>> order;
    for (const Fault& fault : faults) {
        int& count = counts[{fault.step, fault.check}];
        if (count == 0) order.emplace_back(fault.step, fault.check);
        count += fault.cutPoints;
    }
    std::string text;
    for (const auto& key : order) {
        text += "\n  " + std::to_string(counts[key]) + " x " + key.first + ": " + key.second;
    }
    for (std::size_t i = 0; i < faults.size() && i < 4; ++i) {
        text += "\n  for one, " + faults[i].step + ": " + faults[i].check + " " + faults[i].detail +
                Described(faults[i].disk);
    }
    return text;
}

const CutRun& WithEveryFlush() {
    static const CutRun run = RunWithCuts(std::nullopt);
    return run;
}

TEST(PowerCut, EveryCutResumesTheRaceAsAcknowledged) {
    const CutRun& run = WithEveryFlush();
    std::cout << run.cutPoints << " cut points, " << run.statesTried << " states tried, " << run.disks.size()
              << " distinct disks resumed\n";
    for (const Flush flush : PowerCutFileSystem::kFlushes) {
        EXPECT_GT(run.flushes.at(flush), 0) << "the race makes no flush of " << PowerCutFileSystem::NameOf(flush);
    }
    EXPECT_EQ(run.statesFailing, 0U) << Listed(run.faults);
}

// A piece of a line that the cut tore off is no finish. Kept apart from the
// test above, which holds whatever the resume makes of a torn last line.
TEST(PowerCut, NoPieceOfALineEntersTheList) {
    const CutRun& run = WithEveryFlush();
    EXPECT_TRUE(run.fragments.empty()) << "torn in:" << Listed(run.fragments);
}

// Each flush of the program taken out in turn: some cut then loses what was
// acknowledged. The flush of a file created empty is not among them: it has
// no data to lose, and its entry is the folder's to flush.
class PowerCutWithoutAFlush : public ::testing::TestWithParam<Flush> {};

TEST_P(PowerCutWithoutAFlush, LosesAnAcknowledgedChange) {
    const CutRun run = RunWithCuts(GetParam());
    std::cout << "without the flush of " << PowerCutFileSystem::NameOf(GetParam()) << ": " << run.statesFailing
              << " of " << run.statesTried << " states fail\n";
    EXPECT_GT(run.statesFailing, 0U);
}

INSTANTIATE_TEST_SUITE_P(Flushes, PowerCutWithoutAFlush,
                         ::testing::Values(Flush::Append, Flush::CutBack, Flush::Temporary, Flush::ReplaceFolder,
                                           Flush::AppendFolder, Flush::CreatedEmptyFolder, Flush::NewFolder),
                         [](const ::testing::TestParamInfo<Flush>& info) {
                             return testing::CaseName(PowerCutFileSystem::NameOf(info.param));
                         });

}  // namespace
}  // namespace tavrel
