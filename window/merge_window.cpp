/*
 * Lets the operator settle, by keyboard, the lines that a merge of two finish files leaves
 * undecided, and saves the outcome. OpenChute reads both files, merges them and starts with no
 * decisions. From then on a key becomes a Decision in decisions_, and Recompute merges again from
 * the unchanged stations with the decisions and options held, so the list is a result of the merge
 * and is not edited in place. Rows can shift between merges, so a line is recognised by its
 * indexes and not by its row. Save is the step that writes; closing without it drops the
 * decisions, after a question.
 */
#include "window/merge_window.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <set>
#include <utility>

#include "merge/merge_command.h"
#include "merge/merge_save.h"
#include "merge/merge_texts.h"
#include "race/race_error.h"
#include "race/race_files.h"
#include "window/merge_list_model.h"

namespace tavrel {
namespace {

using merge::Decision;
using merge::MergedLine;

const QString kTitle = QStringLiteral("Twee posten samenvoegen");

// Paths and texts are kept as UTF-8 in std::string, which fromStdString expects whatever the
// system's own code page is.
QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

// A box titled "Opgelet" with "Ja" and "Nee", "Nee" the default: true for "Ja".
bool Ask(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Opgelet"), text, QMessageBox::NoButton, parent);
    // Plain text, so that a file name with < or & in it is shown as it is and not read as markup.
    box.setTextFormat(Qt::PlainText);
    QPushButton* yes = box.addButton(QStringLiteral("Ja"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("Nee"), QMessageBox::NoRole);
    box.setDefaultButton(no);
    // Escape or closing the box counts as "Nee", so only a deliberate click or key on "Ja" lets
    // the caller go on.
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

void Tell(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, QStringLiteral("Opgelet"), text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole));
    box.exec();
}

// Gives "1 regel", but "0 regels" and "2 regels".
QString CountText(std::size_t lines) {
    return QStringLiteral("%1 %2").arg(lines).arg(lines == 1 ? QStringLiteral("regel") : QStringLiteral("regels"));
}

bool SameLine(const Decision& decision, const MergedLine& line) {
    if (line.lineIndex >= 0) return decision.lineIndex == line.lineIndex;
    return decision.lineIndex < 0 && decision.chuteIndex == line.chuteIndex;
}

// The same rule between the lines of two merges, by which Recompute finds the current line back
// after its row has changed.
bool SameLine(const MergedLine& a, const MergedLine& b) {
    return a.lineIndex >= 0 ? a.lineIndex == b.lineIndex : b.lineIndex < 0 && a.chuteIndex == b.chuteIndex;
}

// Cancelling and leaving the field empty both give an empty string, which AskBib takes as no
// decision.
QString DefaultBibQuestion(QWidget* parent) {
    QInputDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Borstnummer"));
    dialog.setLabelText(QStringLiteral("Borstnummer voor deze regel, bijvoorbeeld van de lijst van de officials:"));
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Annuleren"));
    return dialog.exec() == QDialog::Accepted ? dialog.textValue().trimmed() : QString();
}

// Empty when the operator cancels; both callers then leave everything as it was.
QString DefaultChooser(QWidget* parent, const QString& title) {
    return QFileDialog::getOpenFileName(parent, title, {},
                                        QStringLiteral("Tekstbestanden (*.txt);;Alle bestanden (*)"));
}

}  // namespace

MergeWindow::MergeWindow(MergeSetup setup, QWidget* parent) : QWidget(parent), setup_(std::move(setup)) {
    setObjectName(QStringLiteral("frmSamenvoegen"));
    setWindowTitle(kTitle);
    // Callbacks that the setup leaves empty get the real dialogs and the real merge here, so the
    // other methods call them without testing.
    if (!setup_.chooseFile) setup_.chooseFile = DefaultChooser;
    if (!setup_.askBib) setup_.askBib = DefaultBibQuestion;
    if (!setup_.merge) {
        setup_.merge = [](const merge::Station& line, const merge::Station& chute,
                          const std::vector<Decision>& decisions,
                          const merge::Options& options) { return merge::Merge(line, chute, decisions, options); };
    }

    header_ = new QLabel(this);
    header_->setObjectName(QStringLiteral("lblBestanden"));
    header_->setTextFormat(Qt::PlainText);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("lblStand"));
    status_->setTextFormat(Qt::PlainText);
    QFont bold = status_->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    status_->setFont(bold);
    keys_ = new QLabel(this);
    keys_->setObjectName(QStringLiteral("lblToetsen"));
    keys_->setTextFormat(Qt::PlainText);
    keys_->setWordWrap(true);
    keys_->setText(
        QStringLiteral("Spatie: volgende regel om te beslissen (Shift+Spatie: vorige)   \u2191\u2193: andere regel\n"
                       "1, 2, 3 of \u2190\u2192 en Enter: die kandidaat   B: borstnummer intikken   G: geen "
                       "borstnummer   V: valse druk   Backspace: beslissing terug\n"
                       "Ctrl+S: opslaan   Ctrl+O: bestand van de sluis kiezen   Ctrl+L: lijst van uitgereikte "
                       "borstnummers   Esc: sluiten zonder op te slaan"));

