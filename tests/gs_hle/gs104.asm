; Stand-in for the General Sound ROM (32 KB): in high-level mode the card's
; CPU does not run; command 0x1A reads these bytes.
        org 0
        db "GS HLE STAND-IN"
        ds 1234h - $, 0
        db 0A5h, 5Ah
        ds 7FFFh - $, 0
        db 0C3h
