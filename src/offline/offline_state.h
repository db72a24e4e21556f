#pragma once
// What the form knows about the off-line programmer board.

#include <QString>

#include "offline/board_image.h"

namespace vrq {

struct OfflineState {
    // The image of the last board job, in the board's own address space.
    // Every job builds it afresh, so nothing of an earlier job reaches a
    // later board.
    BoardImage board_image = blank_board_image();

    // What the board told in the last job's handshake; kept after the job.
    // The version byte as two upper-case hex digits ("17"), "0" while the
    // version reply is awaited, empty before any job.
    QString board_version;
    // Bytes the board holds (its capacity byte times 1024), lowered to what
    // the model's family can hold once the header is built.
    int board_capacity = 0;
    // The flag byte of the board information was not 0.
    bool board_info_flag = false;
};

}  // namespace vrq
