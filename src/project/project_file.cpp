#include "project/project_file.h"

#include <QRegularExpression>
#include <algorithm>

#include "buffers/image_loader.h"
#include "chipdb/chip_lookup.h"

namespace vrq {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The lowest format version this reader knows.
constexpr double kFirstVersion = 1.2;

// One row of an old file's key map: today's key and the key the old file
// used for it.
struct OldKey {
    const char* key;
    const char* old_key;
};

constexpr int kOldRowCount = 26;
constexpr int kFirstOptionRow = 12;
constexpr int kLastOptionRow = 23;

// Rows 0 to 11, 24 and 25 are the same in both maps.
constexpr OldKey kSharedRows[] = {
    {"VER", ""},
    {"MCU_Type", "MCU type"},
    {"File_Name", "file name"},
    {"AP_File_CheckSum", "File Check Sum(HEX)"},
    {"Auto_Increase_Enable", "Auto_Increase_Check"},
    {"Auto_Increase_Address", "Auto_Increase_Address"},
    {"Auto_Increase_Bytes", "Auto_Increase_Bytes"},
    {"Auto_Increase_Next", "Auto_Increase_Next"},
    {"Auto_Increase", "Auto_Increase"},
    {"Auto_Increase_HEX", "Auto_Increase_HEX"},
    {"Auto_Increase_BCD", "Auto_Increase_BCD"},
    {"Auto_Increase_ASCII", "Auto_Increase_ASCII"},
    {"WDT_Prescalar", "WDT_Prescalar"},
    {"buffer_check_sum", "buffer_check_sum"},
};

// Rows 12 to 23 differ: the same control names meant other options on the
// series-2 panel.
constexpr OldKey kSeries2Options[] = {
    {"Double_speed_YES", "Option0(0)"},
    {"Double_speed_NO", "Option0(1)"},
    {"Half_Gain_YES", "Option1(0)"},
    {"Half_Gain_NO", "Option1(1)"},
    {"Disregard_P10_P11", "Option2(1)"},
    {"P10_P11_00_Download", "Option2(0)"},
    {"AUX_RAM_Enable_NO", "AUX_RAM(0)"},
    {"AUX_RAM_Enable_YES", "AUX_RAM(1)"},
    {"Reset_Close_WDT_NO", "RST_CLOSE_WDT(0)"},
    {"Reset_Close_WDT_YES", "RST_CLOSE_WDT(1)"},
    {"Clear_EEPROM_FFH", "OptionEraseData(0)"},
    {"Clear_EEPROM_Spite", "OptionEraseData(1)"},
};

constexpr OldKey kGeneralOptions[] = {
    {"Interior_Oscillate", "Option0(0)"},   {"Exterior_Oscillate", "Option0(1)"},
    {"Disregard_P10_P11", "Option1(1)"},    {"P10_P11_00_Download", "Option1(0)"},
    {"Clear_EEPROM_00H", "Option2(0)"},     {"Clear_EEPROM_Spite", "Option2(1)"},
    {"Unchangeable_WDT_YES", "Option8(0)"}, {"Unchangeable_WDT_NO", "Option8(1)"},
    {"Power_On_Run_WDT_YES", "Option9(0)"}, {"Power_On_Run_WDT_NO", "Option9(1)"},
    {"Idle_Run_WDT_YES", "Option10(0)"},    {"Idle_Run_WDT_NO", "Option10(1)"},
};

// Row r of the map whose option rows are `options`.
const OldKey& old_map_row(const OldKey* options, int r) {
    if (r < kFirstOptionRow) return kSharedRows[r];
    if (r <= kLastOptionRow) return options[r - kFirstOptionRow];
    return kSharedRows[r - (kLastOptionRow - kFirstOptionRow + 1)];
}

// The file as lines: single-byte text whose lines end in CR LF, LF or a
// lone CR (as an editor of another platform may have saved it). A file that
// ends in a line end gives an empty last line. An editor that saved the
// file again as UTF-8 put a byte-order mark before it.
QStringList text_lines(const QByteArray& bytes) {
    static const QByteArray kUtf8Mark("\xEF\xBB\xBF");
    const QString text = bytes.startsWith(kUtf8Mark)
                             ? QString::fromUtf8(bytes.mid(kUtf8Mark.size()))
                             : QString::fromLatin1(bytes);
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) continue;
        lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    lines.append(text.mid(start));
    return lines;
}

// A value as one line of Latin-1 text.
QByteArray line_bytes(const QString& text) {
    QString one_line = text;
    one_line.replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
    return one_line.toLatin1();
}

const KeyedLine* find_row(const std::vector<KeyedLine>& rows, const QString& key) {
    const auto it =
        std::find_if(rows.begin(), rows.end(), [&key](const KeyedLine& r) { return r.key == key; });
    return it == rows.end() ? nullptr : &*it;
}

