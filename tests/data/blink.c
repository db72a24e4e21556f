/* A small 8051 program: counts on P1, keeps a table in code space and a
   serial number at the end of the image. */
#include <8051.h>

__code const unsigned char table[64] = {
    0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF,
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
    'V', 'R', 'Q', ' ', 'I', 'S', 'P', 0, 0xDE, 0xAD, 0xBE, 0xEF, 0x12, 0x34, 0x56, 0x78,
    250, 251, 252, 253, 254, 255, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

static void delay(unsigned int n) {
    while (n--) {
        __asm nop __endasm;
    }
}

void timer0_isr(void) __interrupt(1) {
    P3 ^= 0x20;
}

void main(void) {
    unsigned char i = 0;
    TMOD = 0x01;
    ET0 = 1;
    EA = 1;
    TR0 = 1;
    for (;;) {
        P1 = table[i & 63] ^ i;
        delay(1000 + i);
        ++i;
    }
}
