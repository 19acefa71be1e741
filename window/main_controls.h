#pragma once

#include <array>

#include "window/labels.h"

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QWidget;

namespace tavrel {

class BibField;

// The controls of frmTavrel, children of the window under their object
// names, for its design (window_design.h) to place.
struct MainControls {
    QLabel* lblClock;                         // the time of day
    QLabel* lblChrono;                        // the race clock
    QPushButton* cmdStart;                    // over the race clock until the start; the window's default button
    BibField* txtBorstnr;                     // hidden until the race is prepared
    QListView* lstFinish;                     // the finish list, single selection, never edited in place
    QLineEdit* txtTeller;                     // the counter, read-only
    std::array<QLabel*, kLabelCount> labels;  // Label0 .. Label9, by index, as labels.h says
    QLabel* lblAuteur;                        // the contact
};

// Creates the controls in `window` with their texts, colours and
// alignments. Of them only START, the bib-number field, the list and the
// counter take the focus, in that order of Tab.
MainControls CreateMainControls(QWidget* window);

}  // namespace tavrel