// A stored sum: decimal digits only.
std::optional<std::int64_t> stored_sum(const QString& text) {
    if (text.isEmpty() ||
        !std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }))
        return std::nullopt;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(value) : std::nullopt;
}

// An image line checked against its stored sum; nothing when either fails.
std::optional<std::vector<std::uint8_t>> checked_image(const QString& line, const QString& sum_text,
                                                       std::size_t capacity) {
    const std::optional<std::int64_t> sum = stored_sum(sum_text);
    if (!sum) return std::nullopt;
    std::optional<std::vector<std::uint8_t>> image = decode_image_line(line, capacity);
    if (!image || image_sum(*image) != *sum) return std::nullopt;
    return image;
}

}  // namespace

const QStringList& project_option_keys() {
    static const QStringList keys = {
        "Double_speed_YES",    "Double_speed_NO",      "Interior_Oscillate",
        "Exterior_Oscillate",  "Half_Gain_YES",        "Half_Gain_NO",
        "Disregard_P10_P11",   "P10_P11_00_Download",  "AUX_RAM_Enable_NO",
        "AUX_RAM_Enable_YES",  "Reset_Close_WDT_NO",   "Reset_Close_WDT_YES",
        "Clear_EEPROM_00H",    "Clear_EEPROM_FFH",     "Clear_EEPROM_Spite",
        "Clear_Unused_AP_YES", "Clear_Unused_AP_NO",   "Unchangeable_WDT_YES",
        "Unchangeable_WDT_NO", "Power_On_Run_WDT_YES", "Power_On_Run_WDT_NO",
        "Idle_Run_WDT_YES",    "Idle_Run_WDT_NO",      "LowU_Unwrite_YES",
        "LowU_Unwrite_NO",     "LowU_Reset_YES",       "LowU_Reset_NO",
        "WDT_Prescalar",       "Low_Voltage_detector", "EN810_200mS_YES",
        "EN810_200mS_NO",      "P4_7_As_RESET_NO",     "P4_7_As_RESET_YES",
        "P4_5_As_ALE_NO",      "P4_5_As_ALE_YES",      "RC30K_Divder",
    };
    return keys;
}

std::int64_t image_sum(const std::vector<std::uint8_t>& bytes) {
    std::int64_t sum = 0;
    for (const std::uint8_t b : bytes) sum += b;
    return sum;
}

QByteArray project_file_text(const ProjectContent& content) {
    const QByteArray crlf = kCrLf.toLatin1();
    QByteArray out;
    out.reserve(static_cast<qsizetype>(4096 + 2 * content.code.size() +
                                       (content.eeprom ? 2 * content.eeprom->size() : 0)));
    const auto line = [&](const QString& text) { out += line_bytes(text) + crlf; };
    const auto keyed = [&](const KeyedLine& l) { line(l.key + QStringLiteral(": ") + l.value); };
    const auto hex = [](const std::vector<std::uint8_t>& bytes) {
        return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                          static_cast<qsizetype>(bytes.size()))
            .toHex()
            .toUpper();
    };

    line(QStringLiteral("VER: 1.2"));
    for (const KeyedLine& l : content.header) keyed(l);
    for (const KeyedLine& l : content.options) keyed(l);
    line(QStringLiteral("buffer_check_sum:  ") + QString::number(image_sum(content.code)));
    line(QStringLiteral("END"));
    out += hex(content.code);
    if (content.eeprom) {
        out += crlf;
        line(QStringLiteral("Data_File_Begin:"));
        line(QStringLiteral("data_buffer_check_sum:  ") +
             QString::number(image_sum(*content.eeprom)));
        out += hex(*content.eeprom) + crlf;
        line(QStringLiteral("Data_File_End"));
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> decode_image_line(const QString& line,
                                                           std::size_t capacity) {
    static const QRegularExpression kHexDigits(QStringLiteral("^[0-9A-Fa-f]+$"));
    const QString digits = line.trimmed();
    const std::size_t count = (static_cast<std::size_t>(digits.size()) + 1) / 2;
    if (count == 0 || count > capacity || !kHexDigits.match(digits).hasMatch()) return std::nullopt;
    const QByteArray pairs = QByteArray::fromHex(digits.left(digits.size() & ~1).toLatin1());
    std::vector<std::uint8_t> bytes(pairs.begin(), pairs.end());
    // A single last digit stands for its own value.
    if (digits.size() % 2 != 0)
        bytes.push_back(static_cast<std::uint8_t>(digits.right(1).toUInt(nullptr, 16)));
    return bytes;
}

std::vector<KeyedLine> split_header(const QStringList& lines, int* end_line) {
    std::vector<KeyedLine> rows;
    QString key;
    if (end_line) *end_line = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        if (line.toUpper() == QLatin1String("END")) {
            if (end_line) *end_line = i;
            break;
        }
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            key = line.left(colon);
            rows.push_back({key, line.mid(colon + 1).trimmed()});
        } else {
            rows.push_back({key, line.trimmed()});
        }
    }
    return rows;
}

