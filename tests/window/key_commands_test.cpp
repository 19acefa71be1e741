#include <QClipboard>
#include <QMimeData>
#include <QMouseEvent>
#include <QRegularExpression>

#include <functional>
#include <memory>
#include <vector>

#include "race/journal_format.h"
#include "window/bib_field.h"
#include "window/key_commands.h"
#include "window_fixture.h"

namespace tavrel::testing {

// The systems whose key rules the program follows: each is tested on any.
enum class System { Windows, X11 };
constexpr System kSystems[] = {System::Windows, System::X11};

HeldKeys::Repeats RuleOf(System system) {
    return system == System::Windows ? HeldKeys::Repeats::Flagged : HeldKeys::Repeats::WithoutRelease;
}

ScanCodes ScanCodesOf(System system) { return system == System::Windows ? ScanCodes::Windows : ScanCodes::X11; }

// The native scan code of the top row's key of `digit` (1 to 9, then 0 for 10).
quint32 TopRowCode(System system, int place) { return (system == System::Windows ? 0x02 : 10) + quint32(place) - 1; }

// How a key's later key-downs come (see aHeldKeyRunsOnce).
enum class Form { WithoutKeyUps, KeyUpsFlagged, KeyUpsAtOneMoment, QuickPresses };

QByteArray Named(System system, const char* name) {
    return (system == System::Windows ? "Windows: " : "X11: ") + QByteArray(name);
}

using Lines = QStringList;

// Collects what a widget paints on screen.
class PaintedRegion final : public QObject {
public:
    explicit PaintedRegion(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
    ~PaintedRegion() override { widget_->removeEventFilter(this); }
    PaintedRegion(const PaintedRegion&) = delete;
    PaintedRegion& operator=(const PaintedRegion&) = delete;

    QRegion region;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && event->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(event)->region();
        return false;
    }

private:
    QWidget* widget_;
};

// A key or mouse event as the system delivers it, with its native codes; on
// Windows the scan code (the extended bit as 0x100), the virtual key and the
// modifiers' state as Qt 6 reports them. QEvent::None stands for the end of
// the events queued together.
struct SystemEvent {
    QEvent::Type type;
    int key;
    Qt::KeyboardModifiers modifiers;
    quint32 scanCode, virtualKey, nativeModifiers;
    const char* text;
    bool autoRepeat;

    std::unique_ptr<QEvent> Event() const {
        if (type == QEvent::ApplicationDeactivate) return std::make_unique<QEvent>(type);
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseMove) {
            const Qt::MouseButton button = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
            return std::make_unique<QMouseEvent>(type, QPointF(5, 5), QPointF(5, 5), button, button, modifiers);
        }
        return std::make_unique<QKeyEvent>(type, key, modifiers, scanCode, virtualKey, nativeModifiers,
                                           QString::fromLatin1(text), autoRepeat);
    }
};

// Windows' virtual keys and Qt's bits for the state of its modifiers.
constexpr quint32 kVkShift = 0x10, kVkControl = 0x11, kVkMenu = 0x12, kVk2 = 0x32, kVk4 = 0x34, kVk7 = 0x37,
                  kVkDelete = 0x2E;
constexpr quint32 kShiftLeft = 0x1, kControlLeft = 0x2, kAltLeft = 0x4, kAltRight = 0x40, kNumLock = 0x200,
                  kExtended = 0x1000000;
constexpr auto kNone = Qt::NoModifier;
constexpr auto kCtrl = Qt::ControlModifier;
constexpr auto kShift = Qt::ShiftModifier;
constexpr auto kAlt = Qt::AltModifier;
constexpr auto kPress = QEvent::KeyPress;
constexpr auto kRelease = QEvent::KeyRelease;

const SystemEvent kCtrlDown{kPress, Qt::Key_Control, kNone, 0x1D, kVkControl, kControlLeft | kNumLock, "", false};
const SystemEvent kCtrlRepeat{kPress, Qt::Key_Control, kNone, 0x1D, kVkControl, kControlLeft | kNumLock, "", true};
const SystemEvent kCtrlUp{kRelease, Qt::Key_Control, kNone, 0x1D, kVkControl, kNumLock, "", false};
const SystemEvent kCtrlSeven{kPress, Qt::Key_7, kCtrl, 0x08, kVk7, kControlLeft | kNumLock, "", false};
const SystemEvent kCtrlDelete{kPress, Qt::Key_Delete, kCtrl, 0x153, kVkDelete, kControlLeft | kNumLock | kExtended,
                              "\x7f", false};
const SystemEvent kShiftDown{kPress, Qt::Key_Shift, kNone, 0x2A, kVkShift, kShiftLeft | kNumLock, "", false};
const SystemEvent kShiftUp{kRelease, Qt::Key_Shift, kNone, 0x2A, kVkShift, kNumLock, "", false};
// The key of ' and 4 on a Belgian keyboard, with Shift.
const SystemEvent kShiftFour{kPress, Qt::Key_4, kShift, 0x05, kVk4, kShiftLeft | kNumLock, "4", false};
const SystemEvent kShiftFourUp{kRelease, Qt::Key_4, kShift, 0x05, kVk4, kShiftLeft | kNumLock, "4", false};
const SystemEvent kShiftCtrlDown{
    kPress, Qt::Key_Control, kShift, 0x1D, kVkControl, kShiftLeft | kControlLeft | kNumLock, "", false};
const SystemEvent kShiftCtrlUp{kRelease, Qt::Key_Control, kShift, 0x1D, kVkControl, kShiftLeft | kNumLock, "", false};
// AltGr: the left Ctrl first (above), then the right Alt, an extended key.
const SystemEvent kRightAltDown{
    kPress, Qt::Key_Alt, kCtrl, 0x138, kVkMenu, kControlLeft | kAltRight | kNumLock | kExtended, "", false};
const SystemEvent kLeftAltDown{kPress, Qt::Key_Alt, kCtrl, 0x38, kVkMenu, kControlLeft | kAltLeft | kNumLock,
                               "",     false};
const SystemEvent kAltGrCtrlUp{kRelease, Qt::Key_Control, kAlt, 0x1D, kVkControl, kAltRight | kNumLock, "", false};
const SystemEvent kRightAltUp{kRelease, Qt::Key_Alt, kNone, 0x138, kVkMenu, kNumLock | kExtended, "", false};
// AltGr with the key of é and 2 on a Belgian keyboard types @.
const SystemEvent kAltGrAt{kPress, Qt::Key_At, kCtrl | kAlt, 0x03, kVk2, kControlLeft | kAltRight | kNumLock,
                           "@",    false};
const SystemEvent kAltGrAtUp{kRelease, Qt::Key_At, kCtrl | kAlt, 0x03, kVk2, kControlLeft | kAltRight | kNumLock,
                             "@",      false};
const SystemEvent kClick{QEvent::MouseButtonPress, 0, kNone, 0, 0, 0, "", false};
const SystemEvent kMouseMove{QEvent::MouseMove, 0, kNone, 0, 0, 0, "", false};
// The keyboard going to another program.
const SystemEvent kDeactivated{QEvent::ApplicationDeactivate, 0, kNone, 0, 0, 0, "", false};
// Alt first, then Ctrl; and the T of Ctrl+Alt+T.
const SystemEvent kLeftAltAlone{kPress, Qt::Key_Alt, kNone, 0x38, kVkMenu, kAltLeft | kNumLock, "", false};
const SystemEvent kCtrlWithAlt{kPress, Qt::Key_Control, kAlt, 0x1D, kVkControl, kControlLeft | kAltLeft | kNumLock, "",
                               false};
const SystemEvent kCtrlAltT{kPress, Qt::Key_T, kCtrl | kAlt, 0x14, 0x54, kControlLeft | kAltLeft | kNumLock, "", false};
const SystemEvent kCtrlAltTUp{kRelease, Qt::Key_T, kCtrl | kAlt, 0x14, 0x54, kControlLeft | kAltLeft | kNumLock,
                              "",       false};
const SystemEvent kLeftAltUp{kRelease, Qt::Key_Alt, kCtrl, 0x38, kVkMenu, kControlLeft | kNumLock, "", false};
const SystemEvent kCtrlUpAfterAlt{kRelease, Qt::Key_Control, kNone, 0x1D, kVkControl, kNumLock, "", false};
const SystemEvent kShiftWithCtrl{kPress, Qt::Key_Shift, kCtrl, 0x2A, kVkShift, kShiftLeft | kControlLeft | kNumLock,
                                 "",     false};
