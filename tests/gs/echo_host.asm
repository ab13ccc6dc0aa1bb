; Spectrum side of the echo test, at 0x8000: sends each (data, command)
; pair of the table through #B3 and #BB, waits for the card to take the
; command and to answer, and stores each answer from #B3 at 0x9000. Then
; the status byte, and 0x55 at 0x90FF when done.
        org 0x8000
        di
        ld hl, pairs
        ld de, 0x9000
        ld b, (pairs_end - pairs) / 2
next:   ld a, (hl)
        inc hl
        out (0xB3), a
        ld a, (hl)
        inc hl
        out (0xBB), a
taken:  in a, (0xBB)
        rrca
        jr c, taken         ; until the command flag clears
answer: in a, (0xBB)
        rlca
        jr nc, answer       ; until the data flag is set
        in a, (0xB3)
        ld (de), a
        inc de
        djnz next
        in a, (0xBB)
        ld (de), a
        ld a, 0x55
        ld (0x90FF), a
idle:   jr idle

pairs:  db 0x01, 0x10
        db 0x7F, 0x01
        db 0xFF, 0x02
        db 0x00, 0x00
        db 0x80, 0x80
pairs_end:
