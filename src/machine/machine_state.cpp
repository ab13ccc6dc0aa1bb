/*
 * Defines the shared machine state, which starts as a 128K Pentagon at normal speed with no
 * request pending.
 */
#include "machine/machine_state.h"

uint8_t machine_model = MODEL_PENTAGON;
uint8_t machine_submodel = SUBMODEL_128K;
uint32_t frame_length = FRAME_TSTATES_PENTAGON;

uint8_t trdos_active;
uint8_t reset_held;
uint8_t issue2_keyboard;
uint8_t load_menu_request, psg_menu_request, trdos_menu_request;
uint8_t reset_requested, trdos_boot_pending, exit_requested;
uint32_t frame_counter;
