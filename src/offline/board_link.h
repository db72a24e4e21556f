#pragma once
// The board's exchanges on the programming port: a command frame (with a
// CRC-16 while CRC_mode is set) and the wait for the board's reply, its
// time-out, a bad CRC or Stop.

#include "link/bytes.h"

namespace vrq {

class Form;

// One exchange: the command frame (followed by one AAh byte when `filler`),
// then the wait. True for a good reply; board_reply() tells what it was.
bool board_exchange(Form& f, int command, int timeout_ms, int parameter, bool filler = false);

// Up to `tries` exchanges, until one brings a good reply (true) or Stop.
bool exchange_until_answered(Form& f, int tries, int command, int timeout_ms, int parameter,
                             bool filler = false);

// The last good reply: its code (-1 for none) and its data bytes.
struct BoardReply {
    int code = -1;
    Bytes data;
};
BoardReply board_reply(const Form& f);

}  // namespace vrq
