#include "drill_race.h"

#include <random>
#include <string>

namespace tavrel::drill {

void RunScriptedRace(RaceRecorder& recorder, unsigned seed, int actions, const std::function<void(int)>& done) {
    std::mt19937 random(seed);
    const auto percent = [&random] { return static_cast<int>(random() % 100); };
    const auto bib = [&random] { return std::to_string(1 + random() % 1500); };

    recorder.StartRace();
    done(0);
    for (int action = 1; action <= actions; ++action) {
        const int roll = percent();
        if (roll < 55) {
            recorder.RecordFinish("");
        } else if (roll < 75) {
            recorder.RecordFinish(bib());
        } else if (roll < 83) {
            for (int up = 1 + percent() % 4; up > 0; --up) recorder.SelectPrevious();
        } else if (roll < 87) {
            recorder.SelectNext();
        } else if (roll < 93) {
            recorder.AttachBib(percent() < 80 ? bib() : "");
        } else if (roll < 97) {
            recorder.DeleteLine();
        } else {
            recorder.InsertPlaceholder();
        }
        done(action);
    }
}

}  // namespace tavrel::drill
