/*
 * Builds the text of the race journal: each action's function turns its values into one entry, and
 * Stamped() makes that a whole line with the time in front and CR LF behind. The entry functions
 * join an action word to pieces made by Field(), with Quoted() around free text, so that a line
 * break inside a value cannot begin a line of its own. Moment() and ParseMoment() are a pair, the
 * second reading back at a resume what the first wrote. Nothing here opens a file or keeps state
 * between calls. The journal's reader looks up fields by name and takes their values as written,
 * so names, quoting and separators must stay in step with it.
 */
#include "race/journal_lines.h"

#include <charconv>
#include <cstdio>

namespace tavrel::journal {

namespace {

// "10:12:40.301": the time of day with its hour in two digits, so that the
// lines sort and line up.
std::string ClockText(const LocalTime& time) {
    char text[32];
    // 36760 seconds give 10:12:40, as 36760 / 60 is 612 and 612 % 60 is 12. The milliseconds are
    // cut, not rounded: 318'999'999 ns reads .318, so they can never become 1000.
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", time.timeOfDay / 3600, time.timeOfDay / 60 % 60,
                  time.timeOfDay % 60, time.nanoseconds / 1'000'000);
    return text;
}

// The value goes in as it is. The reader ends an unquoted value at the first space, so one that
// may hold a space has to come through Quoted() first. The leading space lets fields follow the
// action and each other directly.
std::string Field(std::string_view name, std::string_view value) {
    std::string field = " ";
    field += name;
    field += '=';
    field += value;
    return field;
}

std::string Number(int n) { return std::to_string(n); }

bool NeedsEscape(char c) {
    // Where char is signed, the bytes of UTF-8 text are negative and would pass for control
    // characters below 0x20; the cast keeps them as 0x80 and up, so they stay unescaped.
    const auto byte = static_cast<unsigned char>(c);
    return c == '"' || c == '\\' || byte < 0x20 || byte == 0x7F;
}

// Appends Quoted(text) to `quoted`.
void AppendQuoted(std::string& quoted, std::string_view text) {
    quoted += '"';
    for (std::size_t done = 0; done < text.size();) {
        // The plain run up to the next character to escape, in one piece.
        std::size_t plain = done;
        while (plain < text.size() && !NeedsEscape(text[plain])) ++plain;
        quoted.append(text, done, plain - done);
        // No character is left to escape, and text[plain] would lie past the end.
        if (plain == text.size()) break;
        const char c = text[plain];
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"': quoted += "\\\""; break;
            case '\\': quoted += "\\\\"; break;
            case '\r': quoted += "\\r"; break;
            case '\n': quoted += "\\n"; break;
            case '\t': quoted += "\\t"; break;
            default: {
                char escaped[8];
                // Always two hex digits, so the escape has a fixed length: byte 0x1B becomes \x1B
                // and 0x07 becomes \x07. With its terminating zero it takes five of the eight
                // chars.
                std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
                quoted += escaped;
            }
        }
        done = plain + 1;
    }
    quoted += '"';
}

}  // namespace

// Ten characters of date, a space, twelve of time and a space make the 24 of kStampWidth. The
// reader cuts the entry off at that width and checks the separators at fixed places, so every part
// must keep its width.
std::string Stamp(const LocalTime& now) {
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d ", now.year, now.month, now.day);
    return date + ClockText(now) + ' ';
}

std::string Stamped(const LocalTime& now, std::string_view entry) {
    std::string line = Stamp(now);
    line += entry;
    line += "\r\n";
    return line;
}

std::string Quoted(std::string_view text) {
    std::string quoted;
    AppendQuoted(quoted, text);
    return quoted;
}

// The reader compares this folder field, still quoted, with Quoted() of its own folder: both sides
// must escape alike for a resume to recognise its run.
std::string ProgramStarted(std::string_view raceFolder, std::string_view answer) {
    return "OPSTART" + Field("map", Quoted(raceFolder)) + Field("antwoord", answer);
}

std::string NewRace(const std::vector<std::string>& backups) {
    std::string entry = "NIEUW";
    if (backups.empty()) return entry;
    std::string names;
    // The names are joined first and quoted once: a.txt and b.txt give reservekopie="a.txt b.txt".
    for (const std::string& backup : backups) names += (names.empty() ? "" : " ") + backup;
    return entry + Field("reservekopie", Quoted(names));
}

