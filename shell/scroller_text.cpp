#include "shell/scroller_text.h"

namespace zelk::shell {

// Each run of the text begins with its colour code. Ö is code page 437's
// 153 (\x99).
const std::array<std::string_view, SCROLLER_PIECES> scrollerSource = {
    "%\"255\"ZELK "
    "%\"250\"RACING "
    "%\"255\"VERSION 1.01    "
    "%\"248\"PRESS SPACE TO RACE!   "
    "%\"255\" PRESS F1 FOR HELP!    "
    "%\"252\"PRESS F2 FOR OPTIONS!    "
    "%\"251\"PRESS +/- TO TOGGLE SOUND ON/OFF!    "
    "%\"242\"PRESS H TO VIEW HISCORES    "
    "%\"255\"PROGRAMMING BY : "
    "%\"249\"ELSA FORS, ",

    "%\"246\"NILS GR\x99N "
    "%\"248\"AND TAGE BLOM    "
    "%\"255\"GRAPHICS BY : "
    "%\"249\"ELSA FORS, "
    "%\"246\"NILS GR\x99N AND "
    "%\"248\"TAGE BLOM     ",
};

const std::array<std::string_view, 3> creditedNames = {"ELSA FORS", "NILS GR\x99N", "TAGE BLOM"};

}  // namespace zelk::shell
