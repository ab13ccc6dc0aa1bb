// The card's CPU run in step with the main CPU, and its output: at every
// interrupt period boundary the four DAC channels are mixed into a ring of
// two halves of N stereo samples, and each frame end copies the finished
// half for the mixer.
#pragma once
#include <cstdint>

constexpr uint32_t GS_RING_CAPACITY = 7956;  // stereo samples, room for 2 x 3,978

extern uint32_t gs_int_count;  // interrupts since the last frame end
extern uint8_t gs_frame_mark;
// Two unsigned 16-bit levels, left then right, per stereo sample.
extern uint16_t gs_ring[2 * GS_RING_CAPACITY];
extern uint32_t gs_ring_write;  // stereo sample the next mix writes
extern uint32_t gs_ring_end;    // 2N
extern uint32_t gs_ring_acc;
extern uint32_t gs_ring_step;  // 280 x N
extern uint32_t gs_ring_threshold;
extern uint8_t gs_ring_half;  // the half the next frame-end copy takes

// The period boundary: count, mix, then the CPU's acceptance.
void gs_take_interrupt();
// One stereo sample of the four channels at their volumes.
void gs_mix_sample(uint16_t& left, uint16_t& right);
void init_gs_sound_ring(uint16_t samples_per_frame);
void copy_gs_sound_stereo16();
void copy_gs_sound_88k();
// One stereo sample per 280 x max(750, 3 F / 280) of accumulated step, F
// the frame length at normal speed: a frame of the interleave (3 F / 280
// interrupts), or of the catch-up when that is longer (750), yields N.
void update_gs_ring_threshold();
