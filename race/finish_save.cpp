#include "race/finish_save.h"

#include <algorithm>

#include "race/finish_text.h"

namespace tavrel {

FinishSave DecideFinishSave(const KnownFinishFile& known, const std::optional<std::string>& found,
                            std::span<const std::string> lines, const FinishListEdit* edit) {
    // The list as last read or saved comes first, any new lines after it.
    // Without a text kept, the file held the text of `saved` when their
    // counts of lines agree; their sizes must agree too before a file changed
    // meanwhile is compared with it.
    const std::span<const std::string> saved = lines.first(std::min(known.lines, lines.size()));
    const bool listed = known.identity && !known.text && saved.size() == known.lines;
    FinishSave save;
    if (found) {
        // Someone else changed the file: it is replaced, and kept first
        // unless it holds only what was written here.
        const bool written =
            known.text ? !known.keep && known.text->starts_with(*found)
                       : listed && FinishText(saved).Size() == known.size && FinishText(saved).StartsWith(*found);
        if (!written && !found->empty()) save.backup = *found;
        return save;
    }
    const FinishText text(lines, edit);
    if (known.text && known.keep) {
        // Nothing may go on after what a torn write left.
        save.backup = *known.text;
    } else if (known.text) {
        save.append = text.After(*known.text);
    } else if (listed && (edit == nullptr || saved.size() == lines.size())) {
        save.append = text.GrowthOver(saved.size());
    }
    return save;
}

}  // namespace tavrel
