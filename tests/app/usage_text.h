#pragma once

// The usage text "grabix -h" must print, letter for letter.
inline constexpr char kUsage[] =
    "grabix - trv screen dump utility\n"
    "usage grabix [options]\n"
    "Valid options are:\n"
    "-c      : classic theme\n"
    "-d      : show some debug informations\n"
    "-h      : print this\n"
    "-k N    : keep at most N pictures open (0: no limit)\n"
    "-l      : language\n"
    "          0: system default, 1: english, 2: german\n"
    "-o      : open the connection at start\n"
    "-p port : serial port (com1 or a device path)\n"
    "-r file : append every byte received to file (raw capture)\n"
    "-s DIR  : save every picture into DIR as it arrives\n"
    "-t TPL  : file name template, default trv-{date}-{time}-{n}\n"
    "          fields: {n} {n:4} {date} {time} {w} {h} {b} {port}\n"
    "file... : pictures (PNG, BMP, JPEG) and captures to open\n";
