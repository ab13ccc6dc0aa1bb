// What the card's monitor needs of the card beyond sound/gs/gs.h: its
// pending M1 count and the fold into R, and a write through its write
// windows (ROM and absent memory take none).
#pragma once
#include "sound/gs/gs_board.h"
#include "sound/gs/gs_core.h"
