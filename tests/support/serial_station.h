#pragma once
// The test programs' third role: a copy of the program on the settings in
// `argv[2]`, with the code file `argv[3]` loaded into a VRQ49M8K71D9's
// buffer, that numbers chips (without a boot loader) as its standard input
// tells it, a command a line, and answers each on a line of its standard
// output. Every question is answered Cancel. Called by main() for
// "--serial-station".
//
//   tick, untick          the code field's Enable box
//   set NEXT|- INC        Next Value and Inc. typed anew (2 bytes of packed
//                         BCD at 0FFFh), the field ticked
//   chip ok|fail|hold     one chip: "programmed N", "failed N", "refused";
//                         hold first says "heard N" and waits for ok or fail
//   save PATH, open PATH  Save or Open Project File (then Modify)
//   quit
//
// Each answer ends with " | " and the number of boxes shown, then " | held"
// where the copy holds the serial numbers (its lock file still under its
// name), else " | free".
namespace testsupport {
int run_serial_station(int argc, char** argv);
}  // namespace testsupport
