// merge_proposal L C OUT: the merge's automatic proposal of two stations'
// finish files written to OUT as a finish file, as the benchmark needs it.
// Exit 0; bad input: exit 1 with the message on stderr, nothing written.
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "merge/two_stations.h"
#include "race/finish_text.h"

namespace {

bool ReadWhole(const char* path, std::string& content) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "Gebruik: merge_proposal LIJN SLUIS UIT\n";
        return 2;
    }
    std::string line_text, chute_text;
    if (!ReadWhole(argv[1], line_text) || !ReadWhole(argv[2], chute_text)) {
        std::cerr << "Een van de bestanden kan niet gelezen worden.\n";
        return 1;
    }
    try {
        using namespace tavrel::merge;
        const Result result = Merge(StationOfText(line_text), StationOfText(chute_text));
        std::string out;
        for (const std::string& line : ResultLines(result)) {
            out += line;
            out += tavrel::kLineEnd;
        }
        std::ofstream file(argv[3], std::ios::binary);
        file << out;
        if (!file.flush()) {
            std::cerr << "Het voorstel kan niet geschreven worden.\n";
            return 1;
        }
    } catch (const tavrel::merge::MergeError& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
