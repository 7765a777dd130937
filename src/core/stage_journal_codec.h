// stage.json: the natively staged windows, kept on disk while they are
// staged so that a start after a crash or a kill can put them back.
//
//   {"windows":[{"window":1234,"process":4000,"thread":4004,
//     "rect":[100,100,700,400],"staged":[-7,0,1927,1047],"maximized":false}]}
//
// "rect" is where the window goes back (GetWindowRect before the stage),
// "staged" what the stage made of it; "process" and "thread" tell the window
// from a later one given the same handle. Pure.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "src/base/win_types.h"
#include "src/core/stage_config.h"

namespace vistrel {

std::string encodeStageJournal(const std::map<windowHandle, SavedWindow>& windows);
// Nothing when the text is no JSON object; an entry with a member missing
// or out of range is left out. A UTF-8 byte-order mark before it is
// skipped (an editor may add one).
std::optional<std::map<windowHandle, SavedWindow>> decodeStageJournal(std::string_view text);
// What can still be read of a journal decodeStageJournal cannot read (a
// stray byte after it, a cut, a damaged entry): every entry that is whole
// by itself, before or after the damage, read as decodeStageJournal reads
// an entry. The first of two entries for one window counts.
std::map<windowHandle, SavedWindow> salvageStageJournal(std::string_view text);

}  // namespace vistrel
