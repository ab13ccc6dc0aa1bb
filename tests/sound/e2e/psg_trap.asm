; With PSGTRAP on: ED F9 starts a recording, three register writes land in
; it on both sides of a wait of a few frames, ED FA ends it and the emulator.
        org 8000h
        di
        db 0EDh, 0F9h   ; start recording into dump.psg
        ld a, 0
        ld e, 12h
        call psg
        ld a, 8
        ld e, 0Fh
        call psg
        ld bc, 3000h    ; about four frames
wait:   dec bc
        ld a, b
        or c
        jr nz, wait
        ld a, 1
        ld e, 3
        call psg
        db 0EDh, 0FAh   ; stop recording and ask to quit
hold:   jr hold

; Writes E into sound-chip register A.
psg:    ld bc, 0FFFDh
        out (c), a
        ld b, 0BFh
        out (c), e
        ret
