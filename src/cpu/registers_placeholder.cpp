// Stands in until the instruction set is built.
#include "cpu/registers.h"

void accept_interrupt() {}
void update_r_register() {}
