#pragma once
// The commands of the download flow: Download and Re-Download (the two
// buttons of comDownload), Test Option (comReadChipLock), the end of an
// exchange with the boot loader.

#include <QString>
#include <cstdint>
#include <optional>

namespace vrq {

class Form;

// One press of comDownload: index 0 programs one chip, index 1 programs
// chip after chip with a countdown between them until a failure or Stop.
// Does nothing while another operation runs; waits while a file loads.
void comDownload_click(Form& f, int index);

// What a press of comDownload runs, under a Press that runs already: the
// self-defined command goes on with it after its command. `checked_image` is
// the number of a code image the caller has just read, checked and loaded for
// this job (the file watcher's change): while the buffer holds it, it is the
// reload the reload box asks for, since the file read again could hold half
// of another build.
void run_download_command(Form& f, int index,
                          std::optional<std::uint32_t> checked_image = std::nullopt);

// The code image a programming job starts from, once the file is loaded:
// reloaded where the reload box asks (not where the buffer holds
// `checked_image` or the build the file watcher read for this press), then
// refused with a message where nothing of the file last loaded lies in the
// code area. False when the press ends here.
bool code_file_for_job(Form& f, std::optional<std::uint32_t> checked_image);

// The countdown between two chips of a repeated run (Re-Download, the ISP
// DEMO page's Re-Program): the last chip's log, then `banner` followed by the
// seconds of comDalay_ReDownLoad, one a second, then an empty log for the
// next chip. Stop ends it at once; false then, with the log left as it is.
bool count_down_between_chips(Form& f, const QString& banner);

// Test Option: reads the chip's firmware and options without programming.
void comReadChipLock_click(Form& f);

// Download (0), Send (comSendUserCode) and Stop disabled.
void disable_download_buttons(Form& f);

// Whether the window is free for a new operation (WindowActivities::idle):
// idle UI state, no operation on the stack, no file load running, no wait in
// progress, no message box or dialog open, no port closing, not closing.
bool window_idle(const Form& f);

// Connects the buttons (all but the Stop: download/stop_buttons.h) and the
// port's loss.
void wire_download_events(Form& f);

}  // namespace vrq
