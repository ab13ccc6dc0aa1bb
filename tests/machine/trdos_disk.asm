; Test TR-DOS ROM for the disk path: reads every sector of the disk in
; drive A, keeping a Fletcher-16 sum of each, then writes one sector and
; reads it back. Its routines sit where TR-DOS has them (status poll at
; 0x3DB5, delay at 0x3E01, sector command at 0x3F25, return at 0x3F38), so
; the fast paths find the same places; without them every byte goes through
; the data port, polled on DRQ. Both ways must leave the same machine.
SUMS     equ 0x8000     ; two bytes a sector, in the order read
BUFFER   equ 0xA000
PATTERN  equ 0xB000
READBACK equ 0xB100
SECTOR   equ 0x5F80     ; the sector being read
STACK    equ 0x5FF0
DONE     equ 0x2000

        org 0
        ds 0x38 - $, 0
        ei              ; interrupts change nothing here
        ret

        ds 0x1000 - $, 0
main:   di
        im 1
        ld sp, STACK
        ld a, 0x3C      ; drive A, head 0
        out (0xFF), a
        ld a, 0x08      ; restore
        out (0x1F), a
        call poll
        ld ix, SUMS
        ld de, 0        ; D: head, E: cylinder
cylinder:
        ld a, e
        call seek
        ld d, 0
head:   ld a, d
        call select_head
        ld a, 1
        ld (SECTOR), a
sector: ld a, (SECTOR)
        out (0x5F), a
        ld hl, BUFFER
        ld a, 0x80      ; read sector
        call transfer
        call checksum
        ld hl, SECTOR
        inc (hl)
        ld a, (hl)
        cp 17
        jr nz, sector
        inc d
        ld a, d
        cp 2
        jr nz, head
        inc e
        ld a, e
        cp 80
        jr nz, cylinder

        ld hl, PATTERN  ; byte i: 3 * i XOR 0x5A
        ld b, 0
fill:   ld a, l
        add a, a
        add a, l
        xor 0x5A
        ld (hl), a
        inc hl
        djnz fill
        ld a, 40        ; cylinder 40, head 1, sector 7
        call seek
        ld a, 1
        call select_head
        ld a, 7
        out (0x5F), a
        ld hl, PATTERN
        ld a, 0xA0      ; write sector
        call transfer
        ld a, 7
        out (0x5F), a
        ld hl, READBACK
        ld a, 0x80
        call transfer
        jp DONE

; A: cylinder.
seek:   out (0x7F), a   ; the target goes through the data register
        ld a, 0x18      ; seek
        out (0x1F), a
        call poll
        push bc         ; the delay counts C down
        ld c, 100
        call delay
        pop bc
        ret

; A: 0 for head 0, 1 for head 1 (port 0xFF bit 4 set selects head 0).
select_head:
        or a
        ld a, 0x3C
        jr z, head_chosen
        ld a, 0x2C
head_chosen:
        out (0xFF), a
        ret

checksum:
        push de
        ld hl, BUFFER
        ld de, 0        ; D: first sum, E: second
        ld b, 0
sum_byte:
        ld a, (hl)
        add a, d
        ld d, a
        add a, e
        ld e, a
        inc hl
        djnz sum_byte
        ld (ix+0), d
        ld (ix+1), e
        inc ix
        inc ix
        pop de
        ret

; After the sector command: 256 bytes through port 0x7F, each when DRQ
; shows, until INTRQ. Ends with the registers the fast paths leave.
byte_loop:
        ld d, a         ; the command (DE is on the stack): bit 5 for a write
next_byte:
        in a, (0xFF)    ; DRQ in bit 6, INTRQ in bit 7
        and 0xC0
        jr z, next_byte
        jp m, transfer_done
        bit 5, d
        jr nz, put_byte
        ini
        jr next_byte
put_byte:
        outi
        jr next_byte
transfer_done:
        bit 5, d
        jr nz, written
        xor a
        add a, a        ; A = 0, F = 0x40
        pop de
        jp 0x3F37
written:
        ld a, 0x80
        or a            ; F = 0x80
        ld a, 0
        pop de
        jp 0x3F37

        ds DONE - $, 0
done:   jr done

        ds 0x3D00 - $, 0
entry:  jp main

        ds 0x3DB5 - $, 0
poll:   in a, (0x1F)    ; the fast path returns from here with B = 0
        rrca
        jr c, poll      ; busy
        ld b, 0
        ret

        ds 0x3E00 - $, 0
delay:  nop
        dec c           ; 0x3E01: RET with the traps on
        jr nz, delay + 1
        ret

        ds 0x3F20 - $, 0
; A: the command; HL: the buffer. The fast paths pop DE and come back
; through 0x3F38.
transfer:
        di
        ld bc, 0x007F   ; B = 0: 256 bytes
        push de
        out (0x1F), a   ; 0x3F25
        jp byte_loop
        ds 0x3F37 - $, 0
        ei
        ret z           ; 0x3F38: RET with the traps on; a read returns here
        ret             ; and a write here

        ds 0x4000 - $, 0
