#pragma once
// Synchronisation with a freshly powered boot loader, the reply waits, the
// filler bytes and the connection hints.
//
// Every wait here keeps its own deadline and yields to the window, so the
// receive event, the timers and the Stop button run inside it; the waits see
// them only through reply_ready and stop_requested.

#include "link/bytes.h"

namespace vrq {

class Form;

// 7Fh 7Fh every 10 ms until a reply is complete or Stop. No time limit.
void sync_boot_loader(Form& f);

// The series-15-to-17 variant: 7Fh 7Fh every get_sync_period ms until a
// reply or Stop; a first reply with code 80h is confirmed with the frame
// 46 B9 6A 00 07 80 00 F1 16 and six 7Fh fillers, and the chip's next
// reply (the information frame) is awaited for get_sync_reply_timeout ms.
void sync_boot_loader_ack80(Form& f);

// By the lowest rate of cobBaudMin: the pair period and the reply wait, ms.
// 1200: 180/1500, 2400: 90/1250, 4800: 40/680, 9600: 20/70, 14400: 10/40,
// any other: 140/500.
int get_sync_period(const Form& f);
int get_sync_reply_timeout(const Form& f);

// Empties the link and waits up to `timeout_ms` for a reply that starts
// after the call, or Stop. Returns reply_ready.
bool wait_reply(Form& f, int timeout_ms);

// Without a reply: two beeps and "Connection failed.(End: hh:mm:ss)", and
// silence_told set. With one, or after a Stop: nothing. A wait that Stop
// ended is no failed connection: the caller's check_stopped says
// "Operation stopped. ".
void report_connection_failed(Form& f);

// n filler bytes (7Fh or AAh) in chunks of (lowest rate / 1200) bytes, one
// chunk every 10 ms. Neither Stop nor a reply shortens these waits.
void send_7F_filler(Form& f, int n);
void send_AA_filler(Form& f, int n);

// The frame, 20 ms later the fillers, then a wait of `timeout_ms` for a
// reply or Stop; without a reply report_connection_failed. The caller reads
// reply_ready and the reply, and stop_requested.
void send_frame_with_filler(Form& f, const Bytes& frame, int n7F, int timeout_ms, int nAA);

// Timer9: the connection hints, once, 4 s after the synchronisation began.
void Timer9_timer(Form& f);

}  // namespace vrq
