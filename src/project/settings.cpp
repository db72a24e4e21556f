/*
 * Moves the user's choices between the form's controls and the store's "Settings" section, key by
 * key, each read with a default. Stored text is turned into control values by parse_number and
 * parse_boolean, and a value a control refuses falls back to the key's default instead of stopping
 * the load. The FormatKey tables pair a key, a control and a default index; the load, save and
 * event-wiring code all walk the same tables, so one row covers all three. save_settings only puts
 * keys into the store, and its closing write_settings syncs them in one step. deferred_save does
 * nothing until the form reports itself loaded.
 */
#include "project/settings.h"

#include <QDir>
#include <QtMath>
#include <cmath>

#include "options/option_numbers.h"
#include "platform/system.h"
#include "shell/device_tree.h"
#include "shell/form.h"
#include "shell/log.h"

namespace vrq {

namespace {

const QString kSection = QStringLiteral("Settings");
const QString kDefaultModel = QStringLiteral("VRQ49M8974");

// The store gets the key's default and hands it back for a missing key, so every caller gives the
// value it wants on first start.
QString read(Form& f, const QString& key, const QString& fallback) {
    return f.settings.get(kSection, key, fallback);
}

void write(Form& f, const QString& key, const QString& value) {
    f.settings.put(kSection, key, value);
}

QString bool_text(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// Only the exact words "True" and "False" are taken as words; anything else must be a number, any
// nonzero one being true: "-1" gives true, "0" false, and "true" in lower case is no Boolean at
// all.
bool parse_boolean(const QString& text, bool& out) {
    if (text == QLatin1String("True")) {
        out = true;
        return true;
    }
    if (text == QLatin1String("False")) {
        out = false;
        return true;
    }
    int number = 0;
    if (!parse_number(text, number)) return false;
    out = number != 0;
    return true;
}

// A list index from the store; a text that is no valid index for the combo
// falls back to the key's default, so one bad value never stops the load.
void load_index(Form& f, const QString& key, int fallback, platform::Control& combo) {
    // Two ways to fall back: text that is no number, and a number the combo refuses through
    // set_list_index returning false, such as an index past its list. For example, a stored "2.4"
    // rounds to 2 and is kept if the combo has a third entry.
    int index = 0;
    if (!parse_number(read(f, key, QString::number(fallback)), index) ||
        !combo.set_list_index(index)) {
        combo.set_list_index(fallback);
    }
}

void save_index(Form& f, const QString& key, const platform::Control& combo) {
    write(f, key, QString::number(combo.list_index()));
}

// An option-button pair: (0) gets the stored Boolean, (1) is selected when
// (0) ends up clear.
void load_pair(Form& f, const QString& key, const char* name) {
    // The button's set state is written as -1 and the clear state as 0. A default of true means a
    // missing key or unreadable text selects (0).
    bool value = true;
    if (!parse_boolean(read(f, key, "1"), value)) value = true;
    f.c(name, 0).set_value(value ? -1 : 0);
    // Reads (0) back instead of trusting `value`, so (1) is selected only when (0) really ended up
    // clear.
    if (f.c(name, 0).value() == 0) f.c(name, 1).set_value(-1);
}

struct FormatKey {
    const char* key;
    const char* control;
    int fallback;
};

// The last field is the list index used when the key is missing or refused. Adding a row here also
// makes the control saved and makes its edits arm the deferred save.
constexpr FormatKey kUserCodeKeys[] = {
    {"UserCodeBaud", "cobUserCodeBaud", 2},
    {"UserCodeParity", "cobUserCodeParity", 2},
    {"UserCodeDataBits", "cobUserCodeDataBits", 0},
    {"UserCodeStopBits", "cobUserCodeStopBits", 0},
};

constexpr FormatKey kDemoKeys[] = {
    {"ISP_DEMO_DownLoad_Baud", "cob_DEMO_DownLoad_Baud", 2},
    {"ISP_DEMO_DownLoad_Parity", "cob_DEMO_DownLoad_Parity", 0},
    {"ISP_DEMO_DownLoad_DataBits", "cob_DEMO_DownLoad_DataBits", 0},
    {"ISP_DEMO_DownLoad_StopBits", "cob_DEMO_DownLoad_StopBits", 0},
    {"ISP_DEMO_UserCodeBaud", "cob_DEMO_UserCode_Baud", 2},
    {"ISP_DEMO_UserCodeParity", "cob_DEMO_UserCode_Parity", 0},
    {"ISP_DEMO_UserCodeDataBits", "cob_DEMO_UserCode_DataBits", 0},
    {"ISP_DEMO_UserCodeStopBits", "cob_DEMO_UserCode_StopBits", 0},
};

// These rows arm the save on Click only, unlike the other two tables, which arm on all four
// events.
constexpr FormatKey kComToolFormatKeys[] = {
    {"DebugCOM", "com_Debug_COM", 0},           {"DebugBaud", "com_Debug_Baud", 2},
    {"DebugDataBits", "com_Debug_DataBits", 0}, {"DebugParity", "com_Debug_ParityCheck", 2},
    {"DebugStopBits", "com_Debug_StopBits", 0},
};

constexpr int kPresetStrings = 25;
// "Hello" and a line end, in the hex form the send mode starts in.
const QString kExampleSendText = QStringLiteral("48 65 6C 6C 6F 0D 0A");

template <size_t N>
void load_formats(Form& f, const FormatKey (&keys)[N]) {
    for (const FormatKey& k : keys) load_index(f, k.key, k.fallback, f.c(k.control));
}

template <size_t N>
void save_formats(Form& f, const FormatKey (&keys)[N]) {
    for (const FormatKey& k : keys) save_index(f, k.key, f.c(k.control));
}

}  // namespace

// The range check must come before the cast, because converting a double outside int's range is
// undefined behaviour. Surrounding blanks are trimmed and decimals are allowed, so " 1e3 " gives
// 1000.
bool parse_number(const QString& text, int& out) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // "nan" and "inf" read as numbers but are none a control can take.
    if (!ok || !std::isfinite(value) || value < -2147483648.0 || value > 2147483647.0) return false;
    out = static_cast<int>(std::nearbyint(value));
    return true;
}

void set_default_min_baud(Form& f) {
    // Index 7 of the minimum-baud list for series 15 to 17, index 8 for every other series.
    f.c("cobBaudMin").set_list_index(f.shell.series_15_to_17 ? 7 : 8);
}

// The model comes first, and the tree's click handler runs with that node selected before any
// other control is loaded.
void load_settings(Form& f) {
    // A stored name that is no model (or none at all) gives the default model.
    const QString stored = read(f, "DeviceProducts", kDefaultModel);
    // A stored name starting with "Family" is refused even if the tree holds such a node. Only a
    // model is applied this way.
    if (stored.startsWith(QLatin1String("Family")) || !select_tree_node(f, stored)) {
        select_tree_node(f, kDefaultModel);
    }
    TreeViewDevice_click(f);

    platform::Control& port = f.c("combCommPort");
    int index = 0;
    // Besides the two usual fallbacks, a combo left with a negative index after the set is also
    // put back to 0.
    if (!parse_number(read(f, "COM_port", "0"), index) || !port.set_list_index(index) ||
        port.list_index() < 0) {
        port.set_list_index(0);
    }
    // The stored "BaudMin" is not read here, so the minimum baud always starts at the series
    // default.
    set_default_min_baud(f);

    // Unlike load_pair, only the exact text "True" selects Yes; "1" or any other text selects No.
    const bool beep = read(f, "BeepYesNo", "True") == QLatin1String("True");
    f.c("optBeepYes").set_value(beep ? -1 : 0);
    f.c("optBeepNo").set_value(beep ? 0 : -1);
    load_index(f, "Dalay_ReDownLoad", 4, f.c("comDalay_ReDownLoad"));
    // No stored key is read for this combo: it is given its first entry only when it shows no
    // text.
    if (f.c("comb_WDT").text().isEmpty()) f.c("comb_WDT").set_list_index(0);
    // The counter's text is taken as stored, without being parsed as a number.
    f.c("txtWrite_OK_Count").set_text(read(f, "Write_OK_Count", "0"));
    load_pair(f, "pin_for_485", "opt_485_pin");
    load_index(f, "pin_address_for_485", 0, f.c("comb_485_pin"));
    load_pair(f, "logic_of_control_485", "opt_485_logic");
    load_pair(f, "pin_External_WDT", "opt_External_WDT");
    load_index(f, "pin_address_External_WDT", 1, f.c("comb_External_WDT"));
    f.c("com_RC_frequency", 0).set_text(read(f, "com_RC_frequency_0", "18.432"));
    // Default indexes for com_RC_frequency 1 to 4, in that order: com_RC_frequency_3, for example,
    // falls back to rc_defaults[2], which is 3. Entries 0 and 5 are free texts.
    const int rc_defaults[] = {1, 3, 3, 2};
    for (int i = 1; i <= 4; ++i) {
        load_index(f, QStringLiteral("com_RC_frequency_%1").arg(i), rc_defaults[i - 1],
                   f.c("com_RC_frequency", i));
    }
    f.c("com_RC_frequency", 5).set_text(read(f, "com_RC_frequency_5", "11.059"));
    f.c("txt_RC_frequency").set_text(read(f, "txt_RC_frequency", "128"));
}

void save_settings(Form& f) {
    // The applied model, never a family node.
    const QString model = f.chipdb.selected_model.MCU_type;
    // With no model applied, the key keeps what the store already held.
    if (!model.isEmpty()) write(f, "DeviceProducts", model);
    write(f, "fillbyte", "00");
    save_index(f, "COM_port", f.c("combCommPort"));
    save_index(f, "BaudMin", f.c("cobBaudMin"));
    save_user_code_settings(f);
    save_ISP_demo_settings(f);
    save_COM_tool_settings(f);
    write(f, "BeepYesNo", bool_text(f.c("optBeepYes").value() != 0));
    save_index(f, "Dalay_ReDownLoad", f.c("comDalay_ReDownLoad"));
    write(f, "Write_OK_Count", f.c("txtWrite_OK_Count").text().trimmed());
    // A pair is stored as its (0) button's state alone; load_pair derives (1) from it.
    write(f, "pin_for_485", bool_text(f.c("opt_485_pin", 0).value() != 0));
    save_index(f, "pin_address_for_485", f.c("comb_485_pin"));
    write(f, "logic_of_control_485", bool_text(f.c("opt_485_logic", 0).value() != 0));
    write(f, "pin_External_WDT", bool_text(f.c("opt_External_WDT", 0).value() != 0));
    save_index(f, "pin_address_External_WDT", f.c("comb_External_WDT"));
    save_index(f, "WDT_Prescalar", f.c("comWDT_Prescalar", 0));
    write(f, "com_RC_frequency_0", f.c("com_RC_frequency", 0).text());
    for (int i = 1; i <= 4; ++i) {
        save_index(f, QStringLiteral("com_RC_frequency_%1").arg(i), f.c("com_RC_frequency", i));
    }
    write(f, "com_RC_frequency_5", f.c("com_RC_frequency", 5).text());
    write(f, "txt_RC_frequency", f.c("txt_RC_frequency").text());
    // A single sync after all the puts, so the file gets every key together, and a failure is
    // reported once through write_settings.
    write_settings(f);
}

void load_user_code_settings(Form& f) {
    load_formats(f, kUserCodeKeys);
}
void save_user_code_settings(Form& f) {
    save_formats(f, kUserCodeKeys);
}
void load_ISP_demo_settings(Form& f) {
    load_formats(f, kDemoKeys);
}
void save_ISP_demo_settings(Form& f) {
    save_formats(f, kDemoKeys);
}

void load_COM_tool_settings(Form& f) {
    load_formats(f, kComToolFormatKeys);
    f.c("texSendCycle").set_text(read(f, "texSendCycle", "1000"));
    f.c("texSend").set_text(read(f, "texSendText", kExampleSendText));
    f.c("texSpreadSendCycle").set_text(read(f, "texSpreadSendCycle", "1000"));
    bool auto_open = false;
    // Unreadable text leaves the check box as it was, instead of applying a default.
    if (parse_boolean(read(f, "DebugAutoOpenPort", "0"), auto_open)) {
        f.c("che_AutoOpenPort").set_value(auto_open ? 1 : 0);
    }
    for (int i = 0; i < kPresetStrings; ++i) {
        int value = 0;
        // A number that the check box refuses is treated like unreadable text and clears it.
        if (!parse_number(read(f, QStringLiteral("cheSpreadHex_%1").arg(i), "0"), value) ||
            !f.c("cheSpreadHex", i).set_value(value)) {
            f.c("cheSpreadHex", i).set_value(0);
        }
    }
    for (int i = 0; i < kPresetStrings; ++i) {
        f.c("texSpreadSend", i).set_text(read(f, QStringLiteral("texSpreadSend_%1").arg(i), ""));
    }
}

void save_COM_tool_settings(Form& f) {
    save_formats(f, kComToolFormatKeys);
    write(f, "DebugAutoOpenPort", QString::number(f.c("che_AutoOpenPort").value()));
    write(f, "optHexSend_0", bool_text(f.c("optHexSend", 0).value() != 0));
    write(f, "optHexSend_1", bool_text(f.c("optHexSend", 1).value() != 0));
    write(f, "texSendCycle", f.c("texSendCycle").text());
    write(f, "texSendText", f.c("texSend").text());
    write(f, "texSpreadSendCycle", f.c("texSpreadSendCycle").text());
    for (int i = 0; i < kPresetStrings; ++i) {
        write(f, QStringLiteral("cheSpreadHex_%1").arg(i),
              QString::number(f.c("cheSpreadHex", i).value()));
    }
    for (int i = 0; i < kPresetStrings; ++i) {
        write(f, QStringLiteral("texSpreadSend_%1").arg(i), f.c("texSpreadSend", i).text());
    }
}

// Returns at once while start-up is still running, so controls that are not loaded yet are never
// saved over the stored values.
void deferred_save(Form& f) {
    // Start-up arms the save for its end (a message box it opens runs
    // timers): controls not loaded yet would overwrite what is stored.
    if (!f.shell.loaded) return;
    save_settings(f);
    f.c("opt_485_pin", 0).fire(platform::Event::Click);
    f.c("opt_External_WDT", 0).fire(platform::Event::Click);
}

void arm_deferred_save(Form& f) {
    f.timers.Timer3.set_enabled(true);
}

// A successful sync clears the flag, so the next failure is logged again; repeated failures in a
// row log only the first.
bool write_settings(Form& f) {
    if (f.settings.sync()) {
        f.project.settings_failure_told = false;
        return true;
    }
    if (!f.project.settings_failure_told) {
        f.project.settings_failure_told = true;
        append_log(
            f, QStringLiteral("The settings can not be written to %1 (%2): the settings "
                              "changed meanwhile hold only until the program ends.")
                   .arg(QDir::toNativeSeparators(f.settings.real_file_path()), f.settings.error()));
    }
    return false;
}

void tell_unread_settings(Form& f) {
    // An empty reason means the file was read at start, and nothing is told.
    const QString why = f.settings.unread_at_start();
    if (why.isEmpty()) return;
    const QString text =
        QStringLiteral(
            "The settings file %1 can not be read (%2). The program starts with the "
            "default settings and writes nothing into that file until it is started "
            "again, so that the settings it holds are kept.")
            .arg(QDir::toNativeSeparators(f.settings.real_file_path()), why);
    append_log(f, text);
    f.dialogs.message(text);
}

// Syncs at once instead of arming Timer3, so the count reaches the file even if no deferred save
// follows.
void store_success_counter(Form& f) {
    write(f, "Write_OK_Count", f.c("txtWrite_OK_Count").text().trimmed());
    write_settings(f);
}

// The question is asked only when the counter's leading number is above 0: "12 done" asks, while
// "0" or an empty box skips the box. The counter is stored in every case, cleared or not.
void comClear_OK_Count_click(Form& f) {
    platform::Control& counter = f.c("txtWrite_OK_Count");
    // The number the text starts with, read as every box's number is.
    if (read_box_number(counter.text()).value > 0 &&
        f.dialogs.message("Do you want to clear the number of success programs to 0 (Y/N)?",
                          platform::Buttons::YesNo) == platform::Answer::Yes) {
        counter.set_text("0");
    }
    store_success_counter(f);
}

// The handlers capture the form by reference. Only the edit handlers here arm the save; Timer3's
// event is the only place the deferred save runs.
void wire_settings_events(Form& f) {
    using platform::Event;
    f.timers.Timer3.on_timer([&f] { deferred_save(f); });
    auto arm = [&f] { arm_deferred_save(f); };
    auto arm_on = [&](platform::Control& c, std::initializer_list<Event> events) {
        for (Event e : events) c.on(e, arm);
    };
    // An initializer_list of the four events, shared by every control that arms the save on all of
    // them.
    const auto all = {Event::Change, Event::Click, Event::GotFocus, Event::LostFocus};
    arm_on(f.c("combCommPort"), all);
    arm_on(f.c("cobBaudMin"), {Event::Click});
    arm_on(f.c("comDalay_ReDownLoad"), {Event::Click, Event::LostFocus});
    for (const FormatKey& k : kUserCodeKeys) arm_on(f.c(k.control), all);
    for (const FormatKey& k : kDemoKeys) arm_on(f.c(k.control), all);
    for (const FormatKey& k : kComToolFormatKeys) arm_on(f.c(k.control), {Event::Click});
    for (int i = 0; i < kPresetStrings; ++i) arm_on(f.c("cheSpreadHex", i), {Event::Click});
    arm_on(f.c("che_AutoOpenPort"), {Event::Click});
    f.c("comClear_OK_Count").on(Event::Click, [&f] { comClear_OK_Count_click(f); });
}

}  // namespace vrq
