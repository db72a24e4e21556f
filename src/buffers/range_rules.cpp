/*
 * Fits a freshly loaded buffer to the chosen chip model and collects what to tell the user.
 * make_load_model flattens the model record and the model-box name into a LoadModel.
 * apply_range_rules then runs one rule set: rule_A for models with their own EEPROM buffer,
 * rule_C_binary or rule_C_hex for series 0, 1, 2 and 11 to 13, and rule_D for the rest. Each rule
 * set may lower buffer.last_address, zero bytes through clear_range and add texts to one
 * RangeOutcome. holds_any_of then compares the outcome's cleared ranges with the ranges the file
 * wrote.
 */
#include "buffers/range_rules.h"

#include "chipdb/model_rules.h"

#include <algorithm>

#include "buffers/number_text.h"
#include "chipdb/chip_lookup.h"
#include "options/option_numbers.h"

namespace vrq {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kLongSuffix = QStringLiteral("H       ");
const QString kOverCleared =
    QStringLiteral("The file is over the valid scope, and the exceeding part has been cleared.");

// Compares against the model-box text exactly as it stands, untrimmed, so a name with surrounding
// blanks does not match.
bool is_two_special_models(const QString& name) {
    return name == QLatin1String("VRQ16M88ST+") || name == QLatin1String("VRQ16RJ88ST+");
}

bool is_series_2_group(int series) {
    return series == 2 || is_series_11_to_13(series);
}

// Sets the bytes from `low` to `high` to 0, within the buffer, and notes
// them as cleared; nothing when `low` lies above `high`.
void clear_range(FileBuffer& buffer, RangeOutcome& out, std::int64_t low, std::int64_t high) {
    // Clamping keeps the loop inside the buffer. A gap whose start lies above its end, such as
    // AP_end + 1 past EEPROM_start - 1, clears and records nothing.
    low = std::max<std::int64_t>(low, 0);
    high = std::min<std::int64_t>(high, buffer.last_index());
    if (low > high) return;
    // Records the clamped bounds, so the cleared list that holds_any_of reads matches exactly the
    // bytes that were zeroed.
    out.cleared.push_back({low, high});
    for (; low <= high; ++low) buffer.data[static_cast<std::size_t>(low)] = 0;
}

// The highest address from `high` down to `low` whose byte is not 0, or -1.
std::int64_t highest_nonzero(const FileBuffer& buffer, std::int64_t high, std::int64_t low) {
    low = std::max<std::int64_t>(low, 0);
    high = std::min<std::int64_t>(high, buffer.last_index());
    // Scans downward, so the first non-zero byte found is the highest.
    for (std::int64_t a = high; a >= low; --a) {
        if (buffer.data[static_cast<std::size_t>(a)] != 0) return a;
    }
    return -1;
}

// Whether a byte from `low` to `high` is not 0; false when `low` lies above `high`.
bool any_nonzero(const FileBuffer& buffer, std::int64_t low, std::int64_t high) {
    return highest_nonzero(buffer, high, low) >= 0;
}

// Own EEPROM buffer: cut to the buffer's area and clear what lies beyond it.
void rule_A(FileBuffer& buffer, const LoadModel& model, RangeOutcome& out) {
    // The code buffer is bounded by AP_end. The other buffer is bounded by EEPROM_size(), which is
    // EEPROM_end - EEPROM_start; for example, 0 to 0x3FF gives 0x3FF.
    const std::int32_t limit = buffer.is_code() ? model.AP_end : model.EEPROM_size();
    bool over = false;
    if (buffer.last_address > limit) {
        buffer.last_address = limit;
        over = true;
    }
    out.check_sum_suffix = buffer.is_code() ? kLongSuffix : QStringLiteral("H");
    if (over) {
        // The message says the exceeding part was cleared: clear it.
        clear_range(buffer, out, static_cast<std::int64_t>(limit) + 1, buffer.last_index());
        out.messages << kOverCleared;
    }
}

// Series 0 and 1 always clear from range_end + 1 to ISP_start - 1, even when nothing was over. For
// the two special models both flags are then rebuilt from the first and last address around
// 0x8000: with range_end 0x3FFF, first 0 and last 0x9000, over and data_area are both true.
void rule_C_binary(FileBuffer& buffer, const LoadModel& model, RangeOutcome& out) {
    std::int32_t& last = buffer.last_address;
    const std::int32_t first = buffer.first_address;
    const std::int32_t re = model.range_end;
    bool over = false;
    bool data_area = false;
    if (model.no_file_limit) {
        if (last > re) {
            last = re;
            over = true;
        }
    } else if (is_series_2_group(model.series)) {
        if (last > re) data_area = true;
        if (last >= model.file_limit) {
            last = model.file_limit - 1;
            over = true;
        }
    } else if (model.series == 0 || model.series == 1) {
        if (last > re) {
            last = re;
            over = true;
        }
        clear_range(buffer, out, static_cast<std::int64_t>(re) + 1,
                    static_cast<std::int64_t>(model.ISP_start) - 1);
    }
    const bool special = is_two_special_models(model.name);
    if (special) {
        over = (first > re && first < 0x8000) || (last > re && last < 0x8000) ||
               (first <= re && last > 0x7FFF);
        data_area = first > 0x7FFF || last > 0x7FFF;
        clear_range(buffer, out, static_cast<std::int64_t>(re) + 1, 0x7FFF);
    }
    QString text;
    if (over) {
        text = QStringLiteral("    File over the valid scope.") + kCrLf;
        // Once over is set, the cut made above is replaced by EEPROM_end, except for the two
        // special models.
        if (!special) last = model.EEPROM_end;
    }
    if (data_area) {
        // Two blank lines separate the over text from the data text when both are shown.
        if (!text.isEmpty()) text += kCrLf + kCrLf;
        text += QStringLiteral("   Data Memory contain datas.") + kCrLf;
    }
    out.check_sum_suffix = kLongSuffix;
    if (!text.isEmpty()) {
        // All texts go into one message box ending with "Continue"; the binary texts are indented
        // differently from the hex texts.
        out.messages << text + kCrLf + kCrLf + QStringLiteral("          Continue");
    }
}

void rule_C_hex(FileBuffer& buffer, const LoadModel& model, RangeOutcome& out) {
    std::int32_t& last = buffer.last_address;
    const std::int64_t re = model.range_end;
    const std::int64_t limit = model.file_limit;
    bool over = false;
    bool data_area = false;
    // The file-limit cut applies to every series here, including models with no_file_limit.
    if (last >= limit) {
        last = model.file_limit - 1;
        over = true;
    }
    if (!model.no_file_limit) {
        if (is_series_2_group(model.series)) {
            if (last > re) data_area = true;
        } else if (model.series == 0 || model.series == 1) {
            if (last > re) {
                last = model.range_end;
                over = true;
            }
        }
    }
    if (is_series_2_group(model.series)) {
        if (is_two_special_models(model.name)) {
            // For the two special models both flags come from the bytes themselves, not from the
            // addresses.
            over = any_nonzero(buffer, re + 1, 0x7FFF);
            data_area = any_nonzero(buffer, 0x8000, limit - 1);
            clear_range(buffer, out, re + 1, 0x7FFF);
        } else if (!data_area) {
            data_area = any_nonzero(buffer, re + 1, limit - 1);
        }
    } else if (model.series == 0 || model.series == 1) {
        if (!over) {
            // Clears only up to the highest non-zero byte. With range_end 0x1FFF, file_limit
            // 0x4000 and the last non-zero byte at 0x2100, the bytes from 0x2000 to 0x2100 are
            // cleared and over is set.
            const std::int64_t found = highest_nonzero(buffer, limit - 1, re + 1);
            if (found >= 0) {
                over = true;
                clear_range(buffer, out, re + 1, found);
            }
        }
    }
    QString text;
    if (over) {
        text = QStringLiteral(" File over the valid scope.") + kCrLf;
        // Unlike the binary rule, this applies to the two special models as well.
        last = model.EEPROM_end;
    }
    if (data_area) {
        if (!text.isEmpty()) text += kCrLf + kCrLf;
        text += QStringLiteral(" Data Memory contain datas.") + kCrLf;
    }
    out.check_sum_suffix = kLongSuffix;
    if (!text.isEmpty()) {
        out.messages << text + kCrLf + kCrLf + QStringLiteral("        Continue");
    }
}

void rule_D(FileBuffer& buffer, const LoadModel& model, LoaderKind loader, RangeOutcome& out) {
    std::int32_t& last = buffer.last_address;
    const std::int64_t gap_first = static_cast<std::int64_t>(model.AP_end) + 1;
    const std::int64_t gap_last = static_cast<std::int64_t>(model.EEPROM_start) - 1;
    QString gap_text;
    // The gap text names the cleared span in hex. With AP_end 0x3FFF and EEPROM_start 0xF000 it
    // reads "(4000 -- EFFF)". The gap is cleared below even when no text is shown.
    if (!model.name.startsWith(QLatin1String("YXO")) && any_nonzero(buffer, gap_first, gap_last)) {
        gap_text = QStringLiteral("    File over the valid scope(") + hex_upper(gap_first) +
                   QStringLiteral(" -- ") + hex_upper(gap_last) + QStringLiteral(").");
    }
    clear_range(buffer, out, gap_first, gap_last);
    QString data_text;
    // A binary load is judged by its last address; a hex load by whether the EEPROM area holds a
    // non-zero byte.
    const bool data_area = loader == LoaderKind::Binary
                               ? last > model.EEPROM_start
                               : any_nonzero(buffer, model.EEPROM_start, model.EEPROM_end);
    if (data_area) data_text = QStringLiteral("Data Memory contain datas.") + kCrLf;
    QString over_text;
    if (last > model.EEPROM_end) {
        over_text = QStringLiteral("    File over the valid scope.") + kCrLf;
        last = model.EEPROM_end;
    }
    QString message;
    int width = 0;
    if (!gap_text.isEmpty()) {
        message += gap_text + kCrLf;
        // The gap line is measured together with its CRLF, which adds two to its width; the other
        // lines are measured without it.
        width = static_cast<int>((gap_text + kCrLf).size());
    }
    for (const QString& text : {data_text, over_text}) {
        if (text.isEmpty()) continue;
        message += text + kCrLf;
        width = std::max(width, static_cast<int>(text.size()));
    }
    out.check_sum_suffix = kLongSuffix;
    if (!message.isEmpty()) {
        // Centers "Continue" under the widest line. A width of 30 gives 10 blanks; a width of 33
        // gives 11.5, which rounds to 12; a width of 8 gives -1, which is raised to 0.
        const int blanks = static_cast<int>(std::max(round_half_even(width / 2.0 - 5), 0.0));
        out.messages << message + kCrLf + QString(blanks, QLatin1Char(' ')) +
                            QStringLiteral("Continue");
    }
}

}  // namespace

