/*
 * Works out the parts of the erase command: the sector count from the loader letter, version and
 * model name, and the address range from the plan, the model's AP limits and the bit that keeps
 * the EEPROM. It then packs them into a frame with its length and checksum. erase_range and
 * erase_sector_count feed build_erase_frame, which puts the count, the range and the sum into
 * fixed places.
 */
#include "download/erase_frames.h"

#include <QStringList>
#include <algorithm>

#include "link/firmware_facts.h"

namespace vrq {

namespace {

// The comparison is between strings, so "A", "B" and "C" come before "D", and so does any other
// string that sorts below it.
bool before_D(const QString& letter) {
    return letter < QLatin1String("D");
}

}  // namespace

int erase_sector_count(const QString& firmware_letter, const QString& firmware_version,
                       const QString& model_name, std::int32_t code_high_address) {
    if (firmware_letter == QLatin1String("A") || firmware_letter == QLatin1String("B")) {
        if (model_name == QLatin1String("VRQ16RJ843KT") ||
            model_name == QLatin1String("VRQ16RJ843L9"))
            return 124;
        if (model_name == QLatin1String("VRQ16RJ81KT")) return 64;
        if (model_name == QLatin1String("VRQ16RJ82KT")) return 32;
        if (model_name == QLatin1String("VRQ16RJ89KT")) return 16;
        return 255;
    }
    if (firmware_letter == QLatin1String("C")) {
        if (firmware_version_tenths(firmware_version) >= 28) {
            // For example, a high address of 8191 gives 8191/512 + 1 = 16 sectors. A negative
            // address counts as 0 and gives 1 sector, and the result never goes above 255.
            const std::int64_t sectors = std::max<std::int64_t>(0, code_high_address) / 512 + 1;
            return static_cast<int>(std::min<std::int64_t>(sectors, 255));
        }
        static const QStringList k30 = {"VRQ16M84SM",  "VRQ16RJ84SM", "VRQ16M89SM",
                                        "VRQ16RJ89SM", "VRQ16M80SM",  "VRQ16RJ80SM"};
        static const QStringList k126 = {
            "VRQ16M82ST+",  "VRQ16RJ82ST+", "VRQ16M88ST+",  "VRQ16RJ88ST+", "VRQ16M81ST+",
            "VRQ16RJ81ST+", "VRQ16M34ST+",  "VRQ16RJ34ST+", "VRQ16M843ST+", "VRQ16RJ843ST+"};
        if (k30.contains(model_name)) return 30;
        if (k126.contains(model_name)) return 126;
    }
    // Letters from "D" on, and a "C" loader before 2.8 with a model not in either list, fall
    // through to here.
    return 255;
}

bool keep_EEPROM_bit(const ChipOptionBytes& bytes, bool series_11_to_13) {
    return series_11_to_13 ? (bytes[1] & 0x08) != 0 : (bytes[8] & 0x02) != 0;
}

EraseRange erase_range(const DownloadJob& job, const EraseRangeInputs& in) {
    EraseRange r;
    // For these letters the builder sends six 33h bytes in place of the range, so this value is
    // never written.
    if (before_D(in.firmware_letter)) {
        r.start = r.end = 0x10000;
        return r;
    }
    r.start = r.end = job.EEPROM_start;
    // One bit decides in both branches: the one Clear_EEPROM_Spite names for
    // the series.
    const bool keep = keep_EEPROM_bit(in.chip_option_bytes, in.series_11_to_13);
    // Erasing begins at AP_count. The end stays at EEPROM_start while the EEPROM is kept, and
    // otherwise reaches EEPROM_end.
    if (job.clear_unused_AP) {
        r.start = job.AP_count;
        if (!keep) r.end = job.EEPROM_end;
    } else if (job.has_EEPROM_seg) {
        r.start = r.end = job.EEPROM_seg_end + 1;
        if (!keep) r.end = job.EEPROM_end;
    }
    // An AP_end above 0x4000 collapses the range to its start.
    if (in.extended_AP) r.end = in.AP_end > 0x4000 ? r.start : in.AP_end;
    // For example, a start of 0x5000 with EEPROM_end 0x3FFF becomes 0x4000, and the next line
    // lifts the end to at least that.
    if (r.start > job.EEPROM_end) r.start = job.EEPROM_end + 1;
    if (r.end < r.start) r.end = r.start;
    return r;
}

bool long_erase_frame(const QString& firmware_letter, const QString& firmware_version) {
    return firmware_letter == QLatin1String("G") || firmware_version_tenths(firmware_version) >= 57;
}

Bytes build_erase_frame(const QString& firmware_letter, const QString& firmware_version, int series,
                        bool checksum16, int sector_count, const EraseRange& range) {
    const bool rc_series = series == 15 || series == 16;
    // The internal-RC chips always use the 16-bit sum.
    const bool sum16 = checksum16 || rc_series;
    const bool long_form = long_erase_frame(firmware_letter, firmware_version);
    const int padding = rc_series ? 34 : 115;
    // Byte 4 holds the length and is filled in once the frame is complete. Only the low byte of
    // sector_count is sent.
    Bytes f = {0x46, 0xB9, 0x6A, 0x00, 0x00, 0x84, static_cast<std::uint8_t>(sector_count & 0xFF)};
    if (before_D(firmware_letter)) {
        for (int i = 0; i < 6; ++i) f.push_back(0x33);
    } else {
        // Each address goes out as three bytes, high byte first: 0x012345 is sent as 01 23 45.
        // Bits above 23 are dropped.
        for (const std::int32_t value : {range.start, range.end})
            for (int shift = 16; shift >= 0; shift -= 8)
                f.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
    }
    if (long_form) {
        for (int i = 0; i < 11; ++i) f.push_back(0x00);
        // The padding counts down from 128. Its last byte is 95 for 34 bytes of padding and 14 for
        // 115.
        for (int k = 0; k < padding; ++k) f.push_back(static_cast<std::uint8_t>(128 - k));
    }
    // Length: from the direction byte through the end byte.
    const std::size_t length = f.size() - 2 + (sum16 ? 2 : 1) + 1;
    f[4] = static_cast<std::uint8_t>(length & 0xFF);
    std::uint32_t sum = 0;
    // The sum starts at index 2 and includes the length byte. The 16-bit form sends its high byte
    // first, and the 8-bit form keeps only the low byte.
    for (std::size_t i = 2; i < f.size(); ++i) sum += f[i];
    if (sum16) {
        f.push_back(static_cast<std::uint8_t>((sum >> 8) & 0xFF));
        f.push_back(static_cast<std::uint8_t>(sum & 0xFF));
    } else {
        f.push_back(static_cast<std::uint8_t>(sum & 0xFF));
    }
    f.push_back(0x16);
    return f;
}

}  // namespace vrq
