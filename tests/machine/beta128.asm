; Stand-in for the Beta 128 interface's TR-DOS ROM: 16 KB, recognisable
; bytes at 0x0000 and 0x3D00, RET at the two trap addresses.
        org 0
        db "BETA128 STAND-IN"
        ds 0x3D00 - $, 0
        db "TRDOS ENTRY"
        ds 0x3E01 - $, 0
        nop
        ds 0x3F38 - $, 0
        nop
        ds 0x4000 - $, 0
