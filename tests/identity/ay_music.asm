; A music program for the AY chip that waits for every frame in HALT, laid
; out as a 48K SNA snapshot (the 27-byte header, then RAM 0x4000-0xFFFF with
; the start address on the stack). The tests and the frame benchmark add the
; 128K trailer themselves when they need a 128K snapshot of it.
;
; IM 2 through a 257-byte vector table, so it runs whatever ROM is paged in
; and whatever the data bus holds. Per frame: HALT, then the player writes
; AY registers 0-12 (13 only to restart the envelope), paints three volume
; bars into the attributes and sets the border. The tune never repeats
; within a run: a chord progression drives the bass (hardware envelope on B)
; and the arpeggio (C), a 16-bit LFSR picks the melody (A) and the noise hits.

SPEED   equ 6               ; frames per step
VECTORS equ 0BE00h          ; 257 bytes of 0BFh
ISR     equ 0BFBFh

        org 04000h - 27
        db 0                ; I
        dw 0, 0, 0, 0       ; HL', DE', BC', AF'
        dw 0, 0, 0          ; HL, DE, BC
        dw 05C3Ah, 0        ; IY, IX
        db 0                ; IFF2 (bit 2): interrupts off
        db 0                ; R
        dw 0                ; AF
        dw 08000h - 2       ; SP, pointing at the start address
        db 1                ; IM
        db 7                ; border

; The screen: a fine pattern under white paper, the top row flashing.
        ds 01800h, 055h
        ds 32, 0B8h
        ds 02E0h, 038h

        ds 08000h - 2 - $, 0
        dw start

start:
        di
        ld sp, 08000h
        ld a, VECTORS / 256
        ld i, a
        im 2
        call write_ay
        ei
main:
        halt
        call play_frame
        call write_ay
        call draw_meters
        jr main

; ---- Player ----

play_frame:
        ld a, (tick)
        or a
        call z, new_step
        ld a, (tick)
        inc a
        cp SPEED
        jr c, keep_tick
        xor a
keep_tick:
        ld (tick), a

        ; melody: the volume decays to 4
        ld a, (ay_regs + 8)
        cp 5
        jr c, melody_done
        dec a
        ld (ay_regs + 8), a
melody_done:

        ; arpeggio on C: root, third, fifth, two octaves up
        ld a, (arp_phase)
        inc a
        cp 3
        jr c, keep_arp
        xor a
keep_arp:
        ld (arp_phase), a
        ld e, a
        ld d, 0
        ld hl, (chord_steps)
        add hl, de
        ld a, (chord_root)
        add a, 24
        add a, (hl)
        call note_period
        ld (ay_regs + 4), hl

        ; noise hit on C, or its plain tone
        ld a, (noise_left)
        or a
        jr z, no_noise
        dec a
        ld (noise_left), a
        ld a, 018h          ; tones on, noise on C
        ld b, 13
        jr set_mixer
no_noise:
        ld a, 038h          ; tones on, noise off
        ld b, 9
set_mixer:
        ld (ay_regs + 7), a
        ld a, b
        ld (ay_regs + 10), a
        ret

; A new step: the chord every 16 steps, the bass every 4, a melody note or
; a rest and perhaps a noise hit on every step.
new_step:
        ld a, (step)
        and 0Fh
        jr nz, same_chord
        ld a, (chord_index)
        inc a
        and 3
        ld (chord_index), a
        add a, a
        add a, a
        ld e, a
        ld d, 0
        ld hl, progression
        add hl, de
        ld a, (hl)          ; root note
        ld (chord_root), a
        inc hl
        ld a, (hl)          ; envelope shape
        ld (ay_regs + 13), a
        inc hl
        ld a, (hl)
        inc hl
        ld h, (hl)
        ld l, a
        ld (chord_steps), hl
        ld a, (chord_index)
        out (0FEh), a       ; the border follows the chord
same_chord:
        ld a, (step)
        and 3
        jr nz, no_bass
        ld a, (chord_root)
        call note_period
        ld (ay_regs + 2), hl
        ld a, l             ; envelope period from the bass period
        and 03Fh
        add a, 010h
        ld (ay_regs + 11), a
        xor a
        ld (ay_regs + 12), a
        ld a, 010h          ; B follows the envelope
        ld (ay_regs + 9), a
        ld a, 1
        ld (env_restart), a
no_bass:
        call next_random
        ld a, l
        and 3
        jr z, no_melody     ; a rest: the old note fades on
        ld a, l
        rrca
        rrca
        and 7
        ld e, a
        ld d, 0
        ld hl, minor_scale
        add hl, de
        ld a, (chord_root)
        add a, 12
        add a, (hl)
        call note_period
        ld (ay_regs + 0), hl
        ld a, 15
        ld (ay_regs + 8), a
