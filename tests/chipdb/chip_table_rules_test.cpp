// Every row of every series, rebuilt from the rules its family follows: the
// groups and code sizes, how names and codes are formed, where the code,
// data-flash and boot-loader areas lie, which rows carry which flags, with
// the rows that depart from a rule named where they do. Each rebuilt row is
// compared with the loaded table cell by cell, so a single wrong cell fails.

#include <gtest/gtest.h>

#include <QString>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "chipdb/chip_lookup.h"
#include "chipdb/chip_table.h"
#include "loaded_table.h"

namespace vrq {
namespace {

constexpr long K = 1024;

// A code size and the digits that name it in the model names.
struct NamedSize {
    const char* digits;
    long kb;
};

// One model as its family's rules describe it.
struct Model {
    QString name;
    QString code;
    long AP_end = 0;
    long EEPROM_start = 0;  // above EEPROM_end: no data-flash area
    long EEPROM_end = 0;
    long ISP_start = 0;
    long ISP_end = 0;
    std::optional<long> AP_end2;  // nothing: an empty cell
    bool no_file_limit = false;
    QString alt_code;
    QString ROM_file;
    bool listed = true;
    bool fixed = false;                            // fixed_options and extended_AP
    std::optional<bool> no_EEPROM_buffer = false;  // nothing: the row has no value
};

struct Family {
    int series = 0;
    bool newer_loader = false;  // and with it even parity and the 16-bit sum
    int address_digits = 0;     // addresses zero-padded to this many digits
    std::map<int, Model> rows;
};

QString hex(int value, int digits = 2) {
    return QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

// A code area of `kb` kilobytes.
Model with_code_size(long kb) {
    Model m;
    m.AP_end = kb * K - 1;
    return m;
}

// The data-flash area fills the space up to the boot-loader area, or there
// is none (its start is then the boot loader's start, one above its end).
void data_area_up_to_boot_loader(Model& m, bool has_data_area) {
    m.EEPROM_end = m.ISP_start - 1;
    m.EEPROM_start = has_data_area ? m.AP_end + 1 : m.ISP_start;
}

using Cells = std::array<QString, ChipTable::kColumnCount>;

Cells cells_of(const Family& family, const Model& m) {
    const auto address = [&family](long value) {
        return QString::number(value).rightJustified(family.address_digits, QLatin1Char('0'));
    };
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    Cells c;
    c[ChipTable::series] = QString::number(family.series);
    c[ChipTable::MCU_code] = m.code;
    c[ChipTable::AP_start] = QStringLiteral("0");
    c[ChipTable::AP_end] = address(m.AP_end);
    c[ChipTable::AP_end2] = m.AP_end2 ? address(*m.AP_end2) : QString();
    c[ChipTable::EEPROM_start] = address(m.EEPROM_start);
    c[ChipTable::EEPROM_end] = address(m.EEPROM_end);
    c[ChipTable::ISP_start] = address(m.ISP_start);
    c[ChipTable::ISP_end] = address(m.ISP_end);
    c[ChipTable::MCU_type] = m.name;
    c[ChipTable::no_file_limit] = flag(m.no_file_limit);
    c[ChipTable::alt_MCU_code] = m.alt_code;
    c[ChipTable::ROM_file] = m.ROM_file;
    c[ChipTable::listed_in_tree] = flag(m.listed);
    for (int column = ChipTable::newer_loader; column <= ChipTable::checksum16; ++column)
        c[static_cast<std::size_t>(column)] = flag(family.newer_loader);
    c[ChipTable::fixed_options] = flag(m.fixed);
    c[ChipTable::extended_AP] = flag(m.fixed);
    c[ChipTable::no_EEPROM_buffer] = m.no_EEPROM_buffer ? flag(*m.no_EEPROM_buffer) : QString();
    return c;
}

// ---- Series 0 to 6 ------------------------------------------------------

// Two code sizes, each in the M and the RA line; the 64 K models put their
// boot-loader area above the 16-bit address space.
Family series_0() {
    struct Size {
        const char* digits;
        long kb;
        long ISP_start, ISP_end;
        const char* ROM_file;
    };
    const Size sizes[] = {{"843", 64, 0x10000, 0x11FFF, "VRQ843_2003.ROM"},
                          {"81", 32, 0xE000, 0xFFFF, "VRQ81_2003.ROM"}};
    Family family{0, false, 0, {}};
    int row = 0;
    for (const Size& s : sizes) {
        for (const char* line : {"VRQ16M", "VRQ16RA"}) {
            Model m = with_code_size(s.kb);
            m.name = QString::fromLatin1(line) + s.digits + "ST";
            m.code = QStringLiteral("FF");
            m.EEPROM_start = m.EEPROM_end = m.AP_end;
            m.ISP_start = s.ISP_start;
            m.ISP_end = s.ISP_end;
            m.ROM_file = QString::fromLatin1(s.ROM_file);
            family.rows[row++] = m;
        }
    }
    return family;
}

// The data-flash bounds equal the code area's end; the two 63 K models share
// a code and are not cut at the file limit.
Family series_1() {
    struct Size {
        const char* name;
        const char* code;
        long kb;
    };
    const Size sizes[] = {{"VRQ16RJ843KT", "56", 63},
                          {"VRQ16RJ843L9", "56", 63},
                          {"VRQ16RJ81KT", "58", 32},
                          {"VRQ16RJ82KT", "54", 16},
                          {"VRQ16RJ89KT", "52", 8}};
    Family family{1, false, 0, {}};
    int row = 0;
    for (const Size& s : sizes) {
        Model m = with_code_size(s.kb);
        m.name = QString::fromLatin1(s.name);
        m.code = QString::fromLatin1(s.code);
        m.EEPROM_start = m.EEPROM_end = m.AP_end;
        m.ISP_start = 0xE000;
        m.ISP_end = 0xFFFF;
        m.no_file_limit = s.kb == 63;
        family.rows[row++] = m;
    }
    return family;
}

// The SM and the ST+ models, in the M line and again in the RJ line under the
// same codes. The data-flash area follows the code area up to the kind's end.
Family series_2() {
    struct Size {
        const char* digits;
        long kb;
        const char* code;
    };
    struct Kind {
        const char* suffix;
        std::vector<Size> sizes;
        long EEPROM_end, ISP_start, ISP_end;
    };
    const Kind kinds[] = {
        {"SM",
         {{"84", 4, "F001"},
          {"89", 8, "F002"},
          {"80", 14, "F004"},
          {"73", 6, "F006"},
          {"75", 7, "F007"},
          {"47", 10, "F00A"},
          {"49", 12, "F00C"}},
         0x37FF,
         0x2C00,
         0x3BFF},
        {"ST+",
         {{"84", 4, "F101"},
          {"89", 8, "F102"},
          {"82", 16, "F104"},
          {"88", 20, "F105"},
          {"81", 32, "F108"},
          {"847", 40, "F10A"},
          {"849", 48, "F10C"},
          {"840", 52, "F10D"},
          {"842", 56, "F10E"},
          {"843", 62, "F110"}},
         0xF7FF,
         0xEC00,
         0xFBFF},
    };
    Family family{2, false, 5, {}};
    int row = 0;
    for (const char* line : {"VRQ16M", "VRQ16RJ"}) {
        for (const Kind& kind : kinds) {
            for (const Size& s : kind.sizes) {
                Model m = with_code_size(s.kb);
                m.name = QString::fromLatin1(line) + s.digits + kind.suffix;
                m.code = QString::fromLatin1(s.code);
                m.AP_end2 = m.AP_end;
                m.EEPROM_start = m.AP_end + 1;
                m.EEPROM_end = kind.EEPROM_end;
                m.ISP_start = kind.ISP_start;
                m.ISP_end = kind.ISP_end;
                // The two models without a data-flash area end their second
                // code area 1 K lower; F105 has its own second end and data end.
                if (m.code == "F004" || m.code == "F110") m.AP_end2 = m.AP_end - K;
                if (m.code == "F105") {
                    m.AP_end2 = 0x7FFF;
                    m.EEPROM_end = 0xF3FF;
                }
                family.rows[row++] = m;
            }
        }
    }
    return family;
}

// Four groups from 512 bytes to 5 K, data flash 1000h to 13FFh. The 512-byte
// models are unlisted and carry no value for the EEPROM-buffer flag.
Family series_3() {
    struct Group {
        const char* stem;
        const char* suffix;
        int code_base;
    };
    const Group groups[] = {{"VRQ49M", "KT", 0x10},
                            {"VRQ49M", "", 0x00},
                            {"VRQ49RJ", "KT", 0x30},
                            {"VRQ49RJ", "", 0x20}};
    struct Size {
        const char* digits;
        long bytes;
    };
    const Size sizes[] = {{"7889", 512},   {"4789", 1 * K}, {"9789", 2 * K},
                          {"0789", 3 * K}, {"2789", 4 * K}, {"8789", 5 * K}};
    Family family{3, false, 0, {}};
    int row = 0;
    for (const Group& g : groups) {
        for (int position = 0; position < 6; ++position) {
            const Size& s = sizes[position];
            Model m;
            m.name = QString::fromLatin1(g.stem) + s.digits + g.suffix;
            m.code = QStringLiteral("F2") + hex(g.code_base + position);
            m.AP_end = s.bytes - 1;
            m.EEPROM_start = s.bytes == 5 * K ? 0x1400 : 0x1000;
            m.EEPROM_end = 0x13FF;
            m.ISP_start = 0x1400;
            m.ISP_end = 0x1FFF;
            if (s.bytes == 512) {
                m.listed = false;
                m.no_EEPROM_buffer.reset();
            }
            family.rows[row++] = m;
        }
    }
    return family;
}

// Four groups of eleven sizes with one memory layout per size; two series
// rows; then the models with an alternative code again under that code.
Family series_4() {
    struct Size {
        const char* digits;
        long kb;
        long EEPROM_end;
    };
    const Size sizes[] = {{"74", 1, 0x59FF},  {"79", 2, 0x59FF},  {"72", 4, 0x59FF},
                          {"73", 6, 0x49FF},  {"71", 8, 0x49FF},  {"47", 10, 0x39FF},
                          {"49", 12, 0x5DFF}, {"43", 16, 0x6FFF}, {"97", 20, 0x6FFF},
                          {"92", 24, 0x6FFF}, {"91", 28, 0x6FFF}};
    constexpr int kWithAltCode = 7;  // the sizes up to 12 K
    struct Group {
        const char* stem;
        const char* suffix;
        int code_base, alt_base;
        bool no_file_limit;
    };
    const Group groups[] = {{"VRQ49M82", "KT", 0x60, 0x10, true},
                            {"VRQ49M82", "", 0x00, 0x00, true},
                            {"VRQ49RJ82", "KT", 0xE0, 0x30, false},
                            {"VRQ49RJ82", "", 0x80, 0x20, false}};
    Family family{4, false, 0, {}};
    const auto on_boot_loader_of_7000 = [](Model m) {
        m.ISP_start = 0x7000;
        m.ISP_end = 0x7DFF;
        return m;
    };
    int row = 0;
    for (const Group& g : groups) {
        for (int position = 0; position < 11; ++position) {
            const Size& s = sizes[position];
            Model m = on_boot_loader_of_7000(with_code_size(s.kb));
            // 24 K ends one byte short, so 5FFFh lies in neither area.
            if (s.kb == 24) m.AP_end = 0x5FFE;
            m.name = QString::fromLatin1(g.stem) + s.digits + g.suffix;
            m.code = QStringLiteral("E0") + hex(g.code_base + static_cast<int>(s.kb));
            m.EEPROM_start = s.kb * K;
            m.EEPROM_end = s.EEPROM_end;
            m.no_file_limit = g.no_file_limit;
            m.listed = position < kWithAltCode;
            if (position < kWithAltCode)
                m.alt_code = QStringLiteral("F3") + hex(g.alt_base + static_cast<int>(s.kb));
            family.rows[row++] = m;
        }
    }
    for (const char* name : {"49M82ll Series", "49RJ82ll Series"}) {
        Model m = on_boot_loader_of_7000(with_code_size(28));
        m.name = QString::fromLatin1(name);
        m.code = QStringLiteral("E01E");
        m.EEPROM_start = 0x7000;
        m.EEPROM_end = 0x6FFF;
        family.rows[row++] = m;
    }
    const std::map<int, Model> models = family.rows;
    for (const auto& [source, model] : models) {
        if (model.alt_code.isEmpty()) continue;
        Model repeat = model;
        repeat.code = model.alt_code;
        repeat.alt_code.clear();
        repeat.no_file_limit = false;
        repeat.listed = false;
        family.rows[row++] = repeat;
    }
    return family;
}

// Four groups of thirteen sizes. The data flash ends at 6FFFh; the 28 K and
// 30 K models have none and no EEPROM buffer; the 30 K models move the boot
// loader up to 7800h and have fixed options.
Family series_5() {
    const NamedSize sizes[] = {{"74", 1},  {"79", 2},  {"70", 3},  {"72", 4},  {"78", 5},
                               {"73", 6},  {"71", 8},  {"49", 12}, {"43", 16}, {"97", 20},
                               {"92", 24}, {"91", 28}, {"07", 30}};
    struct Group {
        const char* stem;
        const char* suffix;
        int code_base;
    };
    const Group groups[] = {{"VRQ49M83", "KT", 0x60},
                            {"VRQ49M83", "", 0x00},
                            {"VRQ49RJ83", "KT", 0xE0},
                            {"VRQ49RJ83", "", 0x80}};
    Family family{5, true, 0, {}};
    int row = 0;
    for (const Group& g : groups) {
        for (const NamedSize& s : sizes) {
            Model m = with_code_size(s.kb);
            if (s.kb == 24) m.AP_end = 0x5FFE;
            m.name = QString::fromLatin1(g.stem) + s.digits + g.suffix;
            m.code = QStringLiteral("E6") + hex(g.code_base + static_cast<int>(s.kb));
            m.EEPROM_start = s.kb <= 4 ? 0x1000 : s.kb <= 8 ? 0x2000 : s.kb * K;
            m.fixed = s.kb == 30;
            m.ISP_start = m.fixed ? 0x7800 : 0x7000;
            m.ISP_end = m.fixed ? 0x7FFF : 0x7DFF;
            m.EEPROM_end = m.fixed ? 0x77FF : 0x6FFF;
            m.no_EEPROM_buffer = s.kb >= 28;
            family.rows[row++] = m;
        }
    }
    return family;
}

// Six groups of 1 to 6 K; two of them without a data-flash area. The 5 K and
// 6 K models move the boot loader up to 1800h and have fixed options.
Family series_6() {
    const char* const digits[] = {"74", "79", "70", "72", "78", "73"};
    struct Group {
        const char* stem;
        const char* suffix;
        int code_base;
        bool data_area;
    };
    const Group groups[] = {{"VRQ49M89", "KT", 0x60, true},   {"VRQ49M89", "HCZ", 0x20, true},
                            {"VRQ49M89", "", 0x00, false},    {"VRQ49RJ89", "KT", 0xE0, true},
                            {"VRQ49RJ89", "HCZ", 0xA0, true}, {"VRQ49RJ89", "", 0x80, false}};
    Family family{6, true, 0, {}};
    int row = 0;
    for (const Group& g : groups) {
        for (int kb = 1; kb <= 6; ++kb) {
            Model m = with_code_size(kb);
            m.name = QString::fromLatin1(g.stem) + digits[kb - 1] + g.suffix;
            m.code = QStringLiteral("E1") + hex(g.code_base + kb);
            m.fixed = kb >= 5;
            m.ISP_start = m.fixed ? 0x1800 : 0x1400;
            m.ISP_end = 0x1FFF;
            data_area_up_to_boot_loader(m, g.data_area);
            m.no_EEPROM_buffer = kb == 6;
            family.rows[row++] = m;
        }
    }
    return family;
}

// ---- Series 7 to 10 -----------------------------------------------------

// Four stems: the VRQ ones with the endings D9, KT, MMH and L over eight
// sizes, the YXO ones with D9, KT, MMH and none over nine (62 K added). The
// code's byte: bit 7 the RJ stems, bits 6-5 the ending, bits 4-0 the size.
Family series_7() {
    struct Size {
        const char* digits;
        long kb;
        int code_bits;
    };
    const Size sizes[] = {{"71", 8, 0x04},  {"43", 16, 0x08}, {"09", 32, 0x10},
                          {"27", 40, 0x14}, {"21", 48, 0x18}, {"89", 52, 0x1A},
                          {"83", 56, 0x1C}, {"37", 60, 0x1E}, {"39", 62, 0x1F}};
    struct Stem {
        const char* name;
        bool rj, yxo;
    };
    const Stem stems[] = {{"VRQ49M8K", false, false},
                          {"VRQ49RJ8K", true, false},
                          {"YXO49M8K", false, true},
                          {"YXO49RJ8K", true, true}};
    Family family{7, true, 0, {}};
    int row = 0;
    for (const Stem& stem : stems) {
        const char* const endings[] = {"D9", "KT", "MMH", stem.yxo ? "" : "L"};
        for (int e = 0; e < 4; ++e) {
            const int ending_bits = 3 - e;  // D9 3, KT 2, MMH 1, L or none 0
            for (const Size& s : sizes) {
                if (s.kb == 62 && !stem.yxo) continue;
                Model m = with_code_size(s.kb);
                m.name = QString::fromLatin1(stem.name) + s.digits + endings[e];
                int size_bits = s.code_bits;
                if (stem.yxo && s.kb != 62) --size_bits;
                m.code = QStringLiteral("D1") +
                         hex((stem.rj ? 0x80 : 0) | (ending_bits << 5) | size_bits);
                m.fixed = s.kb == 62;
                m.ISP_start = m.fixed ? 0xF800 : 0xF400;
                m.ISP_end = 0xFFFF;
                data_area_up_to_boot_loader(m, ending_bits != 0 && !m.fixed);
                m.no_EEPROM_buffer = stem.yxo;
                family.rows[row++] = m;
            }
        }
    }
    return family;
}

// Two lines (N, R) of 32: VRQ models in LJ, L and plain runs of 2 to 12 K,
// YXO models in an LJ and a plain run, each closed by a 14 K model. The
// code's byte: bit 7 line R, bit 6 names ending L or LJ, bit 5 LJ or YXO,
// bit 4 YXO, low nibble the size.
Family series_8() {
    const NamedSize sizes[] = {{"79", 2}, {"72", 4}, {"73", 6}, {"71", 8}, {"47", 10}, {"49", 12}};
    const NamedSize largest{"42", 14};
    struct Run {
        const char* prefix;
        const char* ending;
        const char* largest_ending;  // nullptr: the run has no 14 K model
    };
    const Run runs[] = {{"VRQ47", "LJ", nullptr},
                        {"VRQ47", "L", nullptr},
                        {"VRQ47", "", nullptr},
                        {"YXO47", "LJ", "L"},
                        {"YXO47", "", ""}};
    Family family{8, true, 0, {}};
    int row = 0;
    for (const char* line : {"N", "R"}) {
        for (const Run& run : runs) {
            const bool yxo = QString::fromLatin1(run.prefix).startsWith("YXO");
            std::vector<std::pair<NamedSize, QString>> models;
            for (const NamedSize& s : sizes)
                models.emplace_back(s, QString::fromLatin1(run.ending));
            if (run.largest_ending) models.emplace_back(largest, run.largest_ending);
            for (const auto& [s, ending] : models) {
                Model m = with_code_size(s.kb);
                m.name = QString::fromLatin1(run.prefix) + line + s.digits + ending;
                const bool lj = ending == "LJ";
                const int byte = (QString::fromLatin1(line) == "R" ? 0x80 : 0) |
                                 (ending.startsWith('L') ? 0x40 : 0) | (lj || yxo ? 0x20 : 0) |
                                 (yxo ? 0x10 : 0) | static_cast<int>(s.kb);
                m.code = QStringLiteral("D2") + hex(byte);
                m.fixed = s.kb == 14;
                m.ISP_start = m.fixed ? 0x3800 : 0x3400;
                m.ISP_end = 0x3FFF;
                data_area_up_to_boot_loader(m, lj);
                m.no_EEPROM_buffer = yxo;
                family.rows[row++] = m;
            }
        }
    }
    return family;
}

// Two lines (N, R) of 16: plain VRQ models of 1 to 5 K, the same with J
// (data flash), YXO with J, and one plain 6 K YXO model. The 5 K and 6 K
// models move the boot loader up to 1800h. The code's byte: bit 7 line R,
// bit 6 boot loader at 1800h, bit 5 J or YXO, bit 4 YXO, low nibble the size.
Family series_9() {
    const char* const digits[] = {"74", "79", "70", "72", "78", "73"};
    struct Run {
        const char* prefix;
        const char* ending;
        int first_kb, last_kb;
    };
    const Run runs[] = {
        {"VRQ44", "", 1, 5}, {"VRQ44", "J", 1, 5}, {"YXO44", "J", 1, 5}, {"YXO44", "", 6, 6}};
    Family family{9, true, 0, {}};
    int row = 0;
    for (const char* line : {"N", "R"}) {
        for (const Run& run : runs) {
            const bool yxo = QString::fromLatin1(run.prefix).startsWith("YXO");
            const bool j = *run.ending != '\0';
            for (int kb = run.first_kb; kb <= run.last_kb; ++kb) {
                Model m = with_code_size(kb);
                m.name = QString::fromLatin1(run.prefix) + line + digits[kb - 1] + run.ending;
                m.fixed = kb >= 5;
                const int byte = (QString::fromLatin1(line) == "R" ? 0x80 : 0) |
                                 (m.fixed ? 0x40 : 0) | (j || yxo ? 0x20 : 0) | (yxo ? 0x10 : 0) |
                                 kb;
                m.code = QStringLiteral("E2") + hex(byte);
                m.ISP_start = m.fixed ? 0x1800 : 0x1400;
                m.ISP_end = 0x1FFF;
                data_area_up_to_boot_loader(m, j);
                m.no_EEPROM_buffer = yxo;
                family.rows[row++] = m;
            }
        }
    }
    return family;
}

// Four groups (VRQ44N, YXO44N, VRQ44R, YXO44R) of an LJ, an L and a plain run
// over 8 to 60 K; the YXO L and plain runs add a 62 K model, which moves the
// boot loader up to F800h. The code's byte: the run (LJ 60h, L 40h, plain 0,
// 80h more in the R groups) plus the size in 2 K (one less on YXO models,
// but 1Fh for 62 K).
Family series_10() {
    const NamedSize sizes[] = {{"71", 8},  {"43", 16}, {"97", 20}, {"09", 32}, {"27", 40},
                               {"21", 48}, {"89", 52}, {"83", 56}, {"37", 60}, {"39", 62}};
    struct Group {
        const char* stem;
        bool yxo, r;
    };
    const Group groups[] = {{"VRQ44N", false, false},
                            {"YXO44N", true, false},
                            {"VRQ44R", false, true},
                            {"YXO44R", true, true}};
    struct Run {
        const char* ending;
        int code_base;
    };
    const Run runs[] = {{"LJ", 0x60}, {"L", 0x40}, {"", 0x00}};
    Family family{10, true, 0, {}};
    int row = 0;
    for (const Group& g : groups) {
        for (const Run& run : runs) {
            const bool lj = run.code_base == 0x60;
            for (const NamedSize& s : sizes) {
                if (s.kb == 62 && (lj || !g.yxo)) continue;
                Model m = with_code_size(s.kb);
                m.name = QString::fromLatin1(g.stem) + s.digits + run.ending;
                int size_code = static_cast<int>(s.kb / 2);
                if (g.yxo && s.kb != 62) --size_code;
                m.code = QStringLiteral("D3") + hex(run.code_base + (g.r ? 0x80 : 0) + size_code);
                m.fixed = s.kb == 62;
                m.ISP_start = m.fixed ? 0xF800 : 0xF400;
                m.ISP_end = 0xFFFF;
                data_area_up_to_boot_loader(m, lj);
                // The 20 K LJ models start their data flash at 8000h, as the
                // 32 K ones do.
                if (lj && s.kb == 20) m.EEPROM_start = 0x8000;
                // The YXO44N models without data flash mark it at their code
                // area's end instead.
                if (!lj && g.yxo && !g.r) {
                    m.EEPROM_start = m.AP_end + 1;
                    m.EEPROM_end = m.AP_end;
                }
                m.no_EEPROM_buffer = g.yxo;
                family.rows[row++] = m;
            }
        }
    }
    return family;
}

// ---- Series 11 to 13 and 15 to 18 ---------------------------------------

// The ST+ sizes of series 11 to 13: the code's low byte is the size in 4 K,
// but 10h for the 61 K model, whose data flash would start above its end.
struct StPlusSize {
    const char* digits;
    long kb;
    int code_low;
};
const StPlusSize kStPlusSizes[] = {
    {"84", 4, 0x01},   {"89", 8, 0x02},   {"82", 16, 0x04},  {"88", 20, 0x05},  {"81", 32, 0x08},
    {"847", 40, 0x0A}, {"849", 48, 0x0C}, {"840", 52, 0x0D}, {"842", 56, 0x0E}, {"843", 61, 0x10}};

// A model on the ST+ memory map: data flash up to F3FFh, boot loader at
// ECh00 to FBFFh; the 61 K model has no data-flash area.
Model st_plus_model(const StPlusSize& s) {
    Model m = with_code_size(s.kb);
    m.AP_end2 = m.AP_end;
    m.EEPROM_start = s.kb == 61 ? 0xF800 : m.AP_end + 1;
    m.EEPROM_end = 0xF3FF;
    m.ISP_start = 0xEC00;
    m.ISP_end = 0xFBFF;
    return m;
}

// The N and the J line under the same codes; 4 and 8 K are SM models. Only
// the 61 K models are not cut at the file limit.
Family series_11() {
    Family family{11, true, 5, {}};
    int row = 0;
    for (const char* line : {"VRQ16N", "VRQ16J"}) {
        for (const StPlusSize& s : kStPlusSizes) {
            if (s.kb == 20) continue;
            Model m = st_plus_model(s);
            m.name = QString::fromLatin1(line) + s.digits + (s.kb <= 8 ? "SM" : "ST+");
            m.code = QStringLiteral("F4") + hex(s.code_low);
            m.no_file_limit = s.kb == 61;
            family.rows[row++] = m;
        }
    }
    return family;
}

// The M and the RJ line (codes 20h apart), each with its SM models (their
// own memory map) and its ST+ models. 14 K and 20 K have a second code end
// of their own.
Family series_12() {
    struct SmSize {
        const char* digits;
        long kb;
        int code_low;
    };
    const SmSize sm_sizes[] = {{"84", 4, 0x1}, {"89", 8, 0x2},  {"80", 14, 0x4}, {"73", 6, 0x6},
                               {"75", 7, 0x7}, {"47", 10, 0xA}, {"49", 12, 0xC}};
    Family family{12, false, 5, {}};
    int row = 0;
    for (const auto& [line, line_code] : {std::pair{"VRQ67M", 0x20}, std::pair{"VRQ67RJ", 0x40}}) {
        for (const SmSize& s : sm_sizes) {
            Model m = with_code_size(s.kb);
            m.name = QString::fromLatin1(line) + s.digits + "SM";
            m.code = QStringLiteral("F0") + hex(line_code + s.code_low);
            m.AP_end2 = s.kb == 14 ? 0x33FF : m.AP_end;
            m.EEPROM_start = m.AP_end + 1;
            m.EEPROM_end = 0x33FF;
            m.ISP_start = 0x2C00;
            m.ISP_end = 0x3BFF;
            family.rows[row++] = m;
        }
        for (const StPlusSize& s : kStPlusSizes) {
            Model m = st_plus_model(s);
            m.name = QString::fromLatin1(line) + s.digits + "ST+";
            m.code = QStringLiteral("F1") + hex(line_code + s.code_low);
            if (s.kb == 20) m.AP_end2 = 0x7FFF;
            family.rows[row++] = m;
        }
    }
    return family;
}

// The KT models of the M and the RJ line (codes 20h apart) on the ST+ map.
Family series_13() {
    Family family{13, false, 5, {}};
    int row = 0;
    for (const auto& [line, line_code] : {std::pair{"VRQ67M", 0x60}, std::pair{"VRQ67RJ", 0x80}}) {
        for (const StPlusSize& s : kStPlusSizes) {
            Model m = st_plus_model(s);
            m.name = QString::fromLatin1(line) + s.digits + "KT";
            m.code = QStringLiteral("F1") + hex(line_code + s.code_low);
            if (s.kb == 20) m.AP_end2 = 0x7FFF;
            family.rows[row++] = m;
        }
    }
    return family;
}

// Series 15 and 16: six groups in slots of six rows, 1 to 5 K (the VRQ J
// groups up to 4 K); code area and data flash share the first 5 K, the boot
// loader sits at 1400h. The YXO models get no EEPROM buffer.
Family internal_rc_series(int series, const char* middle, const char* suffix,
                          const char* code_prefix) {
    const char* const digits[] = {"4", "9", "0", "2", "8"};
    struct Group {
        const char* stem;
        int code_nibble;
        bool j, yxo;
    };
    const Group groups[] = {{"VRQ48N", 0x8, false, false}, {"VRQ48N", 0x9, true, false},
                            {"YXO48N", 0xB, true, true},   {"VRQ48R", 0xC, false, false},
                            {"VRQ48R", 0xD, true, false},  {"YXO48R", 0xF, true, true}};
    Family family{series, true, 0, {}};
    for (int g = 0; g < 6; ++g) {
        const Group& group = groups[g];
        const int sizes = group.j && !group.yxo ? 4 : 5;
        for (int kb = 1; kb <= sizes; ++kb) {
            Model m = with_code_size(kb);
            m.name = QString::fromLatin1(group.stem) + middle + digits[kb - 1] +
                     (group.j ? "J" : "") + suffix;
            m.code = QString::fromLatin1(code_prefix) + hex(group.code_nibble * 16 + kb);
            m.EEPROM_start = m.AP_end + 1;
            m.EEPROM_end = 0x13FF;
            m.ISP_start = 0x1400;
            m.ISP_end = 0x1FFF;
            m.no_EEPROM_buffer = group.yxo;
            family.rows[6 * g + kb - 1] = m;
        }
    }
    return family;
}

Family series_15() {
    return internal_rc_series(15, "47", "", "F2");
}

Family series_16() {
    return internal_rc_series(16, "97", "K", "F3");
}

// The N and the R half: VRQ48 groups KT, MMH, LJ, J and plain of 2 to 12 K,
// then YXO48 KT up to 14 K. The data flash ends at 33FFh; the 14 K model
// moves the boot loader up to 3800h, has fixed options and no EEPROM buffer.
// The code's byte: 80h in the R half, the group in the high nibble, the
// size in K in the low one.
Family series_17() {
    const NamedSize sizes[] = {{"79", 2},  {"72", 4},  {"73", 6}, {"71", 8},
                               {"47", 10}, {"49", 12}, {"42", 14}};
    struct Group {
        const char* prefix;
        const char* suffix;
        int code_nibble;
        long largest_kb;
    };
    const Group groups[] = {{"VRQ48", "KT", 4, 12}, {"VRQ48", "MMH", 3, 12},
                            {"VRQ48", "LJ", 2, 12}, {"VRQ48", "J", 1, 12},
                            {"VRQ48", "", 0, 12},   {"YXO48", "KT", 5, 14}};
    Family family{17, true, 0, {}};
    int row = 0;
    for (const auto& [line, line_code] : {std::pair{"N", 0x00}, std::pair{"R", 0x80}}) {
        for (const Group& g : groups) {
            for (const NamedSize& s : sizes) {
                if (s.kb > g.largest_kb) continue;
                Model m = with_code_size(s.kb);
                m.name = QString::fromLatin1(g.prefix) + line + s.digits + g.suffix;
                m.code = QStringLiteral("D4") +
                         hex(line_code + g.code_nibble * 16 + static_cast<int>(s.kb));
                m.fixed = s.kb == 14;
                m.ISP_start = m.fixed ? 0x3800 : 0x3400;
                m.ISP_end = 0x3FFF;
                data_area_up_to_boot_loader(m, true);
                m.no_EEPROM_buffer = m.fixed;
                family.rows[row++] = m;
            }
        }
    }
    return family;
}

// Four groups of 8 to 60 K; code area and data flash share the first 60 K,
// the boot loader sits at F000h. No row has a value for the EEPROM-buffer
// flag. The code's byte: the group, then the size in 4 K.
Family series_18() {
    const NamedSize sizes[] = {{"771", 8},  {"743", 16}, {"709", 32}, {"727", 40},
                               {"721", 48}, {"789", 52}, {"783", 56}, {"737", 60}};
    Family family{18, false, 5, {}};
    int row = 0;
    int group = 0;
    for (const char* suffix : {"", "HMK", "KTM", "E9"}) {
        for (const NamedSize& s : sizes) {
            Model m = with_code_size(s.kb);
            m.name = QStringLiteral("VRQ40N") + s.digits + suffix;
            m.code = QStringLiteral("F4") + hex(group * 16 + static_cast<int>(s.kb / 4));
            m.ISP_start = 0xF000;
            m.ISP_end = 0xFFFF;
            data_area_up_to_boot_loader(m, true);
            m.no_EEPROM_buffer.reset();
            family.rows[row++] = m;
        }
        ++group;
    }
    return family;
}

// ---- The check ----------------------------------------------------------

const char* const kColumnNames[ChipTable::kColumnCount] = {
    "series",          "MCU_code",     "AP_start",   "AP_end",         "AP_end2",
    "EEPROM_start",    "EEPROM_end",   "ISP_start",  "ISP_end",        "MCU_type",
    "no_file_limit",   "alt_MCU_code", "ROM_file",   "listed_in_tree", "newer_loader",
    "use_parity",      "even_parity",  "checksum16", "fixed_options",  "extended_AP",
    "no_EEPROM_buffer"};

struct SeriesRules {
    const char* label;
    std::function<Family()> rules;
};

void PrintTo(const SeriesRules& rules, std::ostream* out) {
    *out << rules.label;
}

class ChipTableRules : public ::testing::TestWithParam<SeriesRules> {};

TEST_P(ChipTableRules, EveryRowIsWhatItsFamilysRulesMakeIt) {
    const Family family = GetParam().rules();
    ASSERT_FALSE(family.rows.empty());
    const ChipTable& table = loaded_table();
    for (int row = 0; row < ChipTable::kRowCount; ++row) {
        const auto model = family.rows.find(row);
        Cells expected;
        if (model != family.rows.end()) expected = cells_of(family, model->second);
        for (int column = 0; column < ChipTable::kColumnCount; ++column) {
            EXPECT_EQ(table.cell(family.series, row, column),
                      expected[static_cast<std::size_t>(column)])
                << "series " << family.series << " row " << row << " " << kColumnNames[column]
                << (model != family.rows.end() ? " (" + model->second.name.toStdString() + ")"
                                               : std::string(" (no model)"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    ChipTable, ChipTableRules,
    ::testing::Values(SeriesRules{"Series00", series_0}, SeriesRules{"Series01", series_1},
                      SeriesRules{"Series02", series_2}, SeriesRules{"Series03", series_3},
                      SeriesRules{"Series04", series_4}, SeriesRules{"Series05", series_5},
                      SeriesRules{"Series06", series_6}, SeriesRules{"Series07", series_7},
                      SeriesRules{"Series08", series_8}, SeriesRules{"Series09", series_9},
                      SeriesRules{"Series10", series_10}, SeriesRules{"Series11", series_11},
                      SeriesRules{"Series12", series_12}, SeriesRules{"Series13", series_13},
                      SeriesRules{"Series15", series_15}, SeriesRules{"Series16", series_16},
                      SeriesRules{"Series17", series_17}, SeriesRules{"Series18", series_18}),
    [](const ::testing::TestParamInfo<SeriesRules>& info) {
        return std::string(info.param.label);
    });

}  // namespace
}  // namespace vrq