// Keys rolled over a Ctrl: pressed while it is still down, let go after it.
const SystemEvent kSevenUp{kRelease, Qt::Key_7, kNone, 0x08, kVk7, kNumLock, "7", false};
// The key of è and 7 on a Belgian keyboard, with Ctrl.
const SystemEvent kCtrlEgrave{kPress, Qt::Key_Egrave, kCtrl, 0x08, kVk7, kControlLeft | kNumLock, "", false};
const SystemEvent kEgraveUp{kRelease, Qt::Key_Egrave, kNone, 0x08, kVk7, kNumLock, "\xe8", false};
constexpr quint32 kVkReturn = 0x0D;
const SystemEvent kCtrlReturn{kPress, Qt::Key_Return, kCtrl, 0x1C, kVkReturn, kControlLeft | kNumLock, "\r", false};
const SystemEvent kReturnUp{kRelease, Qt::Key_Return, kNone, 0x1C, kVkReturn, kNumLock, "\r", false};
const SystemEvent kCtrlKeypadEnter{kPress, Qt::Key_Enter, kCtrl | Qt::KeypadModifier,
                                   0x11C,  kVkReturn,     kControlLeft | kNumLock | kExtended,
                                   "\r",   false};
const SystemEvent kKeypadEnterUp{kRelease, Qt::Key_Enter, Qt::KeypadModifier, 0x11C, kVkReturn, kNumLock | kExtended,
                                 "\r",     false};
// The same under X11: keycodes, keysyms and the X state (Control is 0x4).
const SystemEvent kX11CtrlDown{kPress, Qt::Key_Control, kNone, 37, 0xFFE3, 0, "", false};
const SystemEvent kX11CtrlUp{kRelease, Qt::Key_Control, kCtrl, 37, 0xFFE3, 0x4, "", false};
const SystemEvent kX11CtrlSeven{kPress, Qt::Key_7, kCtrl, 16, 0x37, 0x4, "7", false};
const SystemEvent kX11SevenUp{kRelease, Qt::Key_7, kNone, 16, 0x37, 0, "7", false};
const SystemEvent kX11CtrlEgrave{kPress, Qt::Key_Egrave, kCtrl, 16, 0xE8, 0x4, "\xe8", false};
const SystemEvent kX11EgraveUp{kRelease, Qt::Key_Egrave, kNone, 16, 0xE8, 0, "\xe8", false};
const SystemEvent kX11CtrlReturn{kPress, Qt::Key_Return, kCtrl, 36, 0xFF0D, 0x4, "\r", false};
const SystemEvent kX11ReturnUp{kRelease, Qt::Key_Return, kNone, 36, 0xFF0D, 0, "\r", false};
const SystemEvent kX11CtrlKeypadEnter{kPress, Qt::Key_Enter, kCtrl | Qt::KeypadModifier, 104, 0xFF8D, 0x14,
                                      "\r",   false};
const SystemEvent kX11KeypadEnterUp{kRelease, Qt::Key_Enter, Qt::KeypadModifier, 104, 0xFF8D, 0x10, "\r", false};
const QList<SystemEvent> kWindowsAltGrTwo{kCtrlDown, kRightAltDown, kAltGrAt, kAltGrAtUp, kAltGrCtrlUp, kRightAltUp};
// Under X11 AltGr is a key of its own, ISO_Level3_Shift (codes of no use here).
const SystemEvent kX11AltGrDown{kPress, Qt::Key_AltGr, kNone, 108, 0xFE03, 0, "", false};
const SystemEvent kX11At{kPress, Qt::Key_At, Qt::GroupSwitchModifier, 11, 0x40, 0x80, "@", false};
const SystemEvent kX11AtUp{kRelease, Qt::Key_At, Qt::GroupSwitchModifier, 11, 0x40, 0x80, "@", false};
const SystemEvent kX11AltGrUp{kRelease, Qt::Key_AltGr, Qt::GroupSwitchModifier, 108, 0xFE03, 0x80, "", false};
const QList<SystemEvent> kX11AltGrTwo{kX11AltGrDown, kX11At, kX11AtUp, kX11AltGrUp};
// AltGr+2 as this system delivers it.
#ifdef Q_OS_WIN
const QList<SystemEvent> kAltGrTwo = kWindowsAltGrTwo;
#else
const QList<SystemEvent> kAltGrTwo = kX11AltGrTwo;
#endif

class KeyCommandsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<WindowRun> run;

    // One key-down (and its release) exactly as the keyboard sends it. Unlike
    // QTest::keyClick, no separate key-downs are sent for the modifiers.
    void SendKey(Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text = QString(), bool autoRepeat = false,
                 bool release = true) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text, autoRepeat);
        QApplication::sendEvent(run->Bib(), &press);
        if (!release) return;
        QKeyEvent up(QEvent::KeyRelease, key, modifiers, text, autoRepeat);
        QApplication::sendEvent(run->Bib(), &up);
    }

    // A key event as the system delivers it, to the bib-number field.
    void Send(const SystemEvent& key) { SendTo(run->Bib(), key); }

    static void SendTo(QWidget* field, const SystemEvent& key) {
        const std::unique_ptr<QEvent> event = key.Event();
        if (key.type == QEvent::ApplicationDeactivate) {
            QApplication::sendEvent(qApp, event.get());
        } else {
            QApplication::sendEvent(field, event.get());
        }
    }

    // The window's bib-number field, its held keys told by the rule of `system`.
    BibField* FieldOf(System system) const {
        auto* field = run->window->findChild<BibField*>(QStringLiteral("txtBorstnr"));
        field->SetRepeatRule(RuleOf(system));
        field->SetScanCodeRule(ScanCodesOf(system));
        return field;
    }

    void ReleaseKey(Qt::Key key) {
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(run->Bib(), &up);
    }

    // Types the text into the bib-number field, key by key.
    void Type(const char* text) {
        for (const char* c = text; *c != '\0'; ++c) QTest::keyClick(run->Bib(), *c);
    }

    // A running race with five finishes, the second and fourth with a bib.
    void FiveFinishes() {
        run->OpenRunning();
        const struct {
            int seconds;
            const char* bib;
        } finishes[] = {{727, ""}, {751, "245"}, {760, ""}, {800, "17"}, {845, ""}};
        for (const auto& finish : finishes) {
            run->clock.now.timeOfDay = 10 * 3600 + finish.seconds;
            Type(finish.bib);
            QTest::keyClick(run->Bib(), Qt::Key_Return);
        }
    }

    const Lines five{QStringLiteral("001  0:12:07"), QStringLiteral("002  0:12:31  245"),
                     QStringLiteral("003  0:12:40"), QStringLiteral("004  0:13:20  17"),
                     QStringLiteral("005  0:14:05")};

