// Stands in until interrupt acceptance is built.
#include "cpu/registers.h"

void accept_interrupt() {}
void update_r_register() {}