std::string Resumed(std::optional<TimeOfDay> start, int lines, int days, std::string_view source) {
    // A race not started, with no lines loaded, gives "HERVAT start=geen regels=0"; the optional
    // fields are left out, not written empty.
    std::string entry = "HERVAT" + Field("start", start ? TimeText(*start) : "geen");
    if (days > 0) entry += Field("dagen", Number(days));
    entry += Field("regels", Number(lines));
    if (!source.empty()) entry += Field("bron", source);
    return entry;
}

std::string Loaded(int position, std::string_view line) {
    return "GELADEN" + Field("regel", Number(position)) + Field("lijn", Quoted(line));
}

void AppendLoaded(std::string& text, std::string_view stamp, int position, std::string_view line) {
    char number[16];
    // Sixteen chars hold any 32-bit int, the longest being the 11 of -2147483648, so the
    // conversion cannot fail. to_chars writes no terminating zero, hence the append by length
    // below.
    char* const end = std::to_chars(number, number + sizeof number, position).ptr;
    text += stamp;
    // The words and their order repeat those of Loaded() and Stamped(): a change to either belongs
    // here too.
    text += "GELADEN regel=";
    text.append(number, static_cast<std::size_t>(end - number));
    text += " lijn=";
    AppendQuoted(text, line);
    text += "\r\n";
}

std::string SetAside(std::string_view line) { return "AFGEBROKEN_REGEL" + Field("lijn", Quoted(line)); }

std::string Unconfirmed(int position, std::string_view line, std::string_view found) {
    std::string entry = "ONBEVESTIGD" + Field("regel", Number(position)) + Field("lijn", Quoted(line));
    if (!found.empty()) entry += Field("gevonden", Quoted(found));
    return entry;
}

// Here lijn holds the line as found and nieuw the line as loaded, whereas in Unconfirmed() lijn is
// the loaded one.
std::string LastLineKept(int position, std::string_view found, std::string_view line) {
    return std::string(kLastLineKept) + Field("regel", Number(position)) + Field("lijn", Quoted(found)) +
           Field("nieuw", Quoted(line));
}

std::string Started(TimeOfDay start, const LocalTime& pressed, std::string_view backup) {
    LocalTime moment = pressed;
    moment.timeOfDay = start;
    // druktijd keeps the press to the millisecond, startmoment only the whole second. startmoment
    // stays unquoted, as the reader hands the value as written to ParseMoment(), which refuses a
    // quote.
    std::string entry = "START" + Field("start", TimeText(start)) + Field("druktijd", ClockText(pressed)) +
                        Field("startmoment", Moment(moment));
    if (!backup.empty()) entry += Field("reservekopie", Quoted(backup));
    return entry;
}

std::string Moment(const LocalTime& time) {
    // The sign is printed apart from the size: an offset of -1800 has 0 hours, which alone would
    // lose the minus, and so reads -00:30.
    const int offset = time.utcOffset < 0 ? -time.utcOffset : time.utcOffset;
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", time.year, time.month, time.day,
                  time.timeOfDay / 3600, time.timeOfDay / 60 % 60, time.timeOfDay % 60, time.utcOffset < 0 ? '-' : '+',
                  offset / 3600, offset / 60 % 60);
    std::string moment = text;
    // 20710 seconds read +05:45, and the remaining 10 add ":10".
    if (offset % 60 != 0) {
        std::snprintf(text, sizeof text, ":%02d", offset % 60);
        moment += text;
    }
    return moment;
}

