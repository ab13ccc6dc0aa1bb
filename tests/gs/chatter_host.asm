; Spectrum side of the interleave test, at 0x8000: sends command k with
; data k XOR 0x5A for k = 0, 1, 2 ... without end, and records at
; 0xA000 + 2k how many times it polled #BB before the answer came, and the
; answer. The counts depend on exactly when each CPU ran.
        org 0x8000
        di
        ld e, 0
next:   ld a, e
        xor 0x5A
        out (0xB3), a
        ld a, e
        out (0xBB), a
        ld c, 0
taken:  inc c
        in a, (0xBB)
        rrca
        jr c, taken
answer: inc c
        in a, (0xBB)
        rlca
        jr nc, answer
        ld h, 0xA0 / 2
        ld l, e
        add hl, hl
        ld (hl), c
        inc hl
        in a, (0xB3)
        ld (hl), a
        inc e
        jr next
