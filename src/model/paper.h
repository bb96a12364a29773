// The paper sizes of the figure: the drawing window a paper code gives, shared by the
// figure, the placement modes and the screen.
#pragma once

#include "model/model.h"

namespace keltora {

// Half sizes (w, h) in mm of the drawing window for a paper code: 1 A4, 2 B4, else A3.
Point2 paperHalfSize(int paper);

} // namespace keltora
