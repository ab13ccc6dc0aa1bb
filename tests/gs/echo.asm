; Stand-in General Sound ROM, 32 KB: answers every command with the data
; byte plus the command byte, through the card's side of the host ports,
; after a delay that grows with the command byte.
        org 0
        di
        ld sp, 0x5F00
wait:   in a, (4)           ; status: bit 0 command flag
        rrca
        jr nc, wait
        in a, (1)           ; the command
        ld c, a
        in a, (2)           ; the data; clears the data flag
        add a, c
        ld b, c
        inc b
delay:  djnz delay
        out (5), a          ; command taken
        out (3), a          ; the reply; sets the data flag
        jr wait

        ds 0x8000 - $, 0
