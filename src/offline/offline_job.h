#pragma once
// The off-line board job: the off-line page's button runs it from the
// preconditions (a code file, a valid count limit) through the connection
// (sorter start frame, power-on wait, version, board information), the image
// and its header, to the programming of the board, and every path after the
// preconditions ends in the Stop ending with the port closed and the window
// idle.

namespace vrq {

class Form;

// comTJXZ Click: the job; nothing while another operation runs.
void run_offline_board(Form& f);

// The port at 115200 baud, the sorter start frame, the power-on wait with
// its version reply. True when the board answered; otherwise the failure
// (or a Stop since the press, or a close of the window) is logged and the
// port closed.
bool connect_offline_board(Form& f);

// Power-on frames (80h with `parameter`, each `timeout_ms`) until the board
// answers, eleven more answered passes, then its version (0Ch). 0 when the
// board reported its version, -1 on a failure or Stop.
int wait_board_power_on(Form& f, int timeout_ms, int parameter);

// Command 0Eh: the board's information flag and capacity. False (after the
// failure lines, or the Stop ending) without a usable reply.
bool query_board_info(Form& f);

// Command 0Ch once more; any reply counts.
bool query_board_version(Form& f);

void wire_offline_events(Form& f);

}  // namespace vrq
