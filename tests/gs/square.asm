; Stand-in General Sound ROM, 32 KB: a square wave on channels 1 and 3,
; toggled every HALF_PERIOD interrupts by latching 0x40 or 0xC0 from the
; DAC blocks. Channels 2 and 4 stay silent.
HALF_PERIOD equ 24
        org 0
        di
        ld sp, 0x5F00
        ld a, 0x40
        ld (0x6000), a      ; channel 1, low
        ld (0x6200), a      ; channel 3, low
        ld a, 0xC0
        ld (0x6001), a      ; channel 1, high
        ld (0x6201), a      ; channel 3, high
        ld a, 32
        out (6), a
        out (8), a
        ld b, HALF_PERIOD
        ld e, 0
        ei
idle:   halt
        jr idle

        ds 0x38 - $, 0
interrupt:
        djnz same
        ld b, HALF_PERIOD
        ld a, e
        xor 1
        ld e, a
        ld h, 0x60
        ld l, e
        ld a, (hl)          ; latches channel 1
        ld h, 0x62
        ld a, (hl)          ; latches channel 3
same:   ei
        ret

        ds 0x8000 - $, 0
