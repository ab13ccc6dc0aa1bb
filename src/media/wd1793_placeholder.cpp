// Stands in until the disk controller is built.
#include "media/wd1793.h"

void reset_wd1793() {}
bool selected_drive_present() { return false; }
