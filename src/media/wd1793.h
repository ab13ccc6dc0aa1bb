// The WD1793 disk controller of the Beta 128 interface.
#pragma once

void reset_wd1793();
// The drive selected in the controller holds a disk image.
bool selected_drive_present();
