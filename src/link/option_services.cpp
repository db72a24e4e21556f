#include "link/option_services.h"

#include "shell/form.h"

namespace vrq {

int set_fquency_CA(const Form& f) {
    const QString& rate = f.link.current_baud;
    if (rate == QLatin1String("115200")) return 2101;
    if (rate == QLatin1String("57600")) return 2080;
    if (rate == QLatin1String("38400")) return 2075;
    if (rate == QLatin1String("28800")) return 2072;
    if (rate == QLatin1String("19200")) return 2070;
    if (rate == QLatin1String("14400") || rate == QLatin1String("9600")) return 2068;
    if (rate == QLatin1String("4800")) return 2066;
    if (rate == QLatin1String("2400")) return 2063;
    return 2061;
}

void encode_options(Form&) {}

int encoded_option_byte(const Form&, int) {
    return 0;
}

void decode_option_states(Form&) {}

bool chip_option_state_on(const Form&, const QString&) {
    return false;
}

bool enable_disp_RC_frequency(Form&, int) {
    return false;
}

void report_factory_RC_frequency(Form&, int) {}

void adjust_RC_frequency(Form&, int) {}

void build_RC_setting_frame(Form&, Bytes& frame, int) {
    frame.clear();
}

}  // namespace vrq
