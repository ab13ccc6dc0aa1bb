; With PSGTRAP and CMOS on: starts a recording (ED F9), puts 5Ah into CMOS
; byte 20, then writes sound-chip register 8 once per pass of a short delay,
; for ever. Only the end of the emulator closes the recording.
        org 8000h
        di
        db 0EDh, 0F9h   ; start recording into dump.psg
        ld bc, 0DFF7h   ; CMOS index
        ld a, 20
        out (c), a
        ld b, 0BFh      ; CMOS data
        ld a, 5Ah
        out (c), a
        ld e, 0
loop:   ld bc, 0FFFDh
        ld a, 8
        out (c), a
        ld b, 0BFh
        out (c), e
        inc e
        ld hl, 800h
wait:   dec hl
        ld a, h
        or l
        jr nz, wait
        jr loop