private slots:
    void init() { run = std::make_unique<WindowRun>(); }
    void cleanup() {
        run.reset();
        QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    // A row that says its command corrects a line journals an action that
    // the reader of the unconfirmed line counts as a correction, and no other
    // row does: else a line corrected by the key would come back unconfirmed
    // at the next start, or one still unconfirmed would lose its mark.
    void aRowCorrectsALineExactlyWhenItsJournalLineIsACorrection() {
        for (const KeyBinding& binding : KeyBindings()) {
            TempDir folder;
            TempDir data;
            FakeClock clock;
            FakeDisplay display;
            RaceRecorder recorder(display, clock, clock.Monotonic(), SystemFileSystem(), folder.Path(),
                                  DataFolder{&SystemFileSystem(), data.Path()});
            clock.Set(10, 0, 0);
            recorder.PrepareRace();
            if (binding.place == KeyPlace::BibField) {
                recorder.StartRace();
                recorder.RecordFinish("");
                recorder.RecordFinish("");
                recorder.SelectLine(0);
            }
            const auto journal = [&] { return JournalEntries(data.Read(JournalFileName(folder.Path())).value_or("")); };
            const std::size_t before = journal().size();
            binding.run(recorder, {"77", clock.Monotonic().Now()});
            const std::vector<std::string> entries = journal();
            bool correction = false;
            for (std::size_t i = before; i < entries.size(); ++i) {
                for (const journal::Correction& known : journal::kCorrections) {
                    correction = correction || IsAction(entries[i], known.action);
                }
            }
            QVERIFY2(correction == binding.corrects, qPrintable(QStringLiteral("the row of key %1 in place %2")
                                                                    .arg(static_cast<int>(binding.key))
                                                                    .arg(static_cast<int>(binding.place))));
        }
    }

    void dispatch_data() {
        QTest::addColumn<KeyPlace>("place");
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("autoRepeat");
        QTest::addColumn<int>("command");
        const int ctrl = Qt::ControlModifier;
        const int shift = Qt::ShiftModifier;
        const int alt = Qt::AltModifier;
        const int keypad = Qt::KeypadModifier;
        const struct {
            const char* name;
            int key, modifiers;
            bool repeat;
            KeyCommand command;
        } cases[] = {
            {"Delete", Qt::Key_Delete, 0, false, KeyCommand::DeleteLine},
            {"Ctrl+Delete deletes", Qt::Key_Delete, ctrl, false, KeyCommand::DeleteLine},
            {"Insert", Qt::Key_Insert, 0, false, KeyCommand::InsertPlaceholder},
            {"Up", Qt::Key_Up, 0, false, KeyCommand::SelectPrevious},
            {"Ctrl+Up moves up", Qt::Key_Up, ctrl, false, KeyCommand::SelectPrevious},
            {"Down", Qt::Key_Down, 0, false, KeyCommand::SelectNext},
            {"Shift+Down", Qt::Key_Down, shift, false, KeyCommand::SelectNext},
            {"Ctrl alone attaches", Qt::Key_Control, 0, false, KeyCommand::AttachBib},
            {"Ctrl alone, modifier reported", Qt::Key_Control, ctrl, false, KeyCommand::AttachBib},
            {"Ctrl+digit runs nothing", Qt::Key_7, ctrl, false, KeyCommand::None},
            // A Ctrl still held from a bib put on an earlier line: Enter records.
            {"Ctrl+Enter records", Qt::Key_Return, ctrl, false, KeyCommand::RecordFinish},
            {"Ctrl+keypad Enter records", Qt::Key_Enter, keypad | ctrl, false, KeyCommand::RecordFinish},
            // On AZERTY keyboards the digits are typed with Shift, which may still be held.
            {"Ctrl with Shift held attaches", Qt::Key_Control, shift, false, KeyCommand::AttachBib},
            {"Ctrl with Shift held, both reported", Qt::Key_Control, shift | ctrl, false, KeyCommand::AttachBib},
            {"a held Ctrl with Shift runs nothing", Qt::Key_Control, shift | ctrl, true, KeyCommand::None},
            {"Ctrl+Shift+Enter records", Qt::Key_Return, shift | ctrl, false, KeyCommand::RecordFinish},
            {"Shift with Ctrl held runs nothing", Qt::Key_Shift, ctrl, false, KeyCommand::None},
            {"Ctrl with Alt held runs nothing", Qt::Key_Control, alt, false, KeyCommand::None},
            {"Ctrl with Alt and Shift held runs nothing", Qt::Key_Control, alt | shift, false, KeyCommand::None},
            {"Alt with Ctrl held runs nothing", Qt::Key_Alt, ctrl, false, KeyCommand::None},
            {"AltGr runs nothing", Qt::Key_AltGr, 0, false, KeyCommand::None},
            {"Ctrl+Alt+Enter records", Qt::Key_Return, ctrl | alt, false, KeyCommand::RecordFinish},
            {"Enter records", Qt::Key_Return, 0, false, KeyCommand::RecordFinish},
            {"keypad Enter records", Qt::Key_Enter, int(Qt::KeypadModifier), false, KeyCommand::RecordFinish},
            {"Shift+Enter records", Qt::Key_Return, shift, false, KeyCommand::RecordFinish},
            {"a digit runs nothing", Qt::Key_5, 0, false, KeyCommand::None},
            {"a held Ctrl runs nothing", Qt::Key_Control, ctrl, true, KeyCommand::None},
            {"a held Delete runs nothing", Qt::Key_Delete, 0, true, KeyCommand::None},
            {"a held Insert runs nothing", Qt::Key_Insert, 0, true, KeyCommand::None},
            {"a held Up repeats", Qt::Key_Up, 0, true, KeyCommand::SelectPrevious},
            {"a held Down repeats", Qt::Key_Down, 0, true, KeyCommand::SelectNext},
            {"a held Enter runs nothing", Qt::Key_Return, 0, true, KeyCommand::None},
            {"a held keypad Enter runs nothing", Qt::Key_Enter, keypad, true, KeyCommand::None},
            // With NumLock off the keypad's digits arrive as these keys.
            {"keypad 0 (Insert) runs nothing", Qt::Key_Insert, keypad, false, KeyCommand::None},
            {"keypad . (Delete) runs nothing", Qt::Key_Delete, keypad, false, KeyCommand::None},
            {"keypad 8 (Up) runs nothing", Qt::Key_Up, keypad, false, KeyCommand::None},
            {"keypad 2 (Down) runs nothing", Qt::Key_Down, keypad, false, KeyCommand::None},
            {"Ctrl+keypad . runs nothing", Qt::Key_Delete, keypad | ctrl, false, KeyCommand::None},
        };
        for (const auto& c : cases) {
            QTest::newRow(c.name) << KeyPlace::BibField << c.key << c.modifiers << c.repeat << int(c.command);
        }
        // Anywhere in the window while START is shown: Enter presses it.
        const struct {
            const char* name;
            int key, modifiers;
            bool repeat;
            KeyCommand command;
        } start[] = {
            {"START: Enter starts", Qt::Key_Return, 0, false, KeyCommand::StartRace},
            {"START: keypad Enter starts", Qt::Key_Enter, keypad, false, KeyCommand::StartRace},
            {"START: Ctrl+Enter starts", Qt::Key_Return, ctrl, false, KeyCommand::StartRace},
            {"START: a held Enter starts", Qt::Key_Return, 0, true, KeyCommand::StartRace},
            {"START: Ctrl runs nothing", Qt::Key_Control, 0, false, KeyCommand::None},
            {"START: Delete runs nothing", Qt::Key_Delete, 0, false, KeyCommand::None},
            {"START: a digit runs nothing", Qt::Key_5, 0, false, KeyCommand::None},
        };
        for (const auto& c : start) {
            QTest::newRow(c.name) << KeyPlace::WhileStartShown << c.key << c.modifiers << c.repeat << int(c.command);
        }
    }

    void dispatch() {
        QFETCH(KeyPlace, place);
        QFETCH(int, qtKey);
        QFETCH(int, modifiers);
        QFETCH(bool, autoRepeat);
        QFETCH(int, command);
        QCOMPARE(int(CommandFor(place, qtKey, Qt::KeyboardModifiers(modifiers), autoRepeat)), command);
    }

    // With NumLock off the keypad's keys type the digits printed on them:
    // in the keypad's order from 1 to 9, then 0.
    void keypadDigit() {
        const Qt::Key keypad[] = {Qt::Key_End,   Qt::Key_Down, Qt::Key_PageDown, Qt::Key_Left,   Qt::Key_Clear,
                                  Qt::Key_Right, Qt::Key_Home, Qt::Key_Up,       Qt::Key_PageUp, Qt::Key_Insert};
        const auto typed = [&keypad](Qt::KeyboardModifiers modifiers) {
            QString digits;
            for (const Qt::Key key : keypad) {
                const char16_t digit = KeypadDigit(key, modifiers);
                digits += digit == 0 ? QChar(u'-') : QChar(digit);
            }
            return digits;
        };
        QCOMPARE(typed(Qt::KeypadModifier), QStringLiteral("1234567890"));
        QCOMPARE(typed(Qt::KeypadModifier | Qt::ShiftModifier), QStringLiteral("1234567890"));
        QCOMPARE(typed(Qt::NoModifier), QStringLiteral("----------"));  // the main block's keys
        for (const Qt::Key key : {Qt::Key_Delete, Qt::Key_Enter, Qt::Key_5, Qt::Key_Plus}) {
            QCOMPARE(KeypadDigit(key, Qt::KeypadModifier), char16_t(0));
        }
    }

    // Of the first 256 characters, these may enter the field.
    void filter() {
        QString passing;
        for (char16_t c = 0; c < 256; ++c) {
            if (FilterBibChar(c)) passing += QChar(c);
        }
        QCOMPARE(passing, QStringLiteral("\b0123456789"));
        QVERIFY(!FilterBibChar(u'\u0663'));  // a digit of another script
    }

    void theTypicalFinish() {
        run->OpenRunning();
        for (int n = 1; n <= 16; ++n) QTest::keyClick(run->Bib(), Qt::Key_Return);
        run->clock.Set(10, 23, 41);
        QTest::keyClicks(run->Bib(), QStringLiteral("245"));
        QCOMPARE(run->Bib()->text(), QStringLiteral("245"));
        QTest::keyClick(run->Bib(), Qt::Key_Return);

        QCOMPARE(run->ListLines().last(), QStringLiteral("017  0:23:41  245"));
        QCOMPARE(run->CurrentRow(), 16);
        QCOMPARE(run->Counter(), QStringLiteral("17"));
        QCOMPARE(run->Bib()->text(), QString());
        QCOMPARE(QApplication::focusWidget(), run->Bib());
        QCOMPARE(run->FinishFile(), run->ListAsFile());
    }

    // Keys pressed while the program is busy (a slow disk) are handled late;
    // each finish keeps the moment of its own press, by the key event's
    // timestamp. A key event without one counts from its handling.
    void finishesHandledLateKeepTheirPressTime() {
        run->OpenRunning();  // at 10:00:00; the window system's clock reads 70 s
        const auto stamp = [](std::uint64_t raceMilliseconds) { return 70'000 + raceMilliseconds; };
        // A digit handled at once shows how the two clocks lie.
        run->clock.Set(10, 0, 1);
        WindowRun::StampedKey(run->Bib(), Qt::Key_5, QStringLiteral("5"), stamp(1'000));
        const struct {
            int pressed, handled;  // race milliseconds
        } enters[] = {{2'300, 9'000}, {2'600, 9'500}, {3'100, 10'000}, {3'900, 10'100}};
        for (const auto& enter : enters) {
            run->clock.Set(10, 0, enter.handled / 1000, enter.handled % 1000 * 1'000'000);
            WindowRun::StampedKey(run->Bib(), Qt::Key_Return, QStringLiteral("\r"), stamp(enter.pressed));
        }
        QTest::keyClick(run->Bib(), Qt::Key_Return);
        QCOMPARE(run->ListLines(), (Lines{QStringLiteral("001  0:00:02  5"), QStringLiteral("002  0:00:02"),
                                          QStringLiteral("003  0:00:03"), QStringLiteral("004  0:00:03"),
                                          QStringLiteral("005  0:00:10")}));
        QCOMPARE(run->FinishFile(), run->ListAsFile());
    }

    void enterWithAnEmptyFieldRecordsWithoutBib() {
        run->OpenRunning();
        run->clock.Set(10, 12, 40);
        QTest::keyClick(run->Bib(), Qt::Key_Return);
        QCOMPARE(run->ListLines(), Lines{QStringLiteral("001  0:12:40")});
        QCOMPARE(run->FinishFile(), std::string("001  0:12:40\r\n"));
    }

    void onlyDigitsAndBackspaceEnterTheField() {
        run->OpenRunning();
        QTest::keyClicks(run->Bib(), QStringLiteral("1a 2.&(-3"));
        QCOMPARE(run->Bib()->text(), QStringLiteral("123"));
        QTest::keyClick(run->Bib(), Qt::Key_Backspace);
        QCOMPARE(run->Bib()->text(), QStringLiteral("12"));
        QTest::keyClick(run->Bib(), Qt::Key_Left);
        QTest::keyClick(run->Bib(), Qt::Key_Delete);  // the field's own Delete still works
        QCOMPARE(run->Bib()->text(), QStringLiteral("1"));
        QVERIFY(run->ListLines().isEmpty());
    }

    void pastedTextThatIsNotADigitIsRefused() {
        run->OpenRunning();
        QApplication::clipboard()->setText(QStringLiteral("12a"));
        run->Bib()->paste();
        QCOMPARE(run->Bib()->text(), QString());
        QApplication::clipboard()->setText(QStringLiteral("12"));
        run->Bib()->paste();
        QCOMPARE(run->Bib()->text(), QStringLiteral("12"));
        run->Bib()->insert(QStringLiteral("x"));
        QCOMPARE(run->Bib()->text(), QStringLiteral("12"));
    }

    // Only the digits 0 to 9 make a bib number: digits of other scripts and
    // any other character refuse the whole pasted text.
    void onlyTheDigitsZeroToNineArePasted_data() {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("field");
        QTest::newRow("digits") << QStringLiteral("0123456789") << QStringLiteral("0123456789");
        QTest::newRow("leading zeros") << QStringLiteral("007") << QStringLiteral("007");
        QTest::newRow("a space before") << QStringLiteral(" 12") << QString();
        QTest::newRow("a sign") << QStringLiteral("-12") << QString();
        QTest::newRow("Arabic-Indic digits") << QStringLiteral("\u0661\u0662") << QString();
        QTest::newRow("full-width digits") << QStringLiteral("\uFF11\uFF12") << QString();
        QTest::newRow("superscript two") << QStringLiteral("1\u00B2") << QString();
    }

    void onlyTheDigitsZeroToNineArePasted() {
        QFETCH(QString, pasted);
        QFETCH(QString, field);
        run->OpenRunning();
        QApplication::clipboard()->setText(pasted);
        run->Bib()->paste();
        QCOMPARE(run->Bib()->text(), field);
    }

    void enterWithAnEarlierLineSelectedLeavesThatLineAlone() {
        FiveFinishes();
        QTest::keyClick(run->Bib(), Qt::Key_Up);
        QTest::keyClick(run->Bib(), Qt::Key_Up);
        QCOMPARE(run->CurrentRow(), 2);
        run->clock.Set(10, 15, 0);
        Type("88");
        QTest::keyClick(run->Bib(), Qt::Key_Return);
        Lines expected = five;
        expected << QStringLiteral("006  0:15:00  88");
        QCOMPARE(run->ListLines(), expected);
        QCOMPARE(run->FinishFile(), run->ListAsFile());
    }

    void upThenCtrlPutsTheBibOnTheEarlierLine() {
        FiveFinishes();
        QTest::keyClick(run->Bib(), Qt::Key_Up);
        QTest::keyClick(run->Bib(), Qt::Key_Up);
        Type("33");
        SendKey(Qt::Key_Control, Qt::ControlModifier);
        Lines expected = five;
        expected[2] = QStringLiteral("003  0:12:40  33");
        QCOMPARE(run->ListLines(), expected);
        QCOMPARE(run->CurrentRow(), 3);
        QCOMPARE(run->Bib()->text(), QString());

        // Ctrl with an empty field takes the next line's bib off.
        SendKey(Qt::Key_Control, Qt::ControlModifier);
        expected[3] = QStringLiteral("004  0:13:20  ");
        QCOMPARE(run->ListLines(), expected);
        QCOMPARE(run->FinishFile(), run->ListAsFile());
        QCOMPARE(QApplication::focusWidget(), run->Bib());
    }

    // A Ctrl waits for what follows it: nothing changes while it is held by
    // itself, the bib goes on the line as it is let go, once.
    void ctrlAttachesAsItIsLetGo() {
        FiveFinishes();
        QTest::keyClick(run->Bib(), Qt::Key_Up);
        QTest::keyClick(run->Bib(), Qt::Key_Up);
        Type("33");
        SendKey(Qt::Key_Control, Qt::ControlModifier, QString(), false, false);
        QCoreApplication::processEvents();
        QCOMPARE(run->ListLines(), five);
        QCOMPARE(run->Bib()->text(), QStringLiteral("33"));

        ReleaseKey(Qt::Key_Control);
        Lines expected = five;
        expected[2] = QStringLiteral("003  0:12:40  33");
        QCOMPARE(run->ListLines(), expected);
        QCOMPARE(run->FinishFile(), run->ListAsFile());
        QCOMPARE(run->Bib()->text(), QString());
        QCOMPARE(run->CurrentRow(), 3);
        QCoreApplication::processEvents();
        QCOMPARE(run->ListLines(), expected);  // line 004 keeps its bib 17
    }

    void aChordWithCtrlWipesNoBib() {
        FiveFinishes();
        QTest::keyClick(run->Bib(), Qt::Key_Up);
        QTest::keyClick(run->Bib(), Qt::Key_Up);
        Type("9");
        // Ctrl held, then 7 and Enter pressed: the Ctrl key attaches once,
        // on line 003; the 7 is typed and the Enter records it, as a new line.
        SendKey(Qt::Key_Control, Qt::ControlModifier, QString(), false, false);
        SendKey(Qt::Key_7, Qt::ControlModifier, QStringLiteral("7"));
        SendKey(Qt::Key_Return, Qt::ControlModifier, QStringLiteral("\r"));
        ReleaseKey(Qt::Key_Control);
        Lines expected = five;
        expected[2] = QStringLiteral("003  0:12:40  9");
        expected << QStringLiteral("006  0:14:05  7");
        QCOMPARE(run->ListLines(), expected);
        QCOMPARE(run->FinishFile(), run->ListAsFile());
    }

    // A fast typist's keys rolled over a Ctrl still held, as each system
    // delivers them: line 002 selected and 45 typed, then Ctrl down, the key
    // down, Ctrl up, the key up; then 12 and Enter. The Ctrl's command runs
    // first, on line 002; then the key does what it does without Ctrl: a
    // digit is typed into the field, on any layout, and Enter records.
    void aKeyRolledOverAHeldCtrl_data() {
        QTest::addColumn<System>("system");
        QTest::addColumn<QList<SystemEvent>>("keys");
        QTest::addColumn<Lines>("added");
        const struct {
            const char* name;
            QList<SystemEvent> windows, x11;
            Lines added;
        } rows[] = {
            {"a digit",
             {kCtrlDown, kCtrlSeven, kCtrlUp, kSevenUp},
             {kX11CtrlDown, kX11CtrlSeven, kX11CtrlUp, kX11SevenUp},
             {QStringLiteral("006  0:15:00  712")}},
            {"a digit of AZERTY's top row, without Shift",
             {kCtrlDown, kCtrlEgrave, kCtrlUp, kEgraveUp},
             {kX11CtrlDown, kX11CtrlEgrave, kX11CtrlUp, kX11EgraveUp},
             {QStringLiteral("006  0:15:00  712")}},
            {"Enter",
             {kCtrlDown, kCtrlReturn, kCtrlUp, kReturnUp},
             {kX11CtrlDown, kX11CtrlReturn, kX11CtrlUp, kX11ReturnUp},
             {QStringLiteral("006  0:14:50"), QStringLiteral("007  0:15:00  12")}},
            {"the keypad's Enter",
             {kCtrlDown, kCtrlKeypadEnter, kCtrlUp, kKeypadEnterUp},
             {kX11CtrlDown, kX11CtrlKeypadEnter, kX11CtrlUp, kX11KeypadEnterUp},
             {QStringLiteral("006  0:14:50"), QStringLiteral("007  0:15:00  12")}},
        };
        for (const auto& row : rows) {
            QTest::newRow(Named(System::Windows, row.name)) << System::Windows << row.windows << row.added;
            QTest::newRow(Named(System::X11, row.name)) << System::X11 << row.x11 << row.added;
        }
    }

    void aKeyRolledOverAHeldCtrl() {
        QFETCH(System, system);
        QFETCH(QList<SystemEvent>, keys);
        QFETCH(Lines, added);
        FiveFinishes();
        FieldOf(system);
        for (int up = 0; up < 3; ++up) QTest::keyClick(run->Bib(), Qt::Key_Up);
        Type("45");
        run->clock.Set(10, 14, 50);
        for (const SystemEvent& key : keys) Send(key);
        run->clock.Set(10, 15, 0);
        Type("12");
        QTest::keyClick(run->Bib(), Qt::Key_Return);
        Lines expected = five;
        expected[1] = QStringLiteral("002  0:12:31  45");
        expected << added;
        QCOMPARE(run->ListLines(), expected);
        QCOMPARE(run->FinishFile(), run->ListAsFile());
        const QStringList journal = run->JournalEntries();
        QCOMPARE(journal.filter(QRegularExpression(QStringLiteral("^BORSTNR "))).size(), 1);
        QCOMPARE(journal.filter(QRegularExpression(QStringLiteral("^AANKOMST "))).size(), 5 + int(added.size()));
    }

    // The top row's keys type their digits by their place, with or without
    // Shift, whatever the layout; with AltGr they type nothing (on a Belgian
    // keyboard AltGr+2 is @). A letter types nothing, and the keypad its
    // digits. Each row types the keys 1 to 9 and 0 of the top row, or the
    // keys given, into an empty field, by each system's rule.
    void theTopRowTypesItsDigitsOnEveryLayout_data() {
        QTest::addColumn<System>("system");
        QTest::addColumn<QList<SystemEvent>>("keys");
        QTest::addColumn<QString>("field");
        struct TopRow {
            const char* name;
            Qt::KeyboardModifiers modifiers;
            Qt::Key keys[10];
            const char* texts[10];  // Latin-1
            const char* field;
        };
        const TopRow layouts[] = {
            {"Belgian AZERTY without Shift",
             kNone,
             {Qt::Key_Ampersand, Qt::Key_Eacute, Qt::Key_QuoteDbl, Qt::Key_Apostrophe, Qt::Key_ParenLeft,
              Qt::Key_section, Qt::Key_Egrave, Qt::Key_Exclam, Qt::Key_Ccedilla, Qt::Key_Agrave},
             {"&", "\xe9", "\"", "'", "(", "\xa7", "\xe8", "!", "\xe7", "\xe0"},
             "1234567890"},
            {"French AZERTY without Shift",
             kNone,
             {Qt::Key_Ampersand, Qt::Key_Eacute, Qt::Key_QuoteDbl, Qt::Key_Apostrophe, Qt::Key_ParenLeft, Qt::Key_Minus,
              Qt::Key_Egrave, Qt::Key_Underscore, Qt::Key_Ccedilla, Qt::Key_Agrave},
             {"&", "\xe9", "\"", "'", "(", "-", "\xe8", "_", "\xe7", "\xe0"},
             "1234567890"},
            {"AZERTY with Shift",
             kShift,
             {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5, Qt::Key_6, Qt::Key_7, Qt::Key_8, Qt::Key_9,
              Qt::Key_0},
             {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"},
             "1234567890"},
            {"QWERTY with Shift",
             kShift,
             {Qt::Key_Exclam, Qt::Key_At, Qt::Key_NumberSign, Qt::Key_Dollar, Qt::Key_Percent, Qt::Key_AsciiCircum,
              Qt::Key_Ampersand, Qt::Key_Asterisk, Qt::Key_ParenLeft, Qt::Key_ParenRight},
             {"!", "@", "#", "$", "%", "^", "&", "*", "(", ")"},
             "1234567890"},
            {"Belgian AZERTY with AltGr",
             Qt::GroupSwitchModifier,
             {Qt::Key_Bar, Qt::Key_At, Qt::Key_NumberSign, Qt::Key_onequarter, Qt::Key_onehalf, Qt::Key_AsciiCircum,
              Qt::Key_BraceLeft, Qt::Key_BracketLeft, Qt::Key_BraceLeft, Qt::Key_BraceRight},
             {"|", "@", "#", "\xbc", "\xbd", "^", "{", "[", "{", "}"},
             ""},
        };
        for (const System system : kSystems) {
            for (const TopRow& layout : layouts) {
                // Windows tells AltGr as Ctrl and Alt.
                const Qt::KeyboardModifiers modifiers =
                    system == System::Windows && layout.modifiers == Qt::GroupSwitchModifier ? kCtrl | kAlt
                                                                                             : layout.modifiers;
                QList<SystemEvent> keys;
                for (int place = 1; place <= 10; ++place) {
                    const Qt::Key key = layout.keys[place - 1];
                    const char* text = layout.texts[place - 1];
                    const quint32 code = TopRowCode(system, place);
                    keys << SystemEvent{kPress, key, modifiers, code, 0, 0, text, false}
                         << SystemEvent{kRelease, key, modifiers, code, 0, 0, text, false};
                }
                QTest::newRow(Named(system, layout.name)) << system << keys << QString::fromLatin1(layout.field);
            }
        }
        const struct {
            const char* name;
            System system;
            QList<SystemEvent> keys;
            const char* field;
        } others[] = {
            {"a letter", System::Windows, {{kPress, Qt::Key_A, kNone, 0x1E, 0x41, 0, "a", false}}, ""},
            {"a letter", System::X11, {{kPress, Qt::Key_A, kNone, 38, 0x61, 0, "a", false}}, ""},
            {"keypad 7, NumLock on",
             System::Windows,
             {{kPress, Qt::Key_7, Qt::KeypadModifier, 0x47, 0x67, kNumLock, "7", false}},
             "7"},
            {"keypad 7, NumLock on",
             System::X11,
             {{kPress, Qt::Key_7, Qt::KeypadModifier, 79, 0xFFB7, 0x10, "7", false}},
             "7"},
            {"keypad 7, NumLock off",
             System::Windows,
             {{kPress, Qt::Key_Home, Qt::KeypadModifier, 0x47, 0x24, 0, "", false}},
             "7"},
            {"keypad 7, NumLock off",
             System::X11,
             {{kPress, Qt::Key_Home, Qt::KeypadModifier, 79, 0xFF95, 0, "", false}},
             "7"},
            // Without a scan code (a program's own events), a digit key's digit.
            {"a digit without a scan code", System::X11, {{kPress, Qt::Key_4, kNone, 0, 0, 0, "4", false}}, "4"},
        };
        for (const auto& row : others) {
            QTest::newRow(Named(row.system, row.name)) << row.system << row.keys << QString::fromLatin1(row.field);
        }
    }

    void theTopRowTypesItsDigitsOnEveryLayout() {
        QFETCH(System, system);
        QFETCH(QList<SystemEvent>, keys);
        QFETCH(QString, field);
        FiveFinishes();
        FieldOf(system);
        for (const SystemEvent& key : keys) Send(key);
        QCOMPARE(run->Bib()->text(), field);
        QCOMPARE(run->ListLines(), five);
    }

    // Each system numbers its keys its own way: X11's 16, the 7, is
    // Windows' Q; Windows' 0x02, the 1, is no key under X11.
    void theTopRowIsTheSystemsOwn() {
        QCOMPARE(TopRowDigit(0x02, ScanCodes::Windows), u'1');
        QCOMPARE(TopRowDigit(0x0B, ScanCodes::Windows), u'0');
        QCOMPARE(TopRowDigit(0x01, ScanCodes::Windows), char16_t(0));  // Escape
        QCOMPARE(TopRowDigit(0x0C, ScanCodes::Windows), char16_t(0));
        QCOMPARE(TopRowDigit(0x102, ScanCodes::Windows), char16_t(0));  // extended
        QCOMPARE(TopRowDigit(10, ScanCodes::X11), u'1');
        QCOMPARE(TopRowDigit(19, ScanCodes::X11), u'0');
        QCOMPARE(TopRowDigit(9, ScanCodes::X11), char16_t(0));  // Escape
        QCOMPARE(TopRowDigit(20, ScanCodes::X11), char16_t(0));
        QCOMPARE(TopRowDigit(0x02, ScanCodes::X11), char16_t(0));
        QCOMPARE(TopRowDigit(16, ScanCodes::Windows), char16_t(0));  // Q
    }

    // An AZERTY keyboard types the digits with Shift: typed so, the bib goes
    // on the selected line with Ctrl pressed while Shift is still held, and
    // the next runner's Enter records a line of its own.
    void ctrlWithShiftStillHeldAttaches() {
        FiveFinishes();
        QTest::keyClick(run->Bib(), Qt::Key_Up);
        QTest::keyClick(run->Bib(), Qt::Key_Up);
        SendKey(Qt::Key_Shift, Qt::NoModifier, QString(), false, false);
        SendKey(Qt::Key_4, Qt::ShiftModifier, QStringLiteral("4"));
        SendKey(Qt::Key_4, Qt::ShiftModifier, QStringLiteral("4"));
        SendKey(Qt::Key_Control, Qt::ShiftModifier);
        ReleaseKey(Qt::Key_Shift);
        Lines expected = five;
        expected[2] = QStringLiteral("003  0:12:40  44");
        QCOMPARE(run->ListLines(), expected);
        QCOMPARE(run->Bib()->text(), QString());
        QCOMPARE(run->CurrentRow(), 3);
        run->clock.Set(10, 15, 0);
        QTest::keyClick(run->Bib(), Qt::Key_Return);
        expected << QStringLiteral("006  0:15:00");
        QCOMPARE(run->ListLines(), expected);
        QCOMPARE(run->FinishFile(), run->ListAsFile());
    }

    // AltGr (with a digit: "@" or "#" on a Belgian keyboard) attaches nothing,
    // in the key events the system delivers it as; the Ctrl key still does.
    void altGrAttachesNothing() {
        FiveFinishes();
        QTest::keyClick(run->Bib(), Qt::Key_Up);
        QTest::keyClick(run->Bib(), Qt::Key_Up);
        Type("9");
        for (const SystemEvent& key : kAltGrTwo) Send(key);
        QCoreApplication::processEvents();
        QCOMPARE(run->ListLines(), five);
        QCOMPARE(run->Bib()->text(), QStringLiteral("9"));
        QCOMPARE(run->CurrentRow(), 2);

        SendKey(Qt::Key_Control, Qt::ControlModifier);
        Lines expected = five;
        expected[2] = QStringLiteral("003  0:12:40  9");
        QCOMPARE(run->ListLines(), expected);
        QCOMPARE(run->FinishFile(), run->ListAsFile());
    }

    // A Ctrl's command waits for what follows it, and runs before that
    // unless it is an Alt: neither AltGr nor a chord of Ctrl and Alt runs
    // anything, whichever key came first. The sequences are the events as
    // each system delivers them to the field, the commands those that ran,
    // in order.
    void aCtrlsCommandAndAlt_data() {
        QTest::addColumn<System>("system");
        QTest::addColumn<QList<SystemEvent>>("keys");
        QTest::addColumn<QList<int>>("commands");
        const int attach = int(KeyCommand::AttachBib);
        const int record = int(KeyCommand::RecordFinish);
        const struct {
            const char* name;
            QList<SystemEvent> keys;
            QList<int> commands;
        } both[] = {
            {"Ctrl", {kCtrlDown, kCtrlUp}, {attach}},
            {"Ctrl held, nothing follows yet", {kCtrlDown}, {}},
            {"Ctrl held, then 7", {kCtrlDown, kCtrlSeven, kCtrlUp}, {attach}},
            {"Ctrl held, then Delete", {kCtrlDown, kCtrlDelete, kCtrlUp}, {attach, int(KeyCommand::DeleteLine)}},
            {"Ctrl held, then Enter", {kCtrlDown, kCtrlReturn, kCtrlUp, kReturnUp}, {attach, record}},
            {"Ctrl held, then the keypad's Enter",
             {kCtrlDown, kCtrlKeypadEnter, kCtrlUp, kKeypadEnterUp},
             {attach, record}},
            {"Ctrl held, a click", {kCtrlDown, kClick}, {attach}},
            {"Ctrl held, the mouse moves", {kCtrlDown, kMouseMove}, {}},
            {"Ctrl held, then Shift", {kCtrlDown, kShiftWithCtrl}, {}},
            {"Ctrl held, the keyboard goes elsewhere", {kCtrlDown, kDeactivated, kCtrlUp}, {}},
            {"Shift, 4, then Ctrl with Shift held",
             {kShiftDown, kShiftFour, kShiftFourUp, kShiftCtrlDown, kShiftCtrlUp, kShiftUp},
             {attach}},
            {"Ctrl, then Alt (Ctrl+Alt+T)",
             {kCtrlDown, kLeftAltDown, kCtrlAltT, kCtrlAltTUp, kLeftAltUp, kCtrlUpAfterAlt},
             {}},
            {"Alt, then Ctrl", {kLeftAltAlone, kCtrlWithAlt, kAltGrCtrlUp, kRightAltUp}, {}},
        };
        const struct {
            const char* name;
            System system;
            QList<SystemEvent> keys;
            QList<int> commands;
        } own[] = {
            {"a held Ctrl", System::Windows, {kCtrlDown, kCtrlRepeat, kCtrlRepeat, kCtrlUp}, {attach}},
            {"a held Ctrl", System::X11, {kCtrlDown, kCtrlDown, kCtrlDown, kCtrlUp}, {attach}},
            {"AltGr", System::Windows, {kCtrlDown, kRightAltDown, kAltGrCtrlUp, kRightAltUp}, {}},
            {"AltGr+2 (@)", System::Windows, kWindowsAltGrTwo, {}},
            {"AltGr+2 (@)", System::X11, kX11AltGrTwo, {}},
        };
        for (const System system : kSystems) {
            for (const auto& row : both) QTest::newRow(Named(system, row.name)) << system << row.keys << row.commands;
        }
        for (const auto& row : own)
            QTest::newRow(Named(row.system, row.name)) << row.system << row.keys << row.commands;
    }

    void aCtrlsCommandAndAlt() {
        QFETCH(System, system);
        QFETCH(QList<SystemEvent>, keys);
        QFETCH(QList<int>, commands);
        BibField field(RuleOf(system), nullptr);
        QList<int> ran;
        field.SetCommandHandler([&ran](KeyCommand command, std::uint64_t) { ran.append(int(command)); });
        for (const SystemEvent& key : keys) SendTo(&field, key);
        QCOMPARE(ran, commands);
    }

    // A chord with Alt leaves the list and the field as they were, with or
    // without digits typed; the Ctrl alone still attaches afterwards.
    void aChordWithAltChangesNothing_data() {
        QTest::addColumn<System>("system");
        QTest::addColumn<QString>("typed");
        for (const System system : kSystems) {
            QTest::newRow(Named(system, "digits typed")) << system << QStringLiteral("9");
            QTest::newRow(Named(system, "the field empty")) << system << QString();
        }
    }

    void aChordWithAltChangesNothing() {
        QFETCH(System, system);
        QFETCH(QString, typed);
        FiveFinishes();
        FieldOf(system);
        QTest::keyClick(run->Bib(), Qt::Key_Up);
        QTest::keyClick(run->Bib(), Qt::Key_Up);
        QTest::keyClick(run->Bib(), Qt::Key_Up);
        QTest::keyClicks(run->Bib(), typed);
        for (const SystemEvent& key : {kCtrlDown, kLeftAltDown, kCtrlAltT, kCtrlAltTUp, kLeftAltUp, kCtrlUpAfterAlt}) {
            Send(key);
        }
        QCOMPARE(run->ListLines(), five);
        QCOMPARE(run->Bib()->text(), typed);
        QCOMPARE(run->CurrentRow(), 1);
        QCOMPARE(run->FinishFile(), run->ListAsFile());

        SendKey(Qt::Key_Control, Qt::ControlModifier);
        Lines expected = five;
        expected[1] = typed.isEmpty() ? QStringLiteral("002  0:12:31  ") : QStringLiteral("002  0:12:31  9");
        QCOMPARE(run->ListLines(), expected);
    }

    void aHeldCtrlRunsOnce() {
        FiveFinishes();
        QTest::keyClick(run->Bib(), Qt::Key_Up);
        QTest::keyClick(run->Bib(), Qt::Key_Up);
        QTest::keyClick(run->Bib(), Qt::Key_Up);
        SendKey(Qt::Key_Control, Qt::ControlModifier, QString(), false, false);
        for (int i = 0; i < 3; ++i) SendKey(Qt::Key_Control, Qt::ControlModifier, QString(), true, false);
        ReleaseKey(Qt::Key_Control);
        Lines expected = five;
        expected[1] = QStringLiteral("002  0:12:31  ");
        QCOMPARE(run->ListLines(), expected);  // line 004 keeps its bib 17
    }

    // A held Enter, or a held Ctrl, as each system sends it, and quick real
    // presses: one press, then five more key-downs, each after a key-up or
    // not, then the key-up. Qt flags a repeat under X11 when it sees a
    // key-up and a key-down at one moment together, which a late program
    // sees of real presses too; on Windows a quick real press can fall in
    // its key-up's tick of the clock.
    void aHeldKeyRunsOnce_data() {
        QTest::addColumn<System>("system");
        QTest::addColumn<Form>("form");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("runs");
        const struct {
            const char* name;
            System system;
            Form form;
            int runs;
        } rows[] = {
            {"a held key", System::Windows, Form::KeyUpsFlagged, 1},
            {"quick presses in one tick", System::Windows, Form::KeyUpsAtOneMoment, 6},
            {"quick presses", System::Windows, Form::QuickPresses, 6},
            {"a held key", System::X11, Form::WithoutKeyUps, 1},
            {"presses handled late, as Qt flags them", System::X11, Form::KeyUpsFlagged, 6},
            {"presses stamped at one moment", System::X11, Form::KeyUpsAtOneMoment, 6},
            {"quick presses", System::X11, Form::QuickPresses, 6},
        };
        for (const auto& row : rows) {
            QTest::newRow(Named(row.system, (QByteArray(row.name) + ", Enter").constData()))
                << row.system << row.form << int(Qt::Key_Return) << row.runs;
            QTest::newRow(Named(row.system, (QByteArray(row.name) + ", Ctrl").constData()))
                << row.system << row.form << int(Qt::Key_Control) << row.runs;
        }
    }

    void aHeldKeyRunsOnce() {
        QFETCH(System, system);
        QFETCH(Form, form);
        QFETCH(int, key);
        QFETCH(int, runs);
        FiveFinishes();
        BibField* field = FieldOf(system);
        QList<int> ran;
        field->SetCommandHandler([&ran](KeyCommand command, std::uint64_t) { ran.append(int(command)); });
        const bool ctrl = key == Qt::Key_Control;
        const auto send = [field, key, ctrl](QEvent::Type type, bool flagged, quint64 time) {
            const bool down = type == QEvent::KeyPress;
            QKeyEvent event(type, key, ctrl && down ? Qt::ControlModifier : Qt::NoModifier,
                            ctrl ? QString() : QStringLiteral("\r"), flagged);
            event.setTimestamp(time);
            QApplication::sendEvent(field, &event);
        };
        quint64 time = 5000;
        send(QEvent::KeyPress, false, time);
        for (int i = 0; i < 5; ++i) {
            time += 40;
            if (form != Form::WithoutKeyUps) send(QEvent::KeyRelease, form == Form::KeyUpsFlagged, time);
            send(QEvent::KeyPress, form == Form::KeyUpsFlagged, form == Form::QuickPresses ? time + 20 : time);
        }
        send(QEvent::KeyRelease, false, time + 60);
        const int command = int(ctrl ? KeyCommand::AttachBib : KeyCommand::RecordFinish);
        QCOMPARE(ran, QList<int>(runs, command));
    }

    // A held Ctrl attaches to the line selected as it went down: a click on
    // another line while it is still held runs it first, on that line, and
    // the click's selection stays; its release then runs nothing.
    void aHeldCtrlRunsOnTheLineItWasPressedOn() {
        FiveFinishes();
        for (int up = 0; up < 3; ++up) QTest::keyClick(run->Bib(), Qt::Key_Up);
        Type("33");
        SendKey(Qt::Key_Control, Qt::ControlModifier, QString(), false, false);
        for (int i = 0; i < 3; ++i) SendKey(Qt::Key_Control, Qt::ControlModifier, QString(), true, false);
        QCOMPARE(run->ListLines(), five);
        QTest::mouseClick(run->List()->viewport(), Qt::LeftButton, Qt::ControlModifier, LineRect(4).center());
        ReleaseKey(Qt::Key_Control);
        Lines expected = five;
        expected[1] = QStringLiteral("002  0:12:31  33");
        QCOMPARE(run->ListLines(), expected);  // line 003 keeps no bib, line 005 none
        QCOMPARE(run->CurrentRow(), 4);
        QCOMPARE(run->JournalEntries().filter(QRegularExpression(QStringLiteral("^BORSTNR"))).size(), 1);
        QCOMPARE(run->FinishFile(), run->ListAsFile());
    }

    // The Enter that answers a question box goes to the box, and its release
    // to no window once the box is gone: the next Enter in the field is a
    // finish, under either system's rule.
    void anEnterAfterAnEnterThatAnsweredAQuestionRecords_data() {
        QTest::addColumn<System>("system");
        for (const System system : kSystems) QTest::newRow(Named(system, "")) << system;
    }

    void anEnterAfterAnEnterThatAnsweredAQuestionRecords() {
        QFETCH(System, system);
        FiveFinishes();
        FieldOf(system);
        QTest::keyClick(run->Bib(), Qt::Key_Up);
        bool answered = false;
        // The Enter's key-down answers the box, as a real one does; the
        // answerer has nothing left to press.
        run->boxes->AnswerWhen(QStringLiteral("Ja"), [&answered] {
            QWidget* box = QApplication::activeModalWidget();
            if (answered || box == nullptr || !box->isActiveWindow()) return false;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QApplication::sendEvent(box->windowHandle(), &press);
            answered = true;
            return false;
        });
        QTest::keyClick(run->Bib(), Qt::Key_Insert);
        QVERIFY(answered);
        // Without a window manager no one hands the keyboard back; one would.
        run->window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(run->window.get()));
        run->clock.Set(10, 15, 0);
        QTest::keyClick(run->Bib(), Qt::Key_Return);
        QCOMPARE(run->ListLines(),
                 (Lines{five[0], five[1], five[2], QStringLiteral("004  9:59:59"), QStringLiteral("005  0:13:20  17"),
                        QStringLiteral("006  0:14:05"), QStringLiteral("007  0:15:00")}));
    }

    // The numeric keypad types digits whatever NumLock says; only the main
    // block's keys correct. The field holds "12" with the caret in front,
    // line 003 is selected, and a question would be answered "Nee".
    void theKeypadTypesDigits_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<int>("lines");
        const int keypad = Qt::KeypadModifier;
        const struct {
            const char* name;
            int key, modifiers;
            const char* text;
            const char* field;
            int selected;
            bool asks;
            int lines;
        } rows[] = {
            {"NumLock off: keypad 0 (Insert)", Qt::Key_Insert, keypad, "", "012", 2, false, 5},
            {"NumLock off: keypad 1 (End)", Qt::Key_End, keypad, "", "112", 2, false, 5},
            {"NumLock off: keypad 2 (Down)", Qt::Key_Down, keypad, "", "212", 2, false, 5},
            {"NumLock off: keypad 3 (PageDown)", Qt::Key_PageDown, keypad, "", "312", 2, false, 5},
            {"NumLock off: keypad 4 (Left)", Qt::Key_Left, keypad, "", "412", 2, false, 5},
            {"NumLock off: keypad 5 (Clear)", Qt::Key_Clear, keypad, "", "512", 2, false, 5},
            {"NumLock off: keypad 6 (Right)", Qt::Key_Right, keypad, "", "612", 2, false, 5},
            {"NumLock off: keypad 7 (Home)", Qt::Key_Home, keypad, "", "712", 2, false, 5},
            {"NumLock off: keypad 8 (Up)", Qt::Key_Up, keypad, "", "812", 2, false, 5},
            {"NumLock off: keypad 9 (PageUp)", Qt::Key_PageUp, keypad, "", "912", 2, false, 5},
            {"NumLock off: keypad . (Delete)", Qt::Key_Delete, keypad, "", "12", 2, false, 5},
            {"NumLock off: Shift+keypad 1", Qt::Key_End, keypad | Qt::ShiftModifier, "", "112", 2, false, 5},
            {"NumLock on: keypad 0", Qt::Key_0, keypad, "0", "012", 2, false, 5},
            {"NumLock on: keypad 8", Qt::Key_8, keypad, "8", "812", 2, false, 5},
            {"NumLock on: keypad .", Qt::Key_Period, keypad, ".", "12", 2, false, 5},
            {"keypad Enter records", Qt::Key_Enter, keypad, "\r", "", 5, false, 6},
            {"Insert asks", Qt::Key_Insert, 0, "", "12", 2, true, 5},
            {"Delete asks", Qt::Key_Delete, 0, "", "2", 2, true, 5},
            {"Up selects the line above", Qt::Key_Up, 0, "", "12", 1, false, 5},
            {"Down selects the line below", Qt::Key_Down, 0, "", "12", 3, false, 5},
        };
        for (const auto& row : rows) {
            QTest::newRow(row.name) << row.key << row.modifiers << QString::fromLatin1(row.text)
                                    << QString::fromLatin1(row.field) << row.selected << row.asks << row.lines;
        }
    }

    void theKeypadTypesDigits() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(QString, field);
        QFETCH(int, selected);
        QFETCH(bool, asks);
        QFETCH(int, lines);
        FiveFinishes();
        QTest::keyClick(run->Bib(), Qt::Key_Up);
        QTest::keyClick(run->Bib(), Qt::Key_Up);
        Type("12");
        run->Bib()->setCursorPosition(0);
        run->boxes->Answer(QStringLiteral("Nee"));

        SendKey(Qt::Key(key), Qt::KeyboardModifiers(modifiers), text);

        QCOMPARE(run->Bib()->text(), field);
        QCOMPARE(run->CurrentRow(), selected);
        QCOMPARE(run->boxes->Pending() == 0, asks);
        QCOMPARE(run->ListCount(), lines);
        QCOMPARE(run->ListLines().mid(0, 5), five);
        QCOMPARE(run->FinishFile(), run->ListAsFile());
        QCOMPARE(run->window->focusWidget(), run->Bib());  // also after a box, without a window manager
    }

    QRect LineRect(int row) const {
        const QAbstractItemView* list = run->List();
        return list->visualRect(list->model()->index(row, 0));
    }

    // Selects line `row` with Up and Down, as the operator does.
    void SelectRow(int row) {
        while (run->recorder->List().Selection() > row) QTest::keyClick(run->Bib(), Qt::Key_Up);
        while (run->recorder->List().Selection() < row) QTest::keyClick(run->Bib(), Qt::Key_Down);
    }

    // A bib number on more than one line is drawn in the warning colour on
    // each of them, the selected one included, and goes back to normal when
    // corrected; the lines' texts and the file stay as they are.
    void aRepeatedBibIsShownInTheWarningColour() {
        run->OpenRunning();
        const auto record = [this](const char* bib) {
            Type(bib);
            QTest::keyClick(run->Bib(), Qt::Key_Return);
        };
        const auto attach = [this](int row, const char* bib) {
            SelectRow(row);
            Type(bib);
            SendKey(Qt::Key_Control, Qt::ControlModifier);
        };
        using Shown = std::vector<bool>;
        const struct {
            const char* name;
            std::function<void()> step;
            Shown warned;
        } steps[] = {
            {"12", [&] { record("12"); }, {false}},
            {"12, 7", [&] { record("7"); }, {false, false}},
            {"12, 7, 12 (selected)", [&] { record("12"); }, {true, false, true}},
            {"12, 7, 12, no bib", [&] { record(""); }, {true, false, true, false}},
            {"the last 12 corrected to 13", [&] { attach(2, "13"); }, {false, false, false, false}},
            {"the 7 corrected to 13", [&] { attach(1, "13"); }, {false, true, true, false}},
            {"a 13 deleted",
             [&] {
                 SelectRow(2);
                 run->boxes->Answer(QStringLiteral("Ja"));
                 QTest::keyClick(run->Bib(), Qt::Key_Delete);
             },
             {false, false, false}},
            {"a 013 beside the 13", [&] { record("013"); }, {false, true, false, true}},
        };
        PaintedRegion painted(run->List()->viewport());
        Shown before;
        for (const auto& step : steps) {
            QCoreApplication::processEvents();
            painted.region = QRegion();
            step.step();
            // A line whose colour changes is drawn again on screen.
            for (int row = 0; row < int(step.warned.size()) && row < int(before.size()); ++row) {
                if (step.warned[row] == before[row]) continue;
                QTRY_VERIFY2(painted.region.contains(LineRect(row)), step.name);
            }
            Shown warned;
            for (int row = 0; row < run->recorder->List().Count(); ++row) warned.push_back(run->ShowsWarning(row));
            QVERIFY2(warned == step.warned, step.name);
            QCOMPARE(run->FinishFile(), run->ListAsFile());
            before = warned;
        }
        QCOMPARE(run->ListLines().last().right(5), QStringLiteral("  013"));
    }

    void deleteAndInsertAsked_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("question");
        const QString del = QStringLiteral("Deze lijn verwijderen ?");
        const QString ins = QStringLiteral("Hier een tijd tussen ?");
        QTest::newRow("Delete, Ja") << int(Qt::Key_Delete) << QStringLiteral("Ja")
                                    << Lines{five[0], five[1], QStringLiteral("003  0:13:20  17"),
                                             QStringLiteral("004  0:14:05")}
                                    << del;
        QTest::newRow("Delete, Nee") << int(Qt::Key_Delete) << QStringLiteral("Nee") << five << del;
        QTest::newRow("Delete, Escape") << int(Qt::Key_Delete) << QString() << five << del;
        QTest::newRow("Insert, Ja") << int(Qt::Key_Insert) << QStringLiteral("Ja")
                                    << Lines{five[0],
                                             five[1],
                                             QStringLiteral("003  9:59:59"),
                                             QStringLiteral("004  0:12:40"),
                                             QStringLiteral("005  0:13:20  17"),
                                             QStringLiteral("006  0:14:05")}
                                    << ins;
        QTest::newRow("Insert, Nee") << int(Qt::Key_Insert) << QStringLiteral("Nee") << five << ins;
    }

    void deleteAndInsertAsked() {
        QFETCH(int, key);
        QFETCH(QString, answer);
        QFETCH(QStringList, after);
        QFETCH(QString, question);
        FiveFinishes();
        const std::string before = run->FinishFile();
        QTest::keyClick(run->Bib(), Qt::Key_Up);
        QTest::keyClick(run->Bib(), Qt::Key_Up);
        answer.isEmpty() ? run->boxes->Escape() : run->boxes->Answer(answer);
        QTest::keyClick(run->Bib(), Qt::Key(key));

        QCOMPARE(run->boxes->Pending(), 0);
        QCOMPARE(run->boxes->texts.last(), question);
        QCOMPARE(run->boxes->titles.last(), QStringLiteral("Opgelet"));
        QCOMPARE(run->boxes->buttons.last(), QStringLiteral("Ja|Nee"));
        QCOMPARE(run->ListLines(), after);
        QCOMPARE(run->Counter(), QString::number(after.size()));
        if (after == five) {
            QCOMPARE(run->FinishFile(), before);
        } else {
            QCOMPARE(run->FinishFile(), run->ListAsFile());
        }
        // Without a window manager the box hands the activation back to no
        // one; the window's own focus is what the operator gets back.
        QCOMPARE(run->window->focusWidget(), run->Bib());
    }
};

}  // namespace tavrel::testing

QTEST_MAIN(tavrel::testing::KeyCommandsTest)
#include "key_commands_test.moc"