std::vector<KeyedLine> load_old_project_file(const std::vector<KeyedLine>& file_lines,
                                             const ChipTable& chip_table) {
    // Both maps read the same lines alike up to row 11, so the model comes
    // from either; it then chooses the map.
    QString model;
    for (const KeyedLine& l : file_lines) {
        if (l.key == QLatin1String(kSharedRows[1].old_key)) model = l.value;
    }
    const std::optional<ChipRowRef> found = find_MCU_type(chip_table, model);
    const OldKey* options = found && found->series == 2 ? kSeries2Options : kGeneralOptions;

    std::vector<std::optional<QString>> values(kOldRowCount);
    for (const KeyedLine& l : file_lines) {
        for (int r = 0; r < kOldRowCount; ++r) {
            if (l.key == QLatin1String(old_map_row(options, r).old_key)) {
                values[static_cast<std::size_t>(r)] = l.value;
                break;
            }
        }
    }
    std::vector<KeyedLine> rows;
    for (int r = 0; r < kOldRowCount; ++r) {
        if (values[static_cast<std::size_t>(r)]) {
            rows.push_back(
                {QLatin1String(old_map_row(options, r).key), *values[static_cast<std::size_t>(r)]});
        }
    }
    return rows;
}

ProjectRead read_project_file(const QByteArray& bytes, const ChipTable& chip_table,
                              std::size_t code_capacity, std::size_t eeprom_capacity) {
    ProjectRead out;
    const QStringList lines = text_lines(bytes);
    int end_line = -1;
    std::vector<KeyedLine> rows = split_header(lines, &end_line);

    if (!rows.empty() && rows.front().key == QLatin1String("VER")) {
        bool number = false;
        const double version = rows.front().value.toDouble(&number);
        if (!number || !(version >= kFirstVersion)) {
            out.fault = ProjectFault::OldVersion;
            return out;
        }
    } else {
        out.old_format = true;
        rows = load_old_project_file(rows, chip_table);
    }

    const KeyedLine* model = find_row(rows, QStringLiteral("MCU_Type"));
    if (!model) {
        out.fault = ProjectFault::NoModel;
        return out;
    }
    out.model = model->value;
    ModelRecord record;
    int block_size = 0;
    if (!lookup_MCU_by_type(chip_table, out.model, record, block_size)) {
        out.fault = ProjectFault::UnknownModel;
        return out;
    }

    if (end_line < 0) {
        out.fault = ProjectFault::NoEnd;
        return out;
    }
    // A file that ends at its "END" line (with or without a line end) was
    // cut before its code image.
    const int code_line = end_line + 1;
    if (code_line >= lines.size() ||
        (code_line == lines.size() - 1 && lines.at(code_line).isEmpty())) {
        out.fault = ProjectFault::Incomplete;
        return out;
    }
    // A file without a sum line holds an image whose bytes sum to 0.
    const KeyedLine* code_sum = find_row(rows, QStringLiteral("buffer_check_sum"));
    std::optional<std::vector<std::uint8_t>> code = checked_image(
        lines.at(code_line), code_sum ? code_sum->value : QStringLiteral("0"), code_capacity);
    if (!code) {
        out.fault = ProjectFault::CodeImage;
        return out;
    }
    // Every load leaves the code buffer holding at least addresses 0 to
    // kMinimumLastAddress, and an opened project gives back the image it
    // saved, so no saved code image is shorter. A shorter one was cut inside
    // the zero bytes that end it, which keeps its sum.
    if (code->size() < static_cast<std::size_t>(kMinimumLastAddress) + 1) {
        out.fault = ProjectFault::Incomplete;
        return out;
    }
    out.code = std::move(*code);

    // Without an EEPROM image the file ends right after the last digit of
    // the code image. A line end there starts the EEPROM section: a line
    // that is not read, the sum after the colon of the next one, then the
    // image, which ends in a line end of its own. A file that stops before
    // that line end was cut short, whatever the sums say (a cut inside an
    // image's run of zero bytes keeps its sum).
    const int first = code_line + 1;
    if (first < lines.size()) {
        const int image_line = first + 2;
        if (image_line + 1 >= lines.size()) {
            out.fault = ProjectFault::Incomplete;
            return out;
        }
        const QString& sum_line = lines.at(first + 1);
        const qsizetype colon = sum_line.indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            out.eeprom = checked_image(lines.at(image_line), sum_line.mid(colon + 1).trimmed(),
                                       eeprom_capacity);
        }
        if (!out.eeprom) {
            out.fault = ProjectFault::EEPROMImage;
            return out;
        }
    }

    for (KeyedLine& row : rows) {
        if (row.key.isEmpty() || row.key == QLatin1String("VER") ||
            row.key == QLatin1String("MCU_Type"))
            continue;
        out.rows.push_back(std::move(row));
    }
    return out;
}

}  // namespace vrq
