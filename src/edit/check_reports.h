// What the section checks found, in words for the status line: the block check names the
// boundary lines that enclose no region, so that the user knows the check ran and what to fix.
#pragma once

#include <string>

#include "model/model.h"

namespace keltora {

// "ブロックチェック：..." for the block check: no boundary lines, all of them closed, or the
// count and numbers (the first few) of the lines that enclose no region (drawn in red).
std::string blockCheckReport(const SlopeModel& model);

} // namespace keltora
