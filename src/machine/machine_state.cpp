#include "machine/machine_state.h"

uint8_t machine_model = MODEL_PENTAGON;
uint8_t machine_submodel = SUBMODEL_128K;
uint32_t frame_length = 71680;

uint8_t trdos_active;
uint8_t reset_held;
