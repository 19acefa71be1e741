#pragma once

#include <QString>
#include <Qt>

#include <span>

#include "race/race_display.h"

namespace tavrel {

// The instruction labels Label0 .. Label9 of the window: their colour and
// alignment, what each says and in which phase of the race it is on show.
// Where they lie and their fonts are in the window's design (window_design.h).
struct LabelDesign {
    enum class ShownIn { BothPhases, AwaitingStart, Running };

    int index;         // n of Label<n>, the label's slot in the window
    const char* name;  // the label's object name, Label<n>
    bool red;
    Qt::Alignment alignment;
    ShownIn shownIn;
    bool shownAtFirst;  // shown before the first phase is set
    const char* text;   // UTF-8
};

inline constexpr int kLabelCount = 10;

// Every label once, each at the place of its index.
std::span<const LabelDesign, kLabelCount> InstructionLabels();

// Whether the label is on show in the phase.
bool ShownInPhase(const LabelDesign& label, Phase phase);

// The text of lblInactief, the band over the instructions while another
// program has the keyboard during the race.
QString InactiveText();

// The text of lblAuteur: how to reach whoever made this build, or, when the
// build names no one, the program's name and version.
QString ContactText();

}  // namespace tavrel
