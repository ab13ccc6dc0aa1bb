; Covox at #FB between 0 and 255 every 40 + 13 * (120 - 1) = 1,587 T-states.
        org 8000h
        di
        xor a
loop:   out (0FBh), a   ; 11
        cpl             ; 4
        ld b, 120       ; 7
wait:   djnz wait       ; 13 * 119 + 8
        jp loop         ; 10
