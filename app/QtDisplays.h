#pragma once

#include "manager/Display.h"

namespace vormelo {

// The displays Qt knows (QScreen), primary first, converted to framework coordinates (y up) so
// that the window manager's formulas hold as written. The display number is the RandR output id
// when the screen's name matches an output, else absent.
class QtDisplays : public DisplaySource {
public:
    std::vector<Display> displays() const override;
};

}  // namespace vormelo