bool holds_any_of(const std::vector<AddressRange>& written, const RangeOutcome& outcome,
                  std::int32_t last_address) {
    // Sorts a copy, so the outcome's order is left as it was.
    std::vector<AddressRange> cleared = outcome.cleared;
    std::sort(cleared.begin(), cleared.end(),
              [](const AddressRange& a, const AddressRange& b) { return a.low < b.low; });
    // Walks each written run past the cleared ranges that start at or before the current address.
    // With run 0x100 to 0x1FF and cleared ranges 0x100 to 0x17F and 0x180 to 0x2FF, the address
    // moves to 0x180, then to 0x300, and the run counts as gone. An empty written list gives
    // false.
    for (const AddressRange& run : written) {
        // The first address of the run not cleared, if any lies at or below the last.
        std::int64_t at = run.low;
        const std::int64_t high = std::min<std::int64_t>(run.high, last_address);
        for (const AddressRange& gone : cleared) {
            // A cleared range that starts above the address leaves that address uncleared, and the
            // ranges after it start higher still.
            if (at > high || gone.low > at) break;
            at = std::max(at, gone.high + 1);
        }
        if (at <= high) return true;
    }
    return false;
}

std::int32_t shown_code_range_end(const ModelRecord& model, const QString& model_box_text) {
    // The display holds four hex digits.
    return code_area_limits(model, model_box_text).shown_end & 0xFFFF;
}

