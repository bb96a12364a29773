// The one value every editor hands to the edit document: what a change touches, its undo
// text and the function that writes the model.
#pragma once

#include <functional>
#include <string>

#include "model/model.h"

namespace keltora {

// What a change touches (the change-tracking rule). Results: modified = 1 and the results
// are no longer valid (they are dropped); Figure: modified = 1 only; Display: neither, and
// no undo step (display settings are no document data).
enum class ChangeKind { Results, Figure, Display };

// One change of the model. Mouse modes, dialog rules, table editors, loads and imports all
// produce this value; nothing else writes the model.
struct Change {
    ChangeKind kind = ChangeKind::Figure;
    std::string undoText;
    // Writes the model; true when it stored something (false: no step, no flags).
    std::function<bool(SlopeModel&)> write;
    // The change rewrites the terrain from outside the mouse modes (a load, an import, a
    // table editor): the mouse mode goes back to 0, its picks of the old terrain with it.
    bool leavesMode = false;

    explicit operator bool() const { return static_cast<bool>(write); }
};

// A change that replaces the whole model (loads, imports): Results, leaves the mouse mode.
Change replaceModelChange(std::string undoText, SlopeModel model);

} // namespace keltora
