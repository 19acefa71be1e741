/*
 * Sorts the command line's words into L, C and an output path, and turns two finish files into one
 * written proposal. Parsing touches no file; reading, merging and writing happen in WriteProposal,
 * which opens the output last, so input that cannot be read or is refused leaves an existing
 * output as it was. Failures arrive as an error text, a MergeError or an error_code, and each ends
 * as one line on the messages stream with result 1.
 */
#include "merge/merge_command.h"

#include "merge/two_stations.h"
#include "race/failure_reason.h"
#include "race/finish_text.h"

namespace tavrel::merge {
namespace {

constexpr std::string_view kUsage =
    "gebruik: tavrel --samenvoegen [L C] [--voorstel UIT], met L het finish.txt van de lijn, C dat van de sluis";

std::string Failed(std::string_view action, const std::string& path, const std::error_code& error) {
    return std::string(action) + " van " + path + " is mislukt: " + FailureReason(error) + ".";
}

}  // namespace

bool AsksForMerge(int argc, const char* const* argv) { return argc > 1 && argv[1] == kMergeOption; }

std::optional<MergeArguments> ReadMergeArguments(const std::vector<std::string>& arguments, std::string& error) {
    MergeArguments read;
    std::vector<std::string> files;
    bool proposal = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == kProposalOption) {
            // One test for three mistakes: the option given twice, given as the last word, or
            // followed by an empty word. The end is tested before arguments[i + 1] is read.
            if (proposal || i + 1 == arguments.size() || arguments[i + 1].empty()) {
                error = "--voorstel vraagt het bestand waarin het voorstel komt; " + std::string(kUsage);
                return std::nullopt;
            }
            proposal = true;
            // The word after the option is taken as it stands, even if it starts with "--", and
            // the increment keeps the loop from seeing it again as a file or an option.
            read.proposal = arguments[++i];
        } else if (argument.starts_with("--")) {
            error = "onbekende optie " + argument + "; " + std::string(kUsage);
            return std::nullopt;
        } else {
            files.push_back(argument);
        }
    }
    // Counted after the loop because the option may stand before, between or after the files:
    // "--voorstel UIT L C" and "L C --voorstel UIT" give the same result.
    if (files.size() > 2) {
        error = "te veel bestanden; " + std::string(kUsage);
        return std::nullopt;
    }
    if (proposal && files.size() != 2) {
        error = "--voorstel vraagt beide bestanden, L en C; " + std::string(kUsage);
        return std::nullopt;
    }
    if (files.size() == 1) read.chute = files[0];
    if (files.size() == 2) {
        read.line = files[0];
        read.chute = files[1];
    }
    return read;
}

std::optional<std::string> ReadInput(FileSystem& fs, const std::string& path, std::string& error) {
    std::string content;
    if (const std::error_code failed = fs.ReadFile(path, content)) {
        // The system's reason for a missing file speaks of a folder.
        error = failed == std::errc::no_such_file_or_directory ? "Het bestand " + path + " bestaat niet."
                                                               : Failed("Lezen", path, failed);
        return std::nullopt;
    }
    return content;
}

int WriteProposal(FileSystem& fs, const MergeArguments& arguments, std::ostream& messages) {
    std::string error;
    const std::optional<std::string> line = ReadInput(fs, arguments.line, error);
    // C is read only when L was, so the error still names the first file that failed, and an empty
    // chute stands for either failure.
    const std::optional<std::string> chute = line ? ReadInput(fs, arguments.chute, error) : std::nullopt;
    if (!chute) {
        messages << "tavrel: " << error << std::endl;
        return 1;
    }
    std::string text;
    try {
        const Result result = Merge(StationOfText(*line), StationOfText(*chute));
        for (const std::string& finish : ResultLines(result)) {
            text += finish;
            text += kLineEnd;
        }
    } catch (const MergeError& refused) {
        messages << "tavrel: " << refused.what() << std::endl;
        return 1;
    }
    std::unique_ptr<WritableFile> file;
    std::error_code failed = fs.Open(arguments.proposal, FileSystem::OpenMode::CreateTruncate, file);
    // Each step runs only when those before it succeeded, so the message gives the first failure.
    if (!failed) failed = file->Write(text);
    if (!failed) failed = file->Sync();
    if (file) {
        // An opened file is closed even after a failed write or sync; the close's own error counts
        // only when nothing failed earlier.
        const std::error_code closed = file->Close();
        if (!failed) failed = closed;
    }
    if (failed) {
        messages << "tavrel: " << Failed("Schrijven", arguments.proposal, failed) << std::endl;
        return 1;
    }
    return 0;
}

}  // namespace tavrel::merge
