#include "race/journal_lines.h"

#include <charconv>
#include <cstdio>

namespace tavrel::journal {

namespace {

// "10:12:40.301": the time of day with its hour in two digits, so that the
// lines sort and line up.
std::string ClockText(const LocalTime& time) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", time.timeOfDay / 3600, time.timeOfDay / 60 % 60,
                  time.timeOfDay % 60, time.nanoseconds / 1'000'000);
    return text;
}

std::string Field(std::string_view name, std::string_view value) {
    std::string field = " ";
    field += name;
    field += '=';
    field += value;
    return field;
}

std::string Number(int n) { return std::to_string(n); }

bool NeedsEscape(char c) {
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
                std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
                quoted += escaped;
            }
        }
        done = plain + 1;
    }
    quoted += '"';
}

}  // namespace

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

std::string ProgramStarted(std::string_view raceFolder, std::string_view answer) {
    return "OPSTART" + Field("map", Quoted(raceFolder)) + Field("antwoord", answer);
}

std::string NewRace(const std::vector<std::string>& backups) {
    std::string entry = "NIEUW";
    if (backups.empty()) return entry;
    std::string names;
    for (const std::string& backup : backups) names += (names.empty() ? "" : " ") + backup;
    return entry + Field("reservekopie", Quoted(names));
}

std::string Resumed(std::optional<TimeOfDay> start, int lines, int days) {
    std::string entry = "HERVAT" + Field("start", start ? TimeText(*start) : "geen");
    if (days > 0) entry += Field("dagen", Number(days));
    return entry + Field("regels", Number(lines));
}

std::string Loaded(int position, std::string_view line) {
    return "GELADEN" + Field("regel", Number(position)) + Field("lijn", Quoted(line));
}

void AppendLoaded(std::string& text, std::string_view stamp, int position, std::string_view line) {
    char number[16];
    char* const end = std::to_chars(number, number + sizeof number, position).ptr;
    text += stamp;
    text += "GELADEN regel=";
    text.append(number, static_cast<std::size_t>(end - number));
    text += " lijn=";
    AppendQuoted(text, line);
    text += "\r\n";
}

std::string SetAside(std::string_view line) { return "AFGEBROKEN_REGEL" + Field("lijn", Quoted(line)); }

std::string Unconfirmed(int position, std::string_view line) {
    return "ONBEVESTIGD" + Field("regel", Number(position)) + Field("lijn", Quoted(line));
}

std::string Started(TimeOfDay start, const LocalTime& pressed, std::string_view backup) {
    std::string entry = "START" + Field("start", TimeText(start)) + Field("druktijd", ClockText(pressed));
    if (!backup.empty()) entry += Field("reservekopie", Quoted(backup));
    return entry;
}

std::string Finished(int position, const LocalTime& pressed, int raceTime, std::string_view bib,
                     std::string_view line) {
    return "AANKOMST" + Field("regel", Number(position)) + Field("druktijd", ClockText(pressed)) +
           Field("wedstrijdtijd", TimeText(raceTime)) + Field("borstnr", bib) + Field("lijn", Quoted(line));
}

std::string BibChanged(int position, std::string_view bib, std::string_view before, std::string_view after) {
    return (bib.empty() ? "BORSTNR_WEG" : "BORSTNR") + Field("regel", Number(position)) + Field("borstnr", bib) +
           Field("oud", Quoted(before)) + Field("nieuw", Quoted(after));
}

std::string Deleted(int position, std::string_view line) {
    return "VERWIJDERD" + Field("regel", Number(position)) + Field("lijn", Quoted(line));
}

std::string Inserted(int position, std::string_view line) {
    return "TUSSENGEVOEGD" + Field("regel", Number(position)) + Field("lijn", Quoted(line));
}

std::string Failed(std::string_view message) { return "FOUT" + Field("melding", Quoted(message)); }

std::string EmergencyCopy(std::string_view folder) { return "NOODKOPIE" + Field("map", Quoted(folder)); }

std::string EmergencyCopyFailed(std::string_view message) {
    return "NOODKOPIE_MISLUKT" + Field("melding", Quoted(message));
}

std::string WindowInactive(int raceTime) { return "VENSTER_INACTIEF" + Field("wedstrijdtijd", TimeText(raceTime)); }

std::string WindowActive(int raceTime) { return "VENSTER_ACTIEF" + Field("wedstrijdtijd", TimeText(raceTime)); }

std::string KeptAwake(std::string_view how) { return "WAKKER" + Field("via", Quoted(how)); }

std::string SleepNotPrevented(std::string_view why) { return "SLAAPSTAND_MOGELIJK" + Field("reden", Quoted(why)); }

std::string PowerOnBattery(int percent) {
    return "STROOM" + Field("bron", "batterij") + Field("lading", Number(percent));
}

std::string PowerOnMains() { return "STROOM" + Field("bron", "net"); }

std::string PowerUnknown() { return "STROOM" + Field("bron", "onbekend"); }

std::string BatteryLow(int percent) { return "BATTERIJ_LAAG" + Field("lading", Number(percent)); }

std::string SleepComing(int raceTime) { return "SLAAP" + Field("wedstrijdtijd", TimeText(raceTime)); }

std::string Slept(int from, int to) { return "GESLAAPT" + Field("van", TimeText(from)) + Field("tot", TimeText(to)); }

std::string Interrupted(int missed) { return "ONDERBROKEN" + Field("gemist", Number(missed)); }

}  // namespace tavrel::journal