    model_ = new MergeListModel(this);
    list_ = new QTableView(this);
    list_->setObjectName(QStringLiteral("lstRegels"));
    list_->setModel(model_);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab then leaves the list instead of walking through its cells.
    list_->setTabKeyNavigation(false);
    list_->verticalHeader()->hide();
    // One fixed height for all rows, taken from the font, so that no row has to be measured.
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 6);
    // The candidates are the last column and take what room is left, which is why they are missing
    // from the widths below.
    list_->horizontalHeader()->setStretchLastSection(true);
    // Each column as wide as the widest it shows, without measuring every line.
    const QFontMetrics metrics = list_->fontMetrics();
    const int margin = 2 * metrics.horizontalAdvance(u'0');
    const std::pair<int, const char*> widest[] = {{MergeListModel::kNumber, "0000"},
                                                  {MergeListModel::kTime, "99:59:59"},
                                                  {MergeListModel::kBib, "Borstnr 0000"},
                                                  {MergeListModel::kMark, "geen borstnummer (beslist)"}};
    for (const auto& [column, text] : widest) {
        list_->setColumnWidth(column, metrics.horizontalAdvance(QString::fromUtf8(text)) + margin);
    }
    list_->setWordWrap(false);
    // The filter sees a key before the table does; otherwise the table would use Left, Right,
    // Space and letters for its own moving, selecting and searching.
    list_->installEventFilter(this);
    // The candidate in brackets is the current line's.
    connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { model_->SetChosen(current.row(), 0); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header_);
    layout->addWidget(status_);
    layout->addWidget(list_, 1);
    layout->addWidget(keys_);
    // As large as a laptop's screen at 100 % holds; smaller on a smaller or scaled one, whose
    // work area (without the taskbar) it fits with its frame. The list scrolls; the keys wrap.
    const QRect room = screen()->availableGeometry();
    // On a work area of 800 by 600 this gives 720 by 510; on 1920 by 1040 the limits of 900 and
    // 640 apply.
    resize(std::min(900, room.width() * 9 / 10), std::min(640, room.height() * 85 / 100));
    ShowHeader();
    // The keys are caught on the list alone, so it needs the focus from the start.
    list_->setFocus();
}

MergeWindow::~MergeWindow() = default;

const merge::Result& MergeWindow::Shown() const { return model_->Shown(); }

