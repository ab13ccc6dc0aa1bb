; Stand-in for the Pentagon's TR-DOS ROM (16 KB).
        org 0
        db "TRDOS STAND-IN"
        ds 0x3D00 - $, 0
        db "TRDOS ENTRY"
        ds 0x4000 - $, 0
