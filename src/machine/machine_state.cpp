#include "machine/machine_state.h"

uint8_t machine_model = MODEL_PENTAGON;
uint8_t machine_submodel = SUBMODEL_128K;
uint32_t frame_length = 71680;
