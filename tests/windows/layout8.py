"""Colours of packed 8-bit pixels as the instrument defines them, for the values
the Windows checks use: the tests' own table, independent of the program."""

KNOWN = {
    0x00: (63, 63, 63), 0x3F: (255, 255, 255), 0x30: (255, 63, 63), 0x0C: (63, 255, 63),
    0x03: (63, 63, 255), 0x40: (159, 159, 32), 0x55: (191, 191, 64), 0x7F: (255, 255, 128),
    0x80: (32, 32, 159), 0xAA: (96, 96, 223), 0xBF: (128, 128, 255), 0xC0: (63, 63, 63),
    0xFF: (255, 255, 255),
}
