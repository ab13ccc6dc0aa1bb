; Spectrum side of the block test, at 0x8000: uploads the 40 bytes at
; 0x8100 to the card (command 1), asks for their transform with the key
; 0x5A (command 2) and stores the 45 bytes of the answer at 0x9000; 0x55
; at 0x90FF when done.
KEY     equ 0x5A
LENGTH  equ 40
        org 0x8000
        di
        ld a, LENGTH
        ld e, 1
        call send
        ld hl, table
        ld b, LENGTH
up:     call data_taken
        ld a, (hl)
        out (0xB3), a
        inc hl
        djnz up
        ld a, KEY
        ld e, 2
        call send
        ld hl, 0x9000
        ld b, LENGTH + 5
rx:     in a, (0xBB)
        rlca
        jr nc, rx           ; until the card has written the next byte
        in a, (0xB3)
        ld (hl), a
        inc hl
        djnz rx
        ld a, 0x55
        ld (0x90FF), a
idle:   jr idle

; A to #B3 and E to #BB once the card has taken the data before, then
; until it has taken the command.
send:   call data_taken
        out (0xB3), a
        ld a, e
        out (0xBB), a
taken:  in a, (0xBB)
        rrca
        jr c, taken
        ret
data_taken:
        push af
dt:     in a, (0xBB)
        rlca
        jr c, dt
        pop af
        ret

        ds 0x8100 - $, 0
table:  db 0x00, 0x01, 0x80, 0xFF, 0x5B, 0x7E, 0x13, 0xA5
        db 0xC3, 0x2A, 0x99, 0x5C, 0x44, 0xEE, 0x10, 0x08
        db 0x77, 0x5A, 0x31, 0x5A, 0xD2, 0x6B, 0xF0, 0x0F
        db 0x8E, 0x3C, 0xB7, 0x61, 0x02, 0xDA, 0x4F, 0x25
        db 0xA0, 0x1E, 0x93, 0xC8, 0x56, 0x7B, 0xE1, 0x05