// Reads and merges into local variables first and replaces the window's state only once the merge
// has succeeded. After any refusal the files, decisions and list shown before are still there, and
// the result is false.
bool MergeWindow::OpenChute(const std::string& chutePath) {
    std::string error;
    const std::optional<std::string> line = merge::ReadInput(*setup_.fs, setup_.linePath, error);
    // The second file is read only if the first could be, so one test of `chute` covers both, and
    // `error` is that of the read that failed.
    const std::optional<std::string> chute = line ? merge::ReadInput(*setup_.fs, chutePath, error) : std::nullopt;
    if (!chute) {
        Refuse(FromUtf8(error));
        return false;
    }
    const QFileInfo lineFile(FromUtf8(setup_.linePath));
    const QFileInfo chuteFile(FromUtf8(chutePath));
    // Canonical paths also match when one file is reached by two spellings or a link. They are
    // empty for a file that does not exist, so without exists() two missing files would count as
    // the same one.
    if (lineFile.exists() && lineFile.canonicalFilePath() == chuteFile.canonicalFilePath()) {
        Refuse(QStringLiteral("Twee keer hetzelfde bestand (%1): kies het bestand van de sluis, niet dat van de lijn.")
                   .arg(FromUtf8(chutePath)));
        return false;
    }
    merge::Station lineStation = merge::StationOfText(*line);
    merge::Station chuteStation = merge::StationOfText(*chute);
    try {
        // Merged without decisions, because the old ones refer to lines by index and would fall on
        // other lines of the new file. The issued bibs in options_ do stay in force.
        const merge::Result result = setup_.merge(lineStation, chuteStation, {}, options_);
        lineContent_ = *line;
        chuteContent_ = *chute;
        chutePath_ = chutePath;
        // line_ and chute_ are filled together, so the tests of line_ elsewhere stand for both.
        line_ = std::move(lineStation);
        chute_ = std::move(chuteStation);
        decisions_.clear();
        model_->Show(result);
    } catch (const merge::MergeError& refused) {
        Refuse(QString::fromUtf8(refused.what()));
        return false;
    }
    ShowHeader();
    // Starts at the first line that waits: from -1 the search begins at row 0. When nothing waits
    // it is row 0, which SelectRow ignores in an empty list.
    SelectRow(NextWaiting(-1, 1) >= 0 ? NextWaiting(-1, 1) : 0);
    return true;
}

bool MergeWindow::ChooseChute() {
    // Asked before the file dialog, since opening another file clears the decisions; with none
    // made there is nothing to lose and no question.
    if (!decisions_.empty() &&
        !Ask(this, QStringLiteral("Een ander bestand van de sluis kiezen? Wat je besliste (%1 regels) gaat dan "
                                  "verloren.")
                       .arg(decisions_.size()))) {
        return false;
    }
    const QString path = setup_.chooseFile(this, QStringLiteral("Het finish.txt van de sluis (C) kiezen"));
    if (path.isEmpty()) return false;
    return OpenChute(QDir::toNativeSeparators(path).toStdString());
}

// Can be called before or after the chute's file is opened: before, the list waits in options_ for
// the first merge; after, the merge is done again at once with the decisions kept. A file that
// cannot be read or holds no bib leaves the earlier list in force.
bool MergeWindow::OpenIssuedBibs(const std::string& path) {
    std::string error;
    const std::optional<std::string> content = merge::ReadInput(*setup_.fs, path, error);
    if (!content) {
        Refuse(FromUtf8(error));
        return false;
    }
    // Each line's bib is the digits it begins with, so that a list saved from
    // a spreadsheet (a heading, a name after the bib) reads as well.
    std::set<std::string> bibs;
    for (const std::string& line : ReadFinishText(*content).lines) {
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        // In "  45;Piet" first is 2 and end is 4, which gives "45". In a heading such as "Naam"
        // end equals first and the line is skipped. Bibs stay text, so leading zeros are kept, and
        // the set drops duplicates.
        const std::size_t end = line.find_first_not_of("0123456789", first);
        if (end != first) bibs.insert(line.substr(first, end == std::string::npos ? end : end - first));
    }
    if (bibs.empty()) {
        Refuse(QStringLiteral("In de lijst van borstnummers %1 staat geen enkel borstnummer: één per regel.")
                   .arg(FromUtf8(path)));
        return false;
    }
    options_.issuedBibs = std::move(bibs);
    issuedName_ =
        QStringLiteral("%1 (%2 nummers)").arg(QFileInfo(FromUtf8(path)).fileName()).arg(options_.issuedBibs->size());
    if (line_) Recompute();
    // Needed even after Recompute's own call, since without a chute's file Recompute does not run
    // and the list's name would not appear.
    ShowHeader();
    return true;
}

