; The beeper toggled every 43 + 13 * (150 - 1) = 1,980 T-states.
        org 8000h
        di
        xor a
loop:   out (0FEh), a   ; 11
        xor 10h         ; 7
        ld b, 150       ; 7
wait:   djnz wait       ; 13 * 149 + 8
        jp loop         ; 10
