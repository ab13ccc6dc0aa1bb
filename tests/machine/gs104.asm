; Stand-in for the General Sound ROM (32 KB): the card's CPU is not run.
        org 0
        db "GS STAND-IN"
        ds 0x8000 - $, 0
