; Test TR-DOS ROM for the fast paths: the status poll at 0x3DB5 and the
; sector command at 0x3F25, entered from 0x3D00 as TR-DOS would be.
        org 0
        ds 0x3D00 - $, 0
entry:  ld sp, 0xFF00
        ld b, 0x55
        call 0x3DB5             ; status poll: returns with B = 0 on the fast path
        ld hl, 0x8000
        call read_sector
done:   jr done                 ; the test stops here
        ds 0x3DB5 - $, 0
poll:   in a, (0x1F)
        ret
        ds 0x3E01 - $, 0
        db 0x0D                 ; RET with the traps on
        ds 0x3F1F - $, 0
read_sector:
        ld de, 0x5678           ; the fast path pops this into DE
        push de
        ld a, 0x80              ; read sector
        out (0x1F), a           ; at 0x3F25
slow:   jr slow                 ; a byte transfer would start here
        ds 0x3F38 - $, 0
        db 0xC8                 ; RET with the traps on
        ds 0x4000 - $, 0
