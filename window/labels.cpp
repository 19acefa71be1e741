#include "window/labels.h"

#include "window/contact.h"

namespace tavrel {

namespace {

using ShownIn = LabelDesign::ShownIn;

// clang-format off
const LabelDesign kLabels[kLabelCount] = {
    {0, "Label0", false, Qt::AlignRight, ShownIn::BothPhases, true,
     "aantal aankomsten"},
    {1, "Label1", true, Qt::AlignHCenter, ShownIn::AwaitingStart, false,
     "Klik op de knop of druk op <ENTER> bij het startsein."},
    {2, "Label2", false, Qt::AlignHCenter, ShownIn::Running, false,
     "SYNCHRONISATIE van TIJDEN en BORSTNUMMERS"},
    {3, "Label3", false, Qt::AlignHCenter, ShownIn::Running, false,
     "Je kan het borstnummer ook ingeven naast eerder opgenomen tijden. Selecteer een tijd, tik het bijhorend "
     "borstnummer in en sluit af met <Ctrl>."},
    {4, "Label4", true, Qt::AlignHCenter, ShownIn::Running, false,
     "Bij iedere overschrijding van de aankomstlijn: druk op ENTER."},
    {5, "Label5", false, Qt::AlignLeft, ShownIn::Running, true,
     "LET OP: het is aan te raden om regelmatig te verifiëren of de officials ondertussen op papier evenveel "
     "borstnummers hebben genoteerd als het aantal tijden met dit programma. Dit zal je helpen om later "
     "eventuele fouten te herstellen. Neem nota !"},
    {6, "Label6", false, Qt::AlignHCenter, ShownIn::Running, false,
     "Tik het borstnummer in van de atleet die gaat aankomen en druk ENTER op het moment dat hij de "
     "aankomstlijn overschrijdt."},
    {7, "Label7", false, Qt::AlignHCenter, ShownIn::Running, false,
     "Het ingeven van nieuwe aankomsttijden met ENTER-toets   (of borstnr gevolgd met ENTER) kan onmiddellijk "
     "doorgaan."},
    {8, "Label8", false, Qt::AlignHCenter, ShownIn::Running, false,
     "Correcties: voer deze enkel uit als je heel zeker bent. Selecteer steeds de juiste regel !"},
    {9, "Label9", false, Qt::AlignHCenter, ShownIn::Running, false,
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

QString InactiveText() { return QStringLiteral("Aankomsten worden NIET opgenomen: klik hier"); }

QString ContactText() { return QString::fromUtf8(kContact); }

}  // namespace tavrel
