#pragma once
// Erasing the chip before it is programmed (command 84h). The outcome is in
// reply_ready: true when the chip confirmed the erase; the caller writes the
// failure line.

namespace vrq {

class Form;

// Newer boot loaders get the frame once and 10 s to answer with code 00h
// (only when the connection's last reply had code 84h); older ones up to
// three tries of 5 s, any good reply counting. The log line "We are erasing
// MCU flash..." ends with its duration " ( [mm:ss] )" on success.
void erase_MCU(Form& f);

// reply_ready := false, then waits up to `ms` for a reply or Stop; true for
// a reply.
bool wait_erase_reply(Form& f, int ms);

}  // namespace vrq
