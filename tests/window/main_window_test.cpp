#include <QContextMenuEvent>
#include <QDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <cmath>
#include <optional>

#include "race/finish_line.h"

#include "window/fonts.h"
#include "window/window_design.h"
#include "window_fixture.h"

namespace tavrel::testing {

// Another program that takes the keyboard: a window that is none of this
// program's widgets, made active.
class AnotherProgram {
public:
    AnotherProgram() {
        window_.setTitle(QStringLiteral("Update"));
        window_.resize(300, 120);
        window_.show();
        window_.requestActivate();
        if (!QTest::qWaitForWindowActive(&window_)) qFatal("the other program's window never became active");
    }

private:
    QWindow window_;
};

// The widest line the list must show whole: a number of four digits, a
// race time of 99 hours and a bib of seven digits.
constexpr const char* kWidestLine = "1017  99:59:59  1234567";

// Whether the current line is whole inside the list, and no line needs a
// horizontal scroll bar.
QString ListShown(const WindowRun* run) {
    const QListView* list = run->List();
    const QRect line = run->LineRect(run->CurrentRow());
    const QRect viewport = list->viewport()->rect();
    if (!viewport.contains(line)) {
        return QStringLiteral("line %1 at %2,%3 %4x%5 outside the list's %6x%7")
            .arg(run->CurrentRow() + 1)
            .arg(line.x())
            .arg(line.y())
            .arg(line.width())
            .arg(line.height())
            .arg(viewport.width())
            .arg(viewport.height());
    }
    if (list->horizontalScrollBar()->isVisible()) return QStringLiteral("a horizontal scroll bar");
    const int widest = list->fontMetrics().horizontalAdvance(QString::fromLatin1(kWidestLine));
    if (widest > viewport.width() - 4) {
        return QStringLiteral("the widest line %1 px in a list %2 px wide").arg(widest).arg(viewport.width());
    }
    return {};
}

class MainWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<WindowRun> run;

    // The widest text a control shows in a race: its own, or for those whose
    // text changes, the widest they may show.
    static QString WidestText(const QWidget* control) {
        const QString name = control->objectName();
        if (name == QStringLiteral("lblClock") || name == QStringLiteral("lblChrono")) {
            return QStringLiteral("23:59:59");
        }
        if (name == QStringLiteral("txtBorstnr")) return QStringLiteral("88888");
        if (name == QStringLiteral("txtTeller")) return QStringLiteral("32767");
        if (name == QStringLiteral("lstFinish")) return QStringLiteral("999  9:59:59  9999");
        if (const auto* label = qobject_cast<const QLabel*>(control)) return label->text();
        if (const auto* button = qobject_cast<const QPushButton*>(control)) return button->text();
        return {};
    }

    // Where a control's text may go, in the window's coordinates.
    static QRect TextRoom(const QWidget* control) {
        const QStyle* style = control->style();
        QRect room = control->rect();
        if (const auto* label = qobject_cast<const QLabel*>(control)) {
            room = label->contentsRect();
        } else if (const auto* edit = qobject_cast<const QLineEdit*>(control)) {
            QStyleOptionFrame option;
            option.initFrom(edit);
            option.rect = edit->rect();
            option.lineWidth = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
            // The field's own margins around its text: 2 beside it, 1 above and below.
            room = style->subElementRect(QStyle::SE_LineEditContents, &option, edit).adjusted(2, 1, -2, -1);
        } else if (const auto* list = qobject_cast<const QListView*>(control)) {
            // A long race's list has its scroll bar beside the lines.
            room = list->viewport()->geometry();
            if (!list->verticalScrollBar()->isVisible()) {
                room.setWidth(room.width() - style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list));
            }
            const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
            // A line is as high as its font: only its width is bounded.
            room.adjust(margin, 0, -margin, 0);
        } else if (const auto* button = qobject_cast<const QPushButton*>(control)) {
            QStyleOptionButton option;
            option.initFrom(button);
            option.rect = button->rect();
            option.text = button->text();
            room = style->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        }
        return room.translated(control->pos());
    }

    // The area `text` takes laid out in the control's room as the control
    // lays it out, in the window's coordinates.
    static QRect TextArea(const QWidget* control, const QString& text) {
        int flags = Qt::AlignLeft | Qt::AlignTop;
        if (const auto* label = qobject_cast<const QLabel*>(control)) {
            flags = int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
        } else if (const auto* edit = qobject_cast<const QLineEdit*>(control)) {
            flags = int(edit->alignment());
        } else if (qobject_cast<const QPushButton*>(control) != nullptr) {
            flags = Qt::AlignCenter;
        }
        return control->fontMetrics().boundingRect(TextRoom(control), flags, text);
    }

    // Every control on show holds its widest text within itself.
    void ExpectEveryTextFits(const char* state) {
        for (const QWidget* control : run->window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            const QString text = WidestText(control);
            if (!control->isVisible() || text.isEmpty()) continue;
            const QRect room = TextRoom(control);
            const QRect area = TextArea(control, text);
            QVERIFY2(room.contains(area), qPrintable(QStringLiteral("%1, %2: \"%3\" needs %4x%5, has %6x%7")
                                                         .arg(QString::fromLatin1(state), control->objectName(), text)
                                                         .arg(area.width())
                                                         .arg(area.height())
                                                         .arg(room.width())
                                                         .arg(room.height())));
        }
    }

    // What each control on show takes, a label its text and any other
    // control its whole box, lies clear of what every other one takes.
    void ExpectNothingOverlaps(const char* state) {
        QList<QPair<QString, QRect>> taken;
        for (const QWidget* control : run->window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!control->isVisible()) continue;
            QRect area = control->geometry();
            if (const auto* label = qobject_cast<const QLabel*>(control)) {
                if (label->text().isEmpty()) continue;  // an empty clock shows nothing
                area = TextArea(label, WidestText(label));
            }
            for (const auto& [other, otherArea] : taken) {
                QVERIFY2(!area.intersects(otherArea),
                         qPrintable(QStringLiteral("%1: %2 lies over %3")
                                        .arg(QString::fromLatin1(state), control->objectName(), other)));
            }
            taken.append({control->objectName(), area});
        }
    }

