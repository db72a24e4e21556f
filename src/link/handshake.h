#pragma once
// The connection with a chip's boot loader: open the port at the lowest
// rate, synchronise, take the information frame (clock, model, firmware,
// options, flags), report the chip, and on the download path check the link
// and move it to the fastest workable rate.

namespace vrq {

class Form;

enum HandshakeResult {
    kHandshakeOk = 0,
    kHandshakeNoAnswer = 1,  // no information frame, or no reply at the new rate
    kHandshakeFailed = -1,   // every other failure, and Stop
};

// `newbaud` receives the rate the link moved to (download path);
// `ReadChipLock_just` asks for the chip's facts and options only (Test
// Option). Every failure has been logged; a Stop in any of its waits (the
// synchronisation, the link check, the RC exchange, the rate change) is
// logged as "Operation stopped. ", never as a failed connection, and no
// frame goes out after it. After a non-zero result the
// caller ends the operation with the Stop command, which closes the port
// (after "no information frame" it is closed already).
int handshake(Form& f, int& newbaud, bool ReadChipLock_just);

}  // namespace vrq
