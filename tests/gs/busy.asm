; Stand-in General Sound ROM, 32 KB: counts its interrupts in RAM (a 32-bit
; count at 0x4000) and keeps the CPU busy in between with an ordinary mix
; of loads, arithmetic, bit operations, calls and DAC reads. Only the
; unprefixed and CB sets are used.
        org 0
        di
        ld sp, 0x5F00
        ld hl, 0
        ld (0x4000), hl
        ld (0x4002), hl
        ld a, 63
        out (6), a
        out (7), a
        out (8), a
        out (9), a
        ei
        jp main

        ds 0x38 - $, 0
; IM 1: one more interrupt.
interrupt:
        push af
        push hl
        ld hl, (0x4000)
        inc hl
        ld (0x4000), hl
        ld a, h
        or l
        jr nz, counted
        ld hl, (0x4002)
        inc hl
        ld (0x4002), hl
counted:
        pop hl
        pop af
        ei
        ret

main:
        ld hl, 0x4100
        ld de, 0x6000
        ld b, 64
fill:   ld a, b
        add a, a
        add a, a
        ld (hl), a
        ld (de), a
        inc hl
        inc e
        djnz fill
busy:
        ld hl, 0x4100
        ld de, 0x6000
        ld c, 0
        ld b, 64
sum:    ld a, (hl)          ; a table byte
        add a, c
        ld c, a
        rlc (hl)
        bit 3, c
        jr z, skip
        set 1, (hl)
        res 7, c
skip:   ld a, (de)          ; a DAC sample of channel 1
        xor c
        srl a
        rl c
        push bc
        call work
        pop bc
        inc hl
        inc e
        djnz sum
        jp busy

work:   ld a, b
        and 0x0F
        cp 8
        jr c, small
        sub 8
small:  ld b, a
        ex de, hl
        ex de, hl
        ret

        ds 0x8000 - $, 0
