; Stand-in General Sound ROM, 32 KB: an upload-and-transform protocol
; served with the block instructions, IX and IY, the indexed bit
; operations, I/O through C and interrupts in mode 2.
;   command 1, data n: n bytes follow through #B3; INI stores them at 0x8000.
;   command 2, data k: each stored byte is XORed with k and rotated left
;   (RLC). The card answers through port 3, one byte after the other: the
;   n results, how many of them have bit 7 set, the position (from 1) of
;   the first stored byte equal to k (0xFF when there is none), the sum of
;   the results (a word, low byte first) and its state (bit 0: k found,
;   bit 1: an upload was seen).
; It counts its interrupts in the word at 0x4000.

vars    equ 0x4000          ; IY points here
ticks   equ 0               ; the interrupt count, a word
count   equ 2               ; n
key     equ 3
bit7s   equ 4               ; results with bit 7 set
state   equ 5
sum     equ 0x4010
found   equ 0x4012
buffer  equ 0x8000          ; RAM page 2
results equ 0x8100
vector  equ 0x20FF          ; IM 2: the word at I * 256 + 0xFF

        org 0
        di
        ld sp, 0x5F00
        ld iy, vars
        ld (iy+ticks), 0
        ld (iy+ticks+1), 0
        ld (iy+state), 0
        ld a, vector >> 8
        ld i, a
        im 2
        ld bc, 0x0010       ; the page register by its low nibble
        ld d, 2
        out (c), d          ; RAM page 2 in 0x8000-0xFFFF
        ei
wait:   in a, (4)
        rrca
        jr nc, wait         ; until a command
        ld c, 1
        in e, (c)           ; the command
        ld c, 2
        in d, (c)           ; its data; clears the data flag
        ld c, 5
        out (c), a          ; command taken
        ld a, e
        cp 1
        jr z, upload
        cp 2
        jr z, transform
        jr wait

upload: ld (iy+count), d
        set 1, (iy+state)
        ld b, d
        ld hl, buffer
        ld c, 2
up:     in a, (4)
        rlca
        jr nc, up           ; until the next byte is there
        ini                 ; takes it, clearing the data flag
        jr nz, up
        jr wait

transform:
        ld (iy+key), d
        res 0, (iy+state)
        ld hl, buffer
        ld de, results
        ld b, 0
        ld c, (iy+count)
        ldir
        ld ix, results
        ld b, (iy+count)
        ld (iy+bit7s), 0
        ld hl, 0
tr:     ld a, (ix+0)
        xor (iy+key)
        ld (ix+0), a
        db 0xDD, 0xCB, 0x00, 0x07   ; ld a, rlc (ix+0)
        bit 7, (ix+0)
        jr z, summed
        inc (iy+bit7s)
summed: ld e, a
        ld d, 0
        or a
        adc hl, de
        inc ix
        djnz tr
        ld (sum), hl
        ld a, (iy+key)      ; where the key first stands
        ld hl, buffer
        ld b, 0
        ld c, (iy+count)
        cpir
        ld a, 0xFF
        jr nz, none
        set 0, (iy+state)
        ld a, (iy+count)
        sub c
none:   ld (found), a
        ld a, (iy+bit7s)    ; the summary after the results
        ld (ix+0), a
        ld a, (found)
        ld (ix+1), a
        ld de, (sum)
        ld (ix+2), e
        ld (ix+3), d
        ld a, (iy+state)
        ld (ix+4), a
        ld hl, results
        ld a, (iy+count)
        add a, 5
        ld b, a
        ld c, 3
reply:  in a, (4)
        rlca
        jr c, reply         ; until the Spectrum has taken the last one
        outi                ; sets the data flag
        jr nz, reply
        jp wait

interrupt:
        push af
        inc (iy+ticks)
        jr nz, counted
        inc (iy+ticks+1)
counted:
        pop af
        ei
        reti

        ds vector - $, 0
        dw interrupt
        ds 0x8000 - $, 0