void MergeWindow::Refuse(const QString& message) { Tell(this, QMessageBox::Warning, message); }

// Takes the delay and the open count from the model, so it has to run after the model has been
// given the new result.
void MergeWindow::ShowHeader() {
    QString files = QStringLiteral("Lijn (L): %1").arg(FromUtf8(setup_.lineName));
    if (line_) files += QStringLiteral(", ") + CountText(line_->lines.size());
    files += QStringLiteral("     Sluis (C): ");
    files += chute_ ? FromUtf8(chutePath_) + QStringLiteral(", ") + CountText(chute_->lines.size())
                    : QStringLiteral("nog niet gekozen (Ctrl+O)");
    if (!issuedName_.isEmpty()) files += QStringLiteral("\nUitgereikte borstnummers: ") + issuedName_;
    header_->setText(files);
    if (!chute_) {
        status_->setText(QStringLiteral("Kies het bestand van de sluis: Ctrl+O"));
        return;
    }
    const merge::Result& result = model_->Shown();
    status_->setText(QStringLiteral("vertraging %1     nog te beslissen: %2")
                         .arg(QString::fromStdString(merge::DelayRangeText(result)))
                         .arg(result.open));
}

// Merges again after a change of decisions or options and puts the operator back on the same line.
// REQUIRES: line_ and chute_ are filled.
void MergeWindow::Recompute() {
    const int row = CurrentRow();
    std::optional<MergedLine> current;
    // A copy, taken before Show: the reset replaces the lines and makes the list forget its
    // current row.
    if (row >= 0) current = model_->Shown().lines[static_cast<std::size_t>(row)];
    try {
        model_->Show(setup_.merge(*line_, *chute_, decisions_, options_));
    } catch (const merge::MergeError& refused) {
        Refuse(QString::fromUtf8(refused.what()));
        return;
    }
    ShowHeader();
    // Row 0 if the new result no longer has the line.
    int again = 0;
    if (current) {
        const std::vector<MergedLine>& lines = model_->Shown().lines;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (SameLine(*current, lines[i])) again = static_cast<int>(i);
        }
    }
    SelectRow(again);
}

