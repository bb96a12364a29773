// The paper sizes of the figure.
#include "model/paper.h"

namespace keltora {

Point2 paperHalfSize(int paper)
{
    if (paper == 1) return {130.0, 90.0};
    if (paper == 2) return {160.0, 110.0};
    return {190.0, 130.0};
}

} // namespace keltora