// name keeps the untrimmed box text, which is the form the special-model and "YXO" tests in the
// rules see. The own-buffer test trims the text first.
LoadModel make_load_model(const ModelRecord& model, const QString& model_box_text,
                          std::int32_t range_end) {
    LoadModel m;
    m.series = model.series;
    m.AP_end = model.AP_end;
    m.EEPROM_start = model.EEPROM_start;
    m.EEPROM_end = model.EEPROM_end;
    m.ISP_start = model.ISP_start;
    m.ISP_end = model.ISP_end;
    m.file_limit = model.file_limit;
    m.no_file_limit = model.no_file_limit;
    m.name = model_box_text;
    m.range_end = range_end;
    m.own_EEPROM_buffer =
        !model_box_text.trimmed().startsWith(QLatin1String("YXO")) && has_EEPROM_buffer(model);
    return m;
}

// The messages keep the order in which they were added, so the small-EEPROM notice comes before
// the texts of rule C or rule D.
RangeOutcome apply_range_rules(FileBuffer& buffer, const LoadModel& model, LoaderKind loader) {
    RangeOutcome out;
    out.title = loader == LoaderKind::Binary ? QStringLiteral("Open BIN file")
                                             : QStringLiteral("Open HEX file");
    // A model with its own EEPROM buffer gets rule_A alone.
    if (model.own_EEPROM_buffer) {
        rule_A(buffer, model, out);
        return out;
    }
    // The size is below 100 also when it is negative, that is, when EEPROM_start lies above
    // EEPROM_end.
    if (model.EEPROM_size() < 100 && buffer.last_address > model.AP_end) {
        buffer.last_address = model.AP_end;
        out.messages << kOverCleared;
        clear_range(buffer, out, static_cast<std::int64_t>(model.AP_end) + 1,
                    static_cast<std::int64_t>(model.EEPROM_start) - 1);
    }
    const bool rule_C = model.series == 0 || model.series == 1 || is_series_2_group(model.series);
    if (rule_C) {
        if (loader == LoaderKind::Binary) {
            rule_C_binary(buffer, model, out);
        } else {
            rule_C_hex(buffer, model, out);
        }
    } else {
        rule_D(buffer, model, loader, out);
    }
    return out;
}

}  // namespace vrq
