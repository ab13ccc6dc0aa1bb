; Uploads a MOD module to the General Sound card through its ports, as a
; program for the card does, and starts it. The test puts the module at
; MODULE and its length at 8003h.
MODULE  equ 8100h
        org 8000h
        jr start
        db 0
length: dw 0
start:  di
        ld a, 30h       ; open an upload
        call command
        in a, (0B3h)    ; the card's answer
        ld a, 0D1h      ; the module's bytes from offset 0
        call command
        ld hl, MODULE
        ld bc, (length)
next:   ld a, (hl)
        out (0B3h), a
taken:  in a, (0BBh)    ; bit 7: the card has not taken the byte yet
        rlca
        jr c, taken
        inc hl
        dec bc
        ld a, b
        or c
        jr nz, next
        ld a, 0D2h      ; close the upload
        call command
        ld a, 31h       ; play
        call command
        jr $

; A command, then wait while the card is at it (status bit 0).
command:
        out (0BBh), a
busy:   in a, (0BBh)
        rrca
        jr c, busy
        ret