int MergeWindow::CurrentRow() const {
    const QModelIndex current = list_->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// Makes the row current, centres it and puts the brackets back on its first candidate. A row
// outside the list is ignored, so callers need not test for an empty result.
void MergeWindow::SelectRow(int row) {
    if (row < 0 || row >= model_->rowCount()) return;
    list_->setCurrentIndex(model_->index(row, 0));
    list_->scrollTo(model_->index(row, 0), QAbstractItemView::PositionAtCenter);
    // Called explicitly because the selection's signal comes only when the row changes; choosing
    // the row that is already current has to reset the brackets as well.
    model_->SetChosen(row, 0);
}

// The nearest waiting row from `row` in the direction 1 or -1, going round the ends; -1 if none
// waits. The last step comes back to `row` itself, so a sole waiting line finds itself.
int MergeWindow::NextWaiting(int row, int direction) const {
    const std::vector<MergedLine>& lines = model_->Shown().lines;
    const int count = static_cast<int>(lines.size());
    for (int step = 1; step <= count; ++step) {
        // C++ keeps the sign in %, hence the added count: from row 0 of 5 with direction -1, -1 %
        // 5 is -1, and with 5 added it is row 4.
        const int at = ((row + direction * step) % count + count) % count;
        if (MergeListModel::Waiting(lines[static_cast<std::size_t>(at)])) return at;
    }
    return -1;
}

// Makes a decision on the current line. `candidate` matters only for the kind Bib.
void MergeWindow::Decide(Decision::Kind kind, int candidate) {
    const int row = CurrentRow();
    if (!line_ || row < 0) return;
    const MergedLine& line = model_->Shown().lines[static_cast<std::size_t>(row)];
    Decision decision;
    decision.kind = kind;
    decision.lineIndex = line.lineIndex;
    // Names the line as SameLine looks for it: by lineIndex if it has one, otherwise by
    // chuteIndex.
    decision.chuteIndex = line.lineIndex < 0 ? line.chuteIndex : -1;
    if (kind == Decision::Kind::Bib) {
        // A key for a candidate the line does not have, such as 3 where there are two, does
        // nothing.
        if (candidate < 0 || candidate >= static_cast<int>(line.candidates.size())) return;
        const merge::Candidate& chosen = line.candidates[static_cast<std::size_t>(candidate)];
        decision.bib = chosen.bib;
        // Ties the line to the chute's entry the candidate came from, not just to its bib. A line
        // without a lineIndex keeps its own chuteIndex, which identifies it.
        if (line.lineIndex >= 0) decision.chuteIndex = chosen.chuteIndex;
    }
    Hold(line, decision);
}

// Puts the decision in place of an earlier one on the same line, so there is at most one a line,
// then merges and goes on to the next waiting line. With none left it stays on the line just
// decided.
void MergeWindow::Hold(const MergedLine& line, const Decision& decision) {
    std::erase_if(decisions_, [&](const Decision& made) { return SameLine(made, line); });
    decisions_.push_back(decision);
    // `line` refers into the result the model shows, which Recompute replaces; it must not be used
    // after this.
    Recompute();
    const int next = NextWaiting(CurrentRow(), 1);
    if (next >= 0) SelectRow(next);
}

// Like Decide for a bib, but the bib need not be among the candidates, so no candidate's
// chuteIndex goes with it.
void MergeWindow::DecideTyped(const std::string& bib) {
    const int row = CurrentRow();
    if (!line_ || row < 0) return;
    const MergedLine& line = model_->Shown().lines[static_cast<std::size_t>(row)];
    Decision decision;
    decision.kind = Decision::Kind::Bib;
    decision.lineIndex = line.lineIndex;
    decision.chuteIndex = line.lineIndex < 0 ? line.chuteIndex : -1;
    decision.bib = bib;
    Hold(line, decision);
}

void MergeWindow::AskBib() {
    if (!line_ || CurrentRow() < 0) return;
    const QString bib = setup_.askBib(this);
    if (bib.isEmpty()) return;
    // Only 0 to 9 pass; QChar::isDigit would let the digits of other scripts through too.
    const bool digits = std::all_of(bib.begin(), bib.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!digits) {
        Refuse(QStringLiteral("\"%1\" is geen borstnummer: tik alleen cijfers.").arg(bib));
        return;
    }
    DecideTyped(bib.toStdString());
}

void MergeWindow::TakeBack() {
    const int row = CurrentRow();
    if (!line_ || row < 0) return;
    const MergedLine& line = model_->Shown().lines[static_cast<std::size_t>(row)];
    // Merges again only if there was a decision to take back, so Backspace on an undecided line
    // costs nothing.
    if (std::erase_if(decisions_, [&](const Decision& made) { return SameLine(made, line); }) > 0) Recompute();
}

// Moves the brackets round the candidates: with three of them, Left from the first gives (-1 % 3 +
// 3) % 3 = 2, the last.
void MergeWindow::MoveChosen(int step) {
    const int row = CurrentRow();
    if (row < 0) return;
    const int count = static_cast<int>(model_->Shown().lines[static_cast<std::size_t>(row)].candidates.size());
    if (count == 0) return;
    // Brackets left on another row do not count; the move then starts from the first candidate.
    const int chosen = model_->ChosenRow() == row ? model_->Chosen() : 0;
    model_->SetChosen(row, ((chosen + step) % count + count) % count);
}

// Writes the result as the list shows it, and closes the window once that has succeeded. Lines
// still open do not prevent it, but have to be confirmed.
void MergeWindow::Save() {
    if (!line_) {
        Refuse(QStringLiteral("Er is nog niets om op te slaan: kies eerst het bestand van de sluis (Ctrl+O)."));
        return;
    }
    const merge::Result& result = model_->Shown();
    if (result.open > 0 &&
        !Ask(this, QStringLiteral("Er zijn nog %1 regels niet beslist. Die komen zonder borstnummer in finish.txt, "
                                  "en het verslag noemt ze.\n\nToch opslaan?")
                       .arg(result.open))) {
        return;
    }
    merge::SavedMerge saved;
    try {
        // Passes on the contents read by OpenChute, so what is saved with the result is what was
        // merged, even if a file has changed on disk since.
        saved = merge::SaveMerge(*setup_.fs, *setup_.clock, setup_.raceFolder, {setup_.lineName, lineContent_},
                                 {chutePath_, chuteContent_}, result);
    } catch (const RaceError& failed) {
        // The window stays open with all decisions, so that the operator can try again.
        Tell(this, QMessageBox::Critical, QString::fromUtf8(failed.what()));
        return;
    }
    // Has to be set before close(), or closeEvent would still ask whether to drop the decisions.
    saved_ = true;
    // Both values go into one arg() call, which fills them in at once; a %2 in the folder's name
    // is then not taken for a place to fill.
    QString text = QStringLiteral("Opgeslagen in %1:\n\nfinish.txt: het resultaat, %2\n")
                       .arg(FromUtf8(setup_.raceFolder), CountText(merge::ResultLines(result).size()));
    if (!saved.keptOriginal.empty()) {
        text += QStringLiteral("%1: het vorige finish.txt\n").arg(FromUtf8(saved.keptOriginal));
    }
    text += QStringLiteral("%1: het bestand van de sluis\n%2: het verslag")
                .arg(FromUtf8(saved.chuteCopy), FromUtf8(saved.report));
    Tell(this, QMessageBox::Information, text);
    close();
}

void MergeWindow::ChooseIssuedBibs() {
    const QString path = setup_.chooseFile(this, QStringLiteral("De lijst van uitgereikte borstnummers kiezen"));
    if (!path.isEmpty()) OpenIssuedBibs(QDir::toNativeSeparators(path).toStdString());
}

// True means the key is used up; false hands it on to the list, which is how Up and Down still
// move the current row.
bool MergeWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != list_ || event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Keys of the numeric keypad carry a modifier of their own; without removing it, its digits
    // and Enter would match none of the cases below.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::ControlModifier) {
        switch (key->key()) {
            case Qt::Key_S: Save(); return true;
            case Qt::Key_O: ChooseChute(); return true;
            case Qt::Key_L: ChooseIssuedBibs(); return true;
            default: return false;
        }
    }
    // Alt, or Ctrl together with Shift, goes to the list. Shift alone is let through because
    // Shift+Space searches backwards; for the other keys it makes no difference.
    if (modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier) return false;
    switch (key->key()) {
        case Qt::Key_Space: {
            const int next = NextWaiting(CurrentRow(), modifiers == Qt::ShiftModifier ? -1 : 1);
            if (next >= 0) SelectRow(next);
            return true;
        }
        case Qt::Key_1:
        case Qt::Key_2:
        // The key codes of the digits are consecutive, so 1, 2 and 3 become the candidates 0, 1
        // and 2.
        case Qt::Key_3: Decide(Decision::Kind::Bib, key->key() - Qt::Key_1); return true;
        case Qt::Key_Left: MoveChosen(-1); return true;
        case Qt::Key_Right: MoveChosen(1); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Takes the candidate in brackets if they are on the current row, otherwise the first.
            Decide(Decision::Kind::Bib, model_->ChosenRow() == CurrentRow() ? model_->Chosen() : 0);
            return true;
        case Qt::Key_B: AskBib(); return true;
        case Qt::Key_G: Decide(Decision::Kind::NoBib); return true;
        case Qt::Key_V: Decide(Decision::Kind::FalsePress); return true;
        case Qt::Key_Backspace: TakeBack(); return true;
        case Qt::Key_Escape: close(); return true;
        default: return false;
    }
}

// Handles every way of closing alike, Escape and the title bar included. It asks only if there are
// unsaved decisions, and "Nee" keeps the window open.
void MergeWindow::closeEvent(QCloseEvent* event) {
    if (!saved_ && !decisions_.empty() &&
        !Ask(this, QStringLiteral("Sluiten zonder op te slaan? Er wordt niets geschreven en wat je besliste "
                                  "(%1 regels) gaat verloren.")
                       .arg(decisions_.size()))) {
        event->ignore();
        return;
    }
    event->accept();
}

}  // namespace tavrel