no_melody:
        ld hl, (lfsr)
        ld a, (step)
        and 3
        cp 2
        jr z, noise_hit
        ld a, h
        and 0E0h            ; now and then off the beat
        jr nz, step_done
noise_hit:
        ld a, 2
        ld (noise_left), a
        ld a, h
        and 0Fh
        add a, 3
        ld (ay_regs + 6), a
step_done:
        ld hl, step
        inc (hl)
        ret

; hl := the tone period of note a (0 = C1 ... 71 = B6).
note_period:
        add a, a
        ld l, a
        ld h, 0
        ld de, notes
        add hl, de
        ld a, (hl)
        inc hl
        ld h, (hl)
        ld l, a
        ret

; hl := the next value of the 16-bit Galois LFSR.
next_random:
        ld hl, (lfsr)
        srl h
        rr l
        jr nc, no_tap
        ld a, h
        xor 0B4h
        ld h, a
no_tap:
        ld (lfsr), hl
        ret

; Registers 0-12 every frame; 13 only when the envelope restarts.
write_ay:
        ld hl, ay_regs
        ld d, 0
write_reg:
        ld bc, 0FFFDh
        out (c), d
        ld b, 0BFh
        ld a, (hl)
        out (c), a
        inc hl
        inc d
        ld a, d
        cp 13
        jr c, write_reg
        ld a, (env_restart)
        or a
        ret z
        xor a
        ld (env_restart), a
        ld bc, 0FFFDh
        out (c), d
        ld b, 0BFh
        ld a, (hl)
        out (c), a
        ret

; ---- Volume bars in attribute rows 20-22 ----

draw_meters:
        ld hl, 05A80h
        ld a, (ay_regs + 8)
        ld c, 050h          ; bright red paper
        call draw_bar
        ld hl, 05AA0h
        ld a, (step)
        and 0Fh
        ld c, 060h          ; bright green paper
        call draw_bar
        ld hl, 05AC0h
        ld a, (ay_regs + 10)
        ld c, 048h          ; bright blue paper
        ; falls through

; 2a cells of colour c from hl, the rest of the row white.
draw_bar:
        add a, a
        ld e, a
        ld b, 32
bar_cell:
        ld a, e
        or a
        jr z, bar_blank
        dec e
        ld (hl), c
        jr bar_next
bar_blank:
        ld (hl), 038h
bar_next:
        inc hl
        djnz bar_cell
        ret

; ---- Data ----

; Per chord: root note, envelope shape, its arpeggio steps.
progression:
        db 21, 00Eh
        dw minor_chord      ; A2 minor
        db 17, 00Ah
        dw major_chord      ; F2 major
        db 12, 00Ch
        dw major_chord      ; C2 major
        db 19, 008h
        dw major_chord      ; G2 major

minor_chord:
        db 0, 3, 7
major_chord:
        db 0, 4, 7
minor_scale:
        db 0, 2, 3, 5, 7, 8, 10, 12

; Tone periods at the 128K's 1.7734 MHz AY clock, C1 to B6.
notes:
        dw 3389, 3199, 3019, 2850, 2690, 2539, 2397, 2262, 2135, 2015, 1902, 1795
        dw 1695, 1599, 1510, 1425, 1345, 1270, 1198, 1131, 1068, 1008, 951, 898
        dw 847, 800, 755, 712, 673, 635, 599, 566, 534, 504, 476, 449
        dw 424, 400, 377, 356, 336, 317, 300, 283, 267, 252, 238, 224
        dw 212, 200, 189, 178, 168, 159, 150, 141, 133, 126, 119, 112
        dw 106, 100, 94, 89, 84, 79, 75, 71, 67, 63, 59, 56

; ---- State ----

tick:        db 0
step:        db 0
chord_index: db 3           ; the first step moves on to chord 0
chord_root:  db 21
chord_steps: dw minor_chord
arp_phase:   db 0
noise_left:  db 0
env_restart: db 0
lfsr:        dw 0ACE1h
; AY registers 0-13: tones A, B, C, noise, mixer (all off), volumes, envelope
ay_regs:     dw 0, 0, 0
             db 0, 03Fh, 0, 0, 0
             dw 0
             db 0

        ds VECTORS - $, 0
        ds 257, ISR / 256

        ds ISR - $, 0
        ; the frame's only job is to end the HALT
        ei
        reti

        ds 0FFFFh - $, 0
        db 0
