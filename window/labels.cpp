#include "window/labels.h"

#include "window/contact.h"

namespace tavrel {

namespace {

using ShownIn = LabelDesign::ShownIn;

// clang-format off
const LabelDesign kLabels[kLabelCount] = {
    {0, "Label0", {0, 608, 154, 20}, 12, false, Qt::AlignRight, true, ShownIn::BothPhases, true,
     "aantal aankomsten"},
    {1, "Label1", {320, 8, 117, 41}, 8.25, true, Qt::AlignHCenter, false, ShownIn::AwaitingStart, false,
     "Klik op de knop of druk op <ENTER> bij het startsein."},
    {2, "Label2", {272, 112, 163, 41}, 8.25, false, Qt::AlignHCenter, false, ShownIn::Running, false,
     "SYNCHRONISATIE van TIJDEN en BORSTNUMMERS"},
    {3, "Label3", {272, 216, 163, 65}, 0, false, Qt::AlignHCenter, false, ShownIn::Running, false,
     "Je kan het borstnummer ook ingeven naast eerder opgenomen tijden. Selecteer een tijd, tik het bijhorend "
     "borstnummer in en sluit af met <Ctrl>."},
    {4, "Label4", {240, 64, 195, 33}, 8.25, true, Qt::AlignHCenter, false, ShownIn::Running, false,
     "Bij iedere overschrijding van de aankomstlijn: druk op ENTER."},
    {5, "Label5", {272, 520, 161, 113}, 0, false, Qt::AlignLeft, false, ShownIn::Running, true,
     "LET OP: het is aan te raden om regelmatig te verifiëren of de officials ondertussen op papier evenveel "
     "borstnummers hebben genoteerd als het aantal tijden met dit programma. Dit zal je helpen om later "
     "eventuele fouten te herstellen. Neem nota !"},
    {6, "Label6", {272, 152, 163, 57}, 0, false, Qt::AlignHCenter, false, ShownIn::Running, false,
     "Tik het borstnummer in van de atleet die gaat aankomen en druk ENTER op het moment dat hij de "
     "aankomstlijn overschrijdt."},
    {7, "Label7", {272, 288, 163, 57}, 0, false, Qt::AlignHCenter, false, ShownIn::Running, false,
     "Het ingeven van nieuwe aankomsttijden met ENTER-toets   (of borstnr gevolgd met ENTER) kan onmiddellijk "
     "doorgaan."},
    {8, "Label8", {272, 368, 163, 41}, 0, false, Qt::AlignHCenter, false, ShownIn::Running, false,
     "Correcties: voer deze enkel uit als je heel zeker bent. Selecteer steeds de juiste regel !"},
    {9, "Label9", {272, 416, 163, 73}, 0, false, Qt::AlignHCenter, false, ShownIn::Running, false,
     "Verwijder de regel : DELETE.  Verwijder borstnummer : <Ctrl>.  Voeg regel tussen : INSERT.      (De "
     "tussengevoegde tijd 9:59:59 kan pas later gewijzigd worden.)"},
};
// clang-format on

}  // namespace

std::span<const LabelDesign, kLabelCount> InstructionLabels() { return kLabels; }

bool ShownInPhase(const LabelDesign& label, Phase phase) {
    switch (label.shownIn) {
        case ShownIn::BothPhases: return true;
        case ShownIn::AwaitingStart: return phase == Phase::AwaitingStart;
        case ShownIn::Running: return phase == Phase::Running;
    }
    return true;
}

QString ContactText() { return QString::fromUtf8(kContact); }

}  // namespace tavrel