std::optional<LocalTime> ParseMoment(std::string_view text) {
    // Fixed places: digits where Moment() writes them, its separators between.
    static constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd?dd:dd";
    // Either 25 characters or 28, the longer form having seconds in its offset. With the length
    // settled here, the fixed places read below all lie inside the text.
    if (text.size() != kShape.size() && text.size() != kShape.size() + 3) return std::nullopt;
    const std::string_view shape = text.size() == kShape.size() ? kShape : "dddd-dd-ddTdd:dd:dd?dd:dd:dd";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool fits = shape[i] == 'd'   ? c >= '0' && c <= '9'
                          : shape[i] == '?' ? c == '+' || c == '-'
                                            : c == shape[i];
        if (!fits) return std::nullopt;
    }
    // Needs no check of its own: the shape has already proved these places to be digits.
    const auto number = [text](std::size_t at, std::size_t digits) {
        int n = 0;
        for (std::size_t i = at; i < at + digits; ++i) n = n * 10 + (text[i] - '0');
        return n;
    };
    LocalTime time;
    time.year = number(0, 4);
    time.month = number(5, 2);
    time.day = number(8, 2);
    const int hours = number(11, 2), minutes = number(14, 2), seconds = number(17, 2);
    const int offsetHours = number(20, 2), offsetMinutes = number(23, 2);
    const int offsetSeconds = text.size() > kShape.size() ? number(26, 2) : 0;
    if (time.month < 1 || time.month > 12 || time.day < 1 || hours > 23 || minutes > 59 || seconds > 59 ||
        offsetHours > 23 || offsetMinutes > 59 || offsetSeconds > 59) {
        return std::nullopt;
    }
    // A day past the month's end, 31 April say, would name 1 May.
    if (LocalTimeAt(DaysSinceEpoch(time.year, time.month, time.day) * kSecondsPerDay).day != time.day) {
        return std::nullopt;
    }
    time.timeOfDay = hours * 3600 + minutes * 60 + seconds;
    const int offset = offsetHours * 3600 + offsetMinutes * 60 + offsetSeconds;
    // The sign stands at place 19 and covers the whole offset: -03:30 gives -12600.
    time.utcOffset = text[19] == '-' ? -offset : offset;
    return time;
}

std::string Finished(int position, const LocalTime& pressed, int raceTime, std::string_view bib,
                     std::string_view line) {
    // The bib is written unquoted, so it must hold no space. An empty one leaves "borstnr=" with
    // nothing behind it, which the reader takes as an empty value.
    return "AANKOMST" + Field("regel", Number(position)) + Field("druktijd", ClockText(pressed)) +
           Field("wedstrijdtijd", TimeText(raceTime)) + Field("borstnr", bib) + Field("lijn", Quoted(line));
}

// oud is what a resume compares with the line named unconfirmed, so it must be the full line
// before the change, not the one after.
std::string BibChanged(int position, std::string_view bib, std::string_view before, std::string_view after) {
    return (bib.empty() ? "BORSTNR_WEG" : "BORSTNR") + Field("regel", Number(position)) + Field("borstnr", bib) +
           Field("oud", Quoted(before)) + Field("nieuw", Quoted(after));
}

// lijn is the line as it stood before the delete; a resume uses it to see that an unconfirmed line
// is gone.
std::string Deleted(int position, std::string_view line) {
    return "VERWIJDERD" + Field("regel", Number(position)) + Field("lijn", Quoted(line));
}

std::string Inserted(int position, std::string_view line) {
    return "TUSSENGEVOEGD" + Field("regel", Number(position)) + Field("lijn", Quoted(line));
}

// A message of several lines stays one journal line, its breaks written as \r and \n.
std::string Failed(std::string_view message) { return "FOUT" + Field("melding", Quoted(message)); }

std::string EmergencyCopy(std::string_view folder) { return "NOODKOPIE" + Field("map", Quoted(folder)); }

std::string EmergencyCopyFailed(std::string_view message) {
    return "NOODKOPIE_MISLUKT" + Field("melding", Quoted(message));
}

std::string WindowInactive(int raceTime) { return "VENSTER_INACTIEF" + Field("wedstrijdtijd", TimeText(raceTime)); }

std::string WindowActive(int raceTime) { return "VENSTER_ACTIEF" + Field("wedstrijdtijd", TimeText(raceTime)); }

std::string KeptAwake(std::string_view how) { return "WAKKER" + Field("via", Quoted(how)); }

std::string SleepNotPrevented(std::string_view why) { return "SLAAPSTAND_MOGELIJK" + Field("reden", Quoted(why)); }

// The three power entries share one action and are told apart by bron; lading appears only on
// battery.
std::string PowerOnBattery(int percent) {
    return "STROOM" + Field("bron", "batterij") + Field("lading", Number(percent));
}

std::string PowerOnMains() { return "STROOM" + Field("bron", "net"); }

std::string PowerUnknown() { return "STROOM" + Field("bron", "onbekend"); }

// Remembers no earlier charge: whether this is a new step down is for the caller to decide.
std::string BatteryLow(int percent) { return "BATTERIJ_LAAG" + Field("lading", Number(percent)); }

std::string SleepComing(int raceTime) { return "SLAAP" + Field("wedstrijdtijd", TimeText(raceTime)); }

std::string Slept(int from, int to) { return "GESLAAPT" + Field("van", TimeText(from)) + Field("tot", TimeText(to)); }

std::string Interrupted(int missed) { return "ONDERBROKEN" + Field("gemist", Number(missed)); }

}  // namespace tavrel::journal
