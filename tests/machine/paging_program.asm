; Writes a signature into every RAM bank, paging each one in at 0xC000
; through the OUT list the test puts at TABLE, then pages them in again and
; copies what it finds at 0xC000 to RESULTS.
;
; TABLE: per bank a count n (1..255) and n entries of port low, port high,
; value; a count of 0xFF ends it. Bank k gets k at 0xC000, NOT k at 0xC001
; and 0x5A at 0xFFFF.

TABLE   equ 09000h
RESULTS equ 0A000h

        org 08000h
        nop                     ; these two bytes lie in RAM 2, which is
        nop                     ; signed too once bank 2 is paged at 0xC000
start:
        di
        ld sp, 0BFF0h
        ld ix, TABLE
        ld e, 0
write_loop:
        ld a, (ix+0)
        cp 0FFh
        jr z, read_phase
        call do_outs
        ld a, e
        ld (0C000h), a
        cpl
        ld (0C001h), a
        ld a, 05Ah
        ld (0FFFFh), a
        inc e
        jr write_loop

read_phase:
        ld ix, TABLE
        ld hl, RESULTS
read_loop:
        ld a, (ix+0)
        cp 0FFh
        jr z, done
        call do_outs
        ld a, (0C000h)
        ld (hl), a
        inc hl
        ld a, (0C001h)
        ld (hl), a
        inc hl
        ld a, (0FFFFh)
        ld (hl), a
        inc hl
        jr read_loop
done:
        halt
        jr done

do_outs:
        ld b, (ix+0)
        inc ix
outs_loop:
        push bc
        ld c, (ix+0)
        ld b, (ix+1)
        ld a, (ix+2)
        out (c), a
        pop bc
        inc ix
        inc ix
        inc ix
        djnz outs_loop
        ret
