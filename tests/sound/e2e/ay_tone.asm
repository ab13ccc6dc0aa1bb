; Channel A alone: a tone of period 256 at full level, then nothing more.
        org 8000h
        di
        ld bc, 0FFFDh
        ld hl, regs
        ld e, 4
next:   ld a, (hl)
        inc hl
        ld b, 0FFh
        out (c), a      ; select
        ld a, (hl)
        inc hl
        ld b, 0BFh
        out (c), a      ; write
        dec e
        jr nz, next
hold:   jr hold
regs:   db 0, 0         ; R0: fine period
        db 1, 1         ; R1: coarse period, 256 in all
        db 8, 15        ; R8: channel A at full level
        db 7, 3Eh       ; R7: tone A only