private slots:
    void initTestCase() { InstallFontSubstitutes(); }
    void init() { run = std::make_unique<WindowRun>(); }
    void cleanup() {
        run.reset();
        QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void theContactIsShown() {
        run->Open(QStringLiteral("OK"));
        const QString contact = run->Find<QLabel>("lblAuteur")->text();
        QVERIFY(!contact.isEmpty());
#ifdef TAVREL_NO_CONTACT
        // The program's name and its version, never an address.
        QVERIFY2(QRegularExpression(QStringLiteral("^tavrel \\d+\\.\\d+\\.\\d+$")).match(contact).hasMatch(),
                 qPrintable(contact));
#endif
    }

    // Each edge of a place is multiplied and rounded, half away from zero, so
    // that controls that touch in the design still touch.
    void aPlaceIsScaledByItsEdges_data() {
        QTest::addColumn<QRect>("design");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QRect>("scaled");
        QTest::newRow("the design") << QRect(96, 64, 121, 41) << 1.0 << QRect(96, 64, 121, 41);
        QTest::newRow("halves rounded up") << QRect(96, 64, 121, 41) << 0.5 << QRect(48, 32, 61, 21);
        QTest::newRow("the smallest") << QRect(96, 64, 121, 41) << 0.4 << QRect(38, 26, 49, 16);
        QTest::newRow("Label2, above Label6") << QRect(272, 112, 163, 40) << 0.45 << QRect(122, 50, 74, 18);
        QTest::newRow("Label6, below Label2") << QRect(272, 152, 163, 57) << 0.45 << QRect(122, 68, 74, 26);
        QTest::newRow("at the origin") << QRect(0, 0, 444, 662) << 0.75 << QRect(0, 0, 333, 497);
    }

    void aPlaceIsScaledByItsEdges() {
        QFETCH(QRect, design);
        QFETCH(double, scale);
        QFETCH(QRect, scaled);
        QCOMPARE(Scaled(design, scale), scaled);
    }

    // A size is scaled as a place at the origin.
    void aSizeIsScaledAsAPlaceAtTheOrigin() {
        QCOMPARE(Scaled(QSize(444, 662), 1.0), QSize(444, 662));
        QCOMPARE(Scaled(QSize(444, 662), 0.75), QSize(333, 497));
        QCOMPARE(Scaled(QSize(444, 662), 0.4), QSize(178, 265));
        QCOMPARE(Scaled(QSize(121, 41), 0.5), QSize(61, 21));
    }

    // The whole window at each scale a screen may ask for: every control of
    // the design in its place, every text inside its control, and nothing
    // on show over anything else, in each state of the window.
    void theDesignAtEveryScale_data() {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("bibField");  // the design's {96, 64, 121, 41}
        const struct {
            int percent;
            QSize size;
            QRect bibField;
        } rows[] = {
            {100, {444, 662}, {96, 64, 121, 41}}, {95, {422, 629}, {91, 61, 115, 39}},
            {90, {400, 596}, {86, 58, 109, 37}},  {85, {377, 563}, {82, 54, 102, 35}},
            {80, {355, 530}, {77, 51, 97, 33}},   {75, {333, 497}, {72, 48, 91, 31}},
            {70, {311, 463}, {67, 45, 85, 29}},   {65, {289, 430}, {62, 42, 79, 26}},
            {60, {266, 397}, {58, 38, 72, 25}},   {55, {244, 364}, {53, 35, 66, 23}},
            {50, {222, 331}, {48, 32, 61, 21}},   {45, {200, 298}, {43, 29, 55, 18}},
            {40, {178, 265}, {38, 26, 49, 16}},
        };
        for (const auto& row : rows) {
            QTest::newRow(qPrintable(QStringLiteral("%1 %").arg(row.percent)))
                << row.percent / 100.0 << row.size << row.bibField;
        }
    }

    void theDesignAtEveryScale() {
        QFETCH(double, scale);
        QFETCH(QSize, size);
        QFETCH(QRect, bibField);
        if (QFontDatabase::families().isEmpty()) {
            // Qt's offscreen platform has no fonts on Windows; the Windows build measures this on
            // its own platform instead.
            QSKIP("no fonts to measure on this platform");
        }
        MainWindow& window = run->Open(QStringLiteral("OK"));
        const auto check = [&](const char* state) {
            // A tick shows the time of day.
            QMetaObject::invokeMethod(window.findChild<QTimer*>(QStringLiteral("cmdKlok")), "timeout");
            window.ApplyScale(scale);
            QCOMPARE(window.size(), size);
            QCOMPARE(run->Bib()->geometry(), bibField);
            for (const ControlDesign& design : WindowDesign()) {
                const QWidget* control = run->Find<QWidget>(design.name);
                QVERIFY2(control != nullptr, design.name);
                const QRect place = Scaled(design.geometry, scale);
                QCOMPARE(control->pos(), place.topLeft());
                if (!design.sizesToText) QCOMPARE(control->size(), place.size());
                QVERIFY2(window.rect().contains(control->geometry()), design.name);
            }
            ExpectEveryTextFits(state);
            ExpectNothingOverlaps(state);
        };
        check("awaiting the start");
        run->Start()->click();
        check("running");
        AnotherProgram other;
        QTRY_VERIFY(run->Find<QLabel>("lblInactief")->isVisible());
        check("running, another program has the keyboard");
        // The power's lines, each with the most it says.
        PowerListener& power = run->power.Listener();
        power.AwakeRefused("geen sessiebus");
        power.BatteryRead(BatteryState{true, 100});
        run->clock.Pass(std::chrono::hours(10));
        run->awake.Sleep(std::chrono::hours(10));
        QMetaObject::invokeMethod(window.findChild<QTimer*>(QStringLiteral("cmdKlok")), "timeout");
        QVERIFY(run->Find<QLabel>("lblSlaap")->isVisible());
        check("running, on battery, nothing keeps it awake, after a sleep");
        power.BatteryRead(BatteryState{true, 10});
        check("running, the battery almost empty");
    }

    // The battery as the watch reads it: the charge on battery, in the
    // warning colour when low, a band that rings once when almost empty,
    // nothing on the charger or without one; the keyboard stays in the
    // bib-number field throughout.
    void theBatteryShowsWithoutTakingTheKeyboard() {
        run->OpenRunning();
        const QColor warning(0xC0, 0x00, 0x00);
        const struct {
            const char* name;
            std::optional<BatteryState> battery;
            const char* line;  // lblBatterij, if on show
            bool warning;
            const char* band;  // lblBatterijLeeg, if on show
        } cases[] = {
            {"on battery", BatteryState{true, 85}, "Batterij: 85 %", false, nullptr},
            {"low", BatteryState{true, 20}, "Batterij: 20 %", true, nullptr},
            {"almost empty", BatteryState{true, 8}, nullptr, true, "Batterij bijna leeg (8 %): sluit de lader aan"},
            {"lower still", BatteryState{true, 7}, nullptr, true, "Batterij bijna leeg (7 %): sluit de lader aan"},
            {"the charger in", BatteryState{false, 9}, nullptr, false, nullptr},
            {"on battery again", BatteryState{true, 30}, "Batterij: 30 %", false, nullptr},
            {"no longer known", std::nullopt, nullptr, false, nullptr},
        };
        for (const auto& c : cases) {
            run->power.Listener().BatteryRead(c.battery);
            const auto* line = run->Find<QLabel>("lblBatterij");
            const auto* band = run->Find<QLabel>("lblBatterijLeeg");
            QVERIFY2(line->isVisible() == (c.line != nullptr), c.name);
            if (c.line != nullptr) {
                QCOMPARE(line->text(), QString::fromUtf8(c.line));
                QCOMPARE(line->palette().color(QPalette::WindowText), c.warning ? warning : QColor(Qt::black));
            }
            QVERIFY2(band->isVisible() == (c.band != nullptr), c.name);
            if (c.band != nullptr) QCOMPARE(band->text(), QString::fromUtf8(c.band));
            QVERIFY2(run->Find<QLabel>("lblAuteur")->isVisible() == (c.band == nullptr), c.name);
            QVERIFY2(QApplication::focusWidget() == run->Bib(), c.name);
            QVERIFY2(QGuiApplication::focusWindow() == run->window->windowHandle(), c.name);
        }
        QCOMPARE(run->bells, 1);  // as the band appeared
    }

    // A refusal to keep the computer awake, and a sleep during the race,
    // each in a line of its own that leaves the keyboard where it is.
    void theSleepNotPreventedAndASleepShow() {
        MainWindow& window = run->OpenRunning();
        auto* timer = window.findChild<QTimer*>(QStringLiteral("cmdKlok"));
        QMetaObject::invokeMethod(timer, "timeout");
        QCOMPARE(run->power.keepAwake, 1);
        run->power.Listener().AwakeRefused("geen sessiebus");
        QVERIFY(run->Find<QLabel>("lblWakker")->isVisible());
        QCOMPARE(run->Find<QLabel>("lblWakker")->text(), QStringLiteral("Slaapstand niet tegengehouden"));
        QVERIFY(!run->Find<QLabel>("lblSlaap")->isVisible());

        run->clock.Pass(std::chrono::seconds(40 * 60 + 9));
        QMetaObject::invokeMethod(timer, "timeout");
        run->clock.Pass(std::chrono::minutes(25));
        run->awake.Sleep(std::chrono::minutes(25));
        run->clock.Pass(std::chrono::seconds(1));
        QMetaObject::invokeMethod(timer, "timeout");
        QVERIFY(run->Find<QLabel>("lblSlaap")->isVisible());
        QCOMPARE(run->Find<QLabel>("lblSlaap")->text(), QStringLiteral("Geslapen van 0:40:09 tot 1:05:10"));
        QCOMPARE(QApplication::focusWidget(), run->Bib());
        QVERIFY(run->recorder->RaceRunning());
    }

    // During the race the bell rings as another program takes the
    // keyboard, and again every few seconds while it keeps it.
    void theBellRingsWhileAnotherProgramHasTheKeyboard() {
        MainWindow& window = run->OpenRunning();
        auto* timer = window.findChild<QTimer*>(QStringLiteral("cmdKlok"));
        QMetaObject::invokeMethod(timer, "timeout");
        QCOMPARE(run->bells, 0);
        {
            AnotherProgram other;
            QTRY_VERIFY(run->Find<QLabel>("lblInactief")->isVisible());
            QCOMPARE(run->bells, 1);
            for (int second = 0; second < 5; ++second) {
                run->clock.Pass(std::chrono::seconds(1));
                QMetaObject::invokeMethod(timer, "timeout");
            }
            QCOMPARE(run->bells, 2);
        }
        window.activateWindow();
        QTRY_VERIFY(!run->Find<QLabel>("lblInactief")->isVisible());
        for (int second = 0; second < 10; ++second) {
            run->clock.Pass(std::chrono::seconds(1));
            QMetaObject::invokeMethod(timer, "timeout");
        }
        QCOMPARE(run->bells, 2);
    }

    // On each screen the window takes the largest size at which it fits the
    // screen's work area with its frame, in the design's proportions, and
    // every text fits; where the design fits, it is the design. Moved to
    // another screen, it follows.
    void theWindowFitsEachScreen() {
        QList<QScreen*> screens = QGuiApplication::screens();
        if (screens.size() < 2) QSKIP("the platform shows one screen: run with tests/window/screens.json");
        MainWindow& window = run->OpenRunning();
        screens.append(screens.first());  // and back
        for (QScreen* screen : screens) {
            window.windowHandle()->setScreen(screen);
            const QRect area = screen->availableGeometry();
            QTRY_VERIFY2(area.contains(window.frameGeometry()),
                         qPrintable(QStringLiteral("%1: the window at %2,%3 %4x%5 is outside %6,%7 %8x%9")
                                        .arg(screen->name())
                                        .arg(window.frameGeometry().x())
                                        .arg(window.frameGeometry().y())
                                        .arg(window.frameGeometry().width())
                                        .arg(window.frameGeometry().height())
                                        .arg(area.x())
                                        .arg(area.y())
                                        .arg(area.width())
                                        .arg(area.height())));
            const QSize size = window.size();
            const QMargins frame = window.windowHandle()->frameMargins();
            const bool fitsAsDesigned = area.width() >= kDesignSize.width() + frame.left() + frame.right() &&
                                        area.height() >= kDesignSize.height() + frame.top() + frame.bottom();
            if (fitsAsDesigned) {
                QCOMPARE(size, kDesignSize);
            } else {
                // As large as fits: one more pixel of height would not, or two
                // where the screen's scaling rounds the frame.
                QVERIFY2(window.frameGeometry().height() >= area.height() - 1, qPrintable(screen->name()));
                QVERIFY2(std::abs(double(size.width()) / size.height() -
                                  double(kDesignSize.width()) / kDesignSize.height()) < 0.005,
                         qPrintable(screen->name()));
            }
            qInfo("%s: %dx%d", qPrintable(screen->name()), size.width(), size.height());
            // Qt's offscreen platform has no fonts on Windows: the texts are measured on its own
            // platform instead (theDesignAtEveryScale).
            if (QFontDatabase::families().isEmpty()) continue;
            ExpectEveryTextFits(qPrintable(screen->name()));
            ExpectNothingOverlaps(qPrintable(screen->name()));
        }
    }

    // After a resume on each screen, and after every change of scale, the
    // newest line is selected and whole in view, and the widest line the
    // program writes fits the list's width.
    void theSelectedLineIsWholeAtEveryScale_data() {
        QTest::addColumn<int>("screen");
        const QList<QScreen*> screens = QGuiApplication::screens();
        for (int i = 0; i < screens.size(); ++i) QTest::newRow(qPrintable(screens[i]->name())) << i;
    }

    void theSelectedLineIsWholeAtEveryScale() {
        QFETCH(int, screen);
        if (QFontDatabase::families().isEmpty()) {
            // Qt's offscreen platform has no fonts on Windows; the Windows build measures this on
            // its own platform instead.
            QSKIP("no fonts to measure on this platform");
        }
        std::string file;
        for (int n = 1; n <= 1017; ++n) {
            file += QStringLiteral("%1  %2:59:59  %3\r\n")
                        .arg(n, 3, 10, QLatin1Char('0'))
                        .arg(n < 1000 ? 10 : 99)
                        .arg(1234567 - 1017 + n)
                        .toStdString();
        }
        run->dir.Write("start.txt", "10:00:00\r\n");
        run->dir.Write("finish.txt", file);
        run->boxes = std::make_unique<BoxAnswerer>();
        run->boxes->Answer(QStringLiteral("Annuleren"));
        MainWindow& window = run->Create();
        window.PrepareRace();
        window.setScreen(QGuiApplication::screens().at(screen));
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(run->ListLines().last(), QString::fromLatin1(kWidestLine));
        QCOMPARE(run->CurrentRow(), 1016);
        QTRY_COMPARE(ListShown(run.get()), QString());
        for (int percent = 100; percent >= 40; percent -= 5) {
            window.ApplyScale(percent / 100.0);
            QTRY_VERIFY2(ListShown(run.get()).isEmpty(),
                         qPrintable(QStringLiteral("%1 %: ").arg(percent) + ListShown(run.get())));
        }
    }

    // The share of the pixels of `rect` in `image` that are the cue's red.
    static double RedShare(const QImage& image, const QRect& rect) {
        int red = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) red += image.pixelColor(x, y) == QColor(0xFF, 0, 0);
        }
        return double(red) / (rect.width() * rect.height());
    }

    // While another program has the keyboard during the race, the window
    // shows it and the journal notes when, in race time; once the window is
    // active again all is as it was, and typing goes on in the field.
    void anotherProgramWithTheKeyboardIsShownAndJournaled() {
        QApplication::setCursorFlashTime(0);  // the caret does not blink between two looks
        MainWindow& window = run->OpenRunning();
        QTest::keyClick(run->Bib(), Qt::Key_Return);
        QTest::keyClicks(run->Bib(), QStringLiteral("12"));
        const QImage before = window.grab().toImage();
        auto* cue = run->Find<QLabel>("lblInactief");
        QVERIFY(cue->isHidden());
        const QRect field = run->Bib()->geometry();
        const QRect band = cue->geometry();
        QVERIFY(RedShare(before, band) < 0.05);  // Label4's red text
        {
            run->clock.Set(10, 12, 40);
            const AnotherProgram other;
            QTRY_VERIFY(cue->isVisible());
            QCOMPARE(cue->text(), QStringLiteral("Aankomsten worden NIET opgenomen: klik hier"));
            QVERIFY(run->Find<QLabel>("Label4")->isHidden());
            const QImage shown = window.grab().toImage();
            QVERIFY2(RedShare(shown, field.adjusted(4, 4, -4, -4)) > 0.7, "the field is red");
            QVERIFY2(RedShare(shown, QRect(band.left(), band.top(), field.left() - band.left(), band.height())) == 1.0,
                     "the band beside it is red");
            QVERIFY2(RedShare(shown, band) > 0.7, "the band is red");
            QCOMPARE(run->JournalEntries().last(), QStringLiteral("VENSTER_INACTIEF wedstrijdtijd=0:12:40"));
            run->clock.Set(10, 13, 2);
        }
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_VERIFY(cue->isHidden());
        QVERIFY(run->Find<QLabel>("Label4")->isVisible());
        QCOMPARE(run->JournalEntries().last(), QStringLiteral("VENSTER_ACTIEF wedstrijdtijd=0:13:02"));
        QCOMPARE(run->JournalEntries().filter(QStringLiteral("VENSTER_")).size(), 2);
        QCOMPARE(window.grab().toImage(), before);
        QCOMPARE(QApplication::focusWidget(), run->Bib());
        QTest::keyClicks(run->Bib(), QStringLiteral("3"));
        QTest::keyClick(run->Bib(), Qt::Key_Return);
        QCOMPARE(run->ListLines().last(), QStringLiteral("002  0:13:02  123"));
    }

    // Before the start a lost keyboard costs no finish, and a question of
    // the program's own has the keyboard: neither shows the cue.
    void theCueIsForAnotherProgramDuringTheRace() {
        MainWindow& window = run->Open(QStringLiteral("OK"));
        auto* cue = run->Find<QLabel>("lblInactief");
        {
            // The window follows each change of the focus window as it is
            // made: once the other is active, the window has heard of it.
            const AnotherProgram other;
            QVERIFY(!window.isActiveWindow());
            QCoreApplication::sendPostedEvents();
            QVERIFY(cue->isHidden());
        }
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        run->Start()->click();
        QTest::keyClick(run->Bib(), Qt::Key_Return);
        bool cueWhileAsking = true;
        run->boxes->AnswerWhen(QStringLiteral("Nee"), [&] {
            const QWidget* box = QApplication::activeModalWidget();
            if (box == nullptr || !box->isActiveWindow()) return false;
            QCoreApplication::processEvents();
            cueWhileAsking = cue->isVisible();
            return true;
        });
        QTest::keyClick(run->Bib(), Qt::Key_Delete);
        QCOMPARE(run->boxes->Pending(), 0);
        QVERIFY(!cueWhileAsking);
        QVERIFY(cue->isHidden());
        QCOMPARE(run->JournalEntries().filter(QStringLiteral("VENSTER_")), QStringList());
    }

    // A right-click (or a touchpad's two-finger tap) in the bib-number field
    // or on the list opens no menu, which would take every key that
    // follows: the digits and the Enter after it record.
    void aRightClickOpensNoMenu_data() {
        QTest::addColumn<QString>("control");
        QTest::newRow("the bib-number field") << QStringLiteral("txtBorstnr");
        QTest::newRow("the list") << QStringLiteral("lstFinish");
    }

    void aRightClickOpensNoMenu() {
        QFETCH(QString, control);
        run->OpenRunning();
        QWidget* target = control == QStringLiteral("lstFinish") ? run->List()->viewport() : run->Bib();
        const QPoint at = target->rect().center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &click);
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
        run->clock.Set(10, 5, 0);
        QTest::keyClicks(run->Bib(), QStringLiteral("12"));
        QTest::keyClick(run->Bib(), Qt::Key_Return);
        QCOMPARE(run->ListLines(), QStringList{QStringLiteral("001  0:05:00  12")});
    }

    // A menu or a box of the program's own that takes the keyboard during
    // the race takes the keys meant for the field: the window shows it, the
    // journal notes it and the bell rings, as for another program. (Its
    // questions while asked do not: theCueIsForAnotherProgramDuringTheRace.)
    void aMenuOrBoxOfTheProgramsOwnShowsTheCue_data() {
        QTest::addColumn<bool>("menu");
        QTest::newRow("the counter's menu") << true;
        QTest::newRow("a box") << false;
    }

    void aMenuOrBoxOfTheProgramsOwnShowsTheCue() {
        QFETCH(bool, menu);
        MainWindow& window = run->OpenRunning();
        auto* timer = window.findChild<QTimer*>(QStringLiteral("cmdKlok"));
        auto* cue = run->Find<QLabel>("lblInactief");
        const auto tick = [&] {
            run->clock.Pass(std::chrono::seconds(1));
            QMetaObject::invokeMethod(timer, "timeout");
        };
        run->clock.Set(10, 12, 40);
        bool cueShown = false;
        QString journaled;
        int bells = 0;
        // What the window shows while the menu or box has the keyboard.
        const auto look = [&] {
            cueShown = cue->isVisible();
            journaled = run->JournalEntries().last();
            tick();
            bells = run->bells;
        };
        QDialog box(&window);
        if (menu) {
            // The line edit's own menu: Kopiëren, Alles selecteren.
            QWidget* counter = run->Find<QWidget>("txtTeller");
            const QPoint at = counter->rect().center();
            QContextMenuEvent click(QContextMenuEvent::Mouse, at, counter->mapToGlobal(at));
            QApplication::sendEvent(counter, &click);
            QVERIFY(QApplication::activePopupWidget() != nullptr);
        } else {
            box.show();
            box.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&box));
        }
        QTRY_VERIFY(cue->isVisible());
        look();
        if (menu) {
            QApplication::activePopupWidget()->close();
        } else {
            box.close();
        }
        QVERIFY(cueShown);
        QCOMPARE(journaled, QStringLiteral("VENSTER_INACTIEF wedstrijdtijd=0:12:40"));
        QCOMPARE(bells, 1);
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_VERIFY(cue->isHidden());
        QCOMPARE(run->JournalEntries().last(), QStringLiteral("VENSTER_ACTIEF wedstrijdtijd=0:12:41"));
        QTest::keyClicks(run->Bib(), QStringLiteral("7"));
        QTest::keyClick(run->Bib(), Qt::Key_Return);
        QCOMPARE(run->ListLines(), QStringList{QStringLiteral("001  0:12:41  7")});
    }

    // The design sets each text in a box of fixed size: wrapped, it must fit.
    void everyTextFitsItsLabel() {
        if (QFontDatabase::families().isEmpty()) {
            // Qt's offscreen platform has no fonts on Windows; the Windows build measures this on
            // its own platform instead.
            QSKIP("no fonts to measure on this platform");
        }
        run->Open(QStringLiteral("OK"));
        ExpectEveryTextFits("awaiting the start");
        run->Start()->click();
        ExpectEveryTextFits("running");
    }

    void startupQuestion() {
        run->Open(QStringLiteral("OK"));
        QCOMPARE(run->boxes->titles, QStringList{QStringLiteral("Opgelet")});
        QCOMPARE(run->boxes->buttons, QStringList{QStringLiteral("OK|Annuleren")});
        const QString question = QStringLiteral(
            "moet de start van de wedstrijd nog gegeven worden,\n"
            "   of is dit een heropstart nadat de start reeds eerder was gegeven...\n\n"
            "klik <OK> voor start    <Annuleren> voor verdergaan met eerdere start ?");
        // Below it, where the race files are, the folder on a line of its own.
        const QString folder =
            QStringLiteral("\n\nDe wedstrijdbestanden staan in:\n") + QString::fromStdString(run->dir.Path());
        QCOMPARE(run->boxes->texts, QStringList{question + folder});
        QCOMPARE(run->window->windowTitle(), QStringLiteral("Tavrel voor verwerking van uitslagen"));
    }

    void escapeAtTheStartupQuestionContinues() {
        run->dir.Write("start.txt", "9:00:00\r\n");
        run->dir.Write("finish.txt", "001  0:10:00\r\n");
        run->boxes = std::make_unique<BoxAnswerer>();
        run->boxes->Escape();
        run->Create().PrepareRace();
        QVERIFY(run->recorder->RaceRunning());
        QCOMPARE(run->FinishFile(), std::string("001  0:10:00\r\n"));
    }

    void awaitingStartAfterAFirstStart() {
        MainWindow& window = run->Open(QStringLiteral("OK"));
        QVERIFY(run->Start()->isVisible());
        QVERIFY(run->Start()->isEnabled());
        QCOMPARE(QApplication::focusWidget(), run->Start());
        QVERIFY(run->Bib()->isHidden());
        QCOMPARE(run->Bib()->text(), QString());
        QCOMPARE(run->Counter(), QString());
        QCOMPARE(run->Find<QLabel>("lblChrono")->text(), QString());
        QVERIFY(run->Find<QLabel>("Label1")->isVisible());
        for (const char* name : {"Label2", "Label3", "Label4", "Label5", "Label6", "Label7", "Label8", "Label9"}) {
            QVERIFY2(run->Find<QLabel>(name)->isHidden(), name);
        }
        for (const char* name : {"Label0", "lblAuteur", "lblClock", "lblChrono"}) {
            QVERIFY2(run->Find<QLabel>(name)->isVisible(), name);
        }
        auto* timer = window.findChild<QTimer*>(QStringLiteral("cmdKlok"));
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 1000);
    }

    void enterPressesStartWhereverTheFocusIs_data() {
        QTest::addColumn<QString>("focus");
        QTest::newRow("on START") << QStringLiteral("cmdStart");
        QTest::newRow("on the list") << QStringLiteral("lstFinish");
        QTest::newRow("on the counter") << QStringLiteral("txtTeller");
    }

    void enterPressesStartWhereverTheFocusIs() {
        QFETCH(QString, focus);
        MainWindow& window = run->Open(QStringLiteral("OK"));
        QWidget* focused = window.findChild<QWidget*>(focus);
        focused->setFocus();
        // The race's starts, as the journal has them.
        const auto starts = [this] {
            return run->JournalEntries().filter(QRegularExpression(QStringLiteral("^START "))).size();
        };
        run->clock.Set(9, 30, 0);
        QTest::keyClick(focused, Qt::Key_Return);

        QCOMPARE(starts(), 1);
        QCOMPARE(run->dir.Read("start.txt"), std::optional<std::string>("9:30:00\r\n"));
        QCOMPARE(run->Find<QLabel>("lblChrono")->text(), QStringLiteral("0:00:00"));
        QVERIFY(run->Start()->isHidden());
        QVERIFY(run->Bib()->isVisible());
        QCOMPARE(QApplication::focusWidget(), run->Bib());
        QVERIFY(run->Find<QLabel>("Label1")->isHidden());
        for (const char* name : {"Label2", "Label3", "Label4", "Label5", "Label6", "Label7", "Label8", "Label9"}) {
            QVERIFY2(run->Find<QLabel>(name)->isVisible(), name);
        }
        // Enter now belongs to the bib-number field: it records a finish.
        QTest::keyClick(run->Bib(), Qt::Key_Return);
        QCOMPARE(starts(), 1);
        QCOMPARE(run->ListLines(), QStringList{QStringLiteral("001  0:00:00")});
    }

    void startHandledLateKeepsThePressTime_data() {
        QTest::addColumn<QString>("focus");
        QTest::newRow("Enter on START") << QStringLiteral("cmdStart");
        QTest::newRow("Enter elsewhere") << QStringLiteral("lstFinish");
    }

    // The start signal's press, handled late, gives the start its moment.
    void startHandledLateKeepsThePressTime() {
        QFETCH(QString, focus);
        MainWindow& window = run->Open(QStringLiteral("OK"));
        QWidget* focused = window.findChild<QWidget*>(focus);
        focused->setFocus();
        // A key handled at once (the window system's clock: 5 s) shows how
        // the two clocks lie; START is pressed 2.6 s later and handled 5.2 s later.
        run->clock.Set(9, 59, 58);
        WindowRun::StampedKey(focused, Qt::Key_Shift, QString(), 5'000);
        run->clock.Set(10, 0, 3, 200'000'000);
        WindowRun::StampedKey(focused, Qt::Key_Return, QStringLiteral("\r"), 7'600);

        QCOMPARE(run->dir.Read("start.txt"), std::optional<std::string>("10:00:00\r\n"));
        QCOMPARE(run->Find<QLabel>("lblChrono")->text(), QStringLiteral("0:00:03"));
        QVERIFY(run->Start()->isHidden());
    }

    void aClickOnStartTakesTheMomentOfTheButtonsPress() {
        run->Open(QStringLiteral("OK"));
        run->clock.Set(9, 59, 58);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        press.setTimestamp(5'000);
        QApplication::sendEvent(run->Start(), &press);
        run->clock.Set(9, 59, 59, 900'000'000);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        release.setTimestamp(6'900);
        QApplication::sendEvent(run->Start(), &release);
        QCOMPARE(run->dir.Read("start.txt"), std::optional<std::string>("9:59:58\r\n"));
    }

    void resumeLoadsTheListWithoutMovingTheFocus() {
        run->dir.Write("start.txt", "10:00:00\r\n");
        run->dir.Write("finish.txt", "001  0:10:00  245\r\n002  0:11:40\r\n003  0:13:20  17\r\n");
        run->clock.Set(10, 20, 5);
        run->Open(QStringLiteral("Annuleren"));

        QCOMPARE(run->ListLines(), (QStringList{QStringLiteral("001  0:10:00  245"), QStringLiteral("002  0:11:40"),
                                                QStringLiteral("003  0:13:20  17")}));
        QCOMPARE(run->CurrentRow(), 2);
        QVERIFY(run->List()->selectionModel()->isRowSelected(2));
        QCOMPARE(run->Counter(), QStringLiteral("3"));
        QCOMPARE(run->Find<QLabel>("lblChrono")->text(), QStringLiteral("0:20:05"));
        QVERIFY(run->Start()->isHidden());
        QVERIFY(!run->Start()->isEnabled());
        QCOMPARE(QApplication::focusWidget(), run->Bib());  // the first focus, by the tab order

        // While the race runs the list cannot keep the focus; a click on a
        // line selects it and leaves the focus in the bib-number field.
        run->List()->setFocus();
        QCOMPARE(QApplication::focusWidget(), run->Bib());
        const QRect line = run->LineRect(0);
        QTest::mouseClick(run->List()->viewport(), Qt::LeftButton, {}, line.center());
        QCOMPARE(run->CurrentRow(), 0);
        QCOMPARE(QApplication::focusWidget(), run->Bib());

        // A click on the line already selected does it as well.
        run->List()->setFocus();
        QTest::mouseClick(run->List()->viewport(), Qt::LeftButton, {}, line.center());
        QCOMPARE(QApplication::focusWidget(), run->Bib());

        // And so does a double click.
        run->List()->setFocus();
        QTest::mouseDClick(run->List()->viewport(), Qt::LeftButton, {}, line.center());
        QCOMPARE(run->CurrentRow(), 0);
        QCOMPARE(QApplication::focusWidget(), run->Bib());
    }

    // Whatever the operator clicks or tabs to during the race, the next
    // digits and Enter record a finish with that bib. Keys and clicks go
    // through the window, as the platform delivers them.
    void theNextDigitsAndEnterAlwaysRecord_data() {
        QTest::addColumn<int>("lines");         // in the resumed race, the last selected
        QTest::addColumn<QString>("target");    // a control, or a key
        QTest::addColumn<QPoint>("at");         // where in the control; (-1, -1): its centre
        QTest::addColumn<bool>("selectsLine");  // or leaves the last line selected
        const QPoint centre(-1, -1);
        const QPoint emptyPartOfTheList(100, 440);
        const QPoint firstLine(100, 10);
        const struct {
            const char* name;
            int lines;
            const char* target;
            QPoint at;
            bool selectsLine;
        } rows[] = {
            {"the empty part of the list", 3, "lstFinish", emptyPartOfTheList, false},
            {"a line", 3, "lstFinish", firstLine, true},
            {"a line of a long list", 150, "lstFinish", firstLine, true},
            {"the counter", 3, "txtTeller", centre, false},
            {"the bib-number field", 3, "txtBorstnr", centre, false},
            {"the clock", 3, "lblClock", centre, false},
            {"the race clock", 3, "lblChrono", centre, false},
            {"an instruction", 3, "Label6", centre, false},
            {"the counter's label", 3, "Label0", centre, false},
            {"the contact", 3, "lblAuteur", centre, false},
            {"the window's background", 3, "frmTavrel", QPoint(20, 300), false},
            {"Tab", 3, "Tab", centre, false},
            {"Shift+Tab", 3, "Backtab", centre, false},
            // Its type-ahead search took the 1 for line 100.
            {"Tab into a long list", 150, "Tab", centre, false},
        };
        for (const auto& row : rows) {
            QTest::newRow(row.name) << row.lines << QString::fromLatin1(row.target) << row.at << row.selectsLine;
        }
    }

    void theNextDigitsAndEnterAlwaysRecord() {
        QFETCH(int, lines);
        QFETCH(QString, target);
        QFETCH(QPoint, at);
        QFETCH(bool, selectsLine);
        std::string file;
        for (int n = 1; n <= lines; ++n) file += ComposeFinishLine(n, n) + "\r\n";
        run->dir.Write("start.txt", "10:00:00\r\n");
        run->dir.Write("finish.txt", file);
        run->clock.Set(10, 20, 5);
        MainWindow& window = run->Open(QStringLiteral("Annuleren"));
        QWindow* platformWindow = window.windowHandle();
        int selected = lines - 1;

        if (target == QStringLiteral("Tab")) {
            QTest::keyClick(platformWindow, Qt::Key_Tab);
        } else if (target == QStringLiteral("Backtab")) {
            QTest::keyClick(platformWindow, Qt::Key_Backtab, Qt::ShiftModifier);
        } else {
            QWidget* control = target == window.objectName() ? &window : window.findChild<QWidget*>(target);
            QVERIFY(control != nullptr);
            QWidget* surface = control == run->List() ? run->List()->viewport() : control;
            const QPoint point = at == QPoint(-1, -1) ? surface->rect().center() : at;
            QVERIFY(surface->rect().contains(point));
            if (selectsLine) selected = run->List()->indexAt(point).row();
            QTest::mouseClick(platformWindow, Qt::LeftButton, {}, surface->mapTo(&window, point));
        }
        // A bib with Ctrl goes on the line the list shows selected.
        QCOMPARE(run->CurrentRow(), selected);
        QVERIFY(run->List()->selectionModel()->isRowSelected(selected));
        QCOMPARE(run->recorder->List().Selection(), selected);
        QCOMPARE(QApplication::focusWidget(), run->Bib());

        for (const char digit : {'1', '2', '3'}) QTest::keyClick(platformWindow, digit);
        QTest::keyClick(platformWindow, Qt::Key_Return);

        QCOMPARE(run->ListCount(), lines + 1);
        QCOMPARE(run->ListLines().last(), QString::fromStdString(Pad3(lines + 1) + "  0:20:05  123"));
        QCOMPARE(QApplication::focusWidget(), run->Bib());
        QCOMPARE(run->FinishFile(), run->ListAsFile());
    }

    void resumeOfAnEmptyListShowsCounterZero() {
        run->dir.Write("start.txt", "10:00:00\r\n");
        run->dir.Write("finish.txt", "");
        run->Open(QStringLiteral("Annuleren"));
        QCOMPARE(run->Counter(), QStringLiteral("0"));
        QCOMPARE(run->ListCount(), 0);
    }

    void clockClickShowsTheTimeAtOnce() {
        run->Open(QStringLiteral("OK"));
        auto* clock = run->Find<QLabel>("lblClock");
        run->clock.Set(8, 7, 6);
        QTest::mouseClick(clock, Qt::LeftButton);
        QCOMPARE(clock->text(), QStringLiteral("8:07:06"));
        QCOMPARE(QApplication::focusWidget(), run->Start());  // the bib field is hidden before the start

        run->Start()->click();
        run->List()->setFocus();
        run->clock.Set(8, 7, 9);
        QTest::mouseClick(clock, Qt::LeftButton);
        QCOMPARE(clock->text(), QStringLiteral("8:07:09"));
        QCOMPARE(QApplication::focusWidget(), run->Bib());
    }

    void aFailedWriteShowsTheErrorAndEndsWithStatusOne() {
        run->Open(QStringLiteral("OK"));
        run->fs.FailOn(FaultyFileSystem::Op::Rename, 1, std::errc::no_space_on_device);
        run->boxes->Answer(QStringLiteral("OK"));
        run->Start()->click();

        QCOMPARE(run->exitStatus, 1);
        QCOMPARE(run->boxes->titles.last(), QStringLiteral("Tavrel"));
        QVERIFY2(run->boxes->texts.last().contains(QString::fromStdString(run->dir.PathOf("start.txt"))),
                 qPrintable(run->boxes->texts.last()));
        QVERIFY(run->boxes->texts.last().contains(QStringLiteral("is mislukt: de schijf is vol")));
        QCOMPARE(run->dir.Read("start.txt"), std::optional<std::string>(""));

        // Nothing runs after the error, not even the clock.
        QVERIFY(!run->window->findChild<QTimer*>(QStringLiteral("cmdKlok"))->isActive());
    }

    void aBadStartFileEndsThePreparation() {
        run->dir.Write("start.txt", "garbage\r\n");
        run->boxes = std::make_unique<BoxAnswerer>();
        run->boxes->Answer(QStringLiteral("Annuleren"));
        run->boxes->Answer(QStringLiteral("OK"));
        run->Create().PrepareRace();
        QCOMPARE(run->exitStatus, 1);
        QCOMPARE(run->boxes->titles, (QStringList{QStringLiteral("Opgelet"), QStringLiteral("Tavrel")}));
        QVERIFY(run->boxes->texts.last().contains(QStringLiteral("\"garbage\"")));
    }
};

}  // namespace tavrel::testing

QTEST_MAIN(tavrel::testing::MainWindowTest)
#include "main_window_test.moc"
