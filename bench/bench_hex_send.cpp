// Reading the COM Tool's hex send text: a full send of 4097 items as typed,
// and items with 2000 blanks after each in 1 and 8 million characters. Reports
// the quickest of a few reads and the characters read a second.
//
// Read in one pass, the longer text takes about eight times as long; a reader
// that copies the rest after each item takes about sixty-four times as long
// (seconds for the longer text).

#include <QElapsedTimer>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <limits>

#include "terminal/hex_send_text.h"

namespace {

struct Case {
    const char* name;
    QString text;
    std::size_t items;
};

QString spaced(int items) {
    return QString("AB" + QString(2000, ' ')).repeated(items);
}

// The quickest of `runs` reads: a busy machine only ever slows a read down.
// -1 when a read gives other than the case's items.
qint64 quickest_ns(const Case& c, int runs) {
    qint64 best = std::numeric_limits<qint64>::max();
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        const vrq::HexSendText parsed = vrq::parse_hex_send_text(c.text);
        const qint64 ns = clock.nsecsElapsed();
        if (parsed.status != vrq::HexSendText::Ok || parsed.bytes.size() != c.items) return -1;
        best = std::min(best, ns);
    }
    return best;
}

}  // namespace

int main() {
    const Case cases[] = {
        {"4097 items \"AB \" (12 K characters)", QString("AB ").repeated(4097), 4097},
        {"512 items, 2000 blanks after each (1 M characters)", spaced(512), 512},
        {"4096 items, 2000 blanks after each (8 M characters)", spaced(4096), 4096},
    };
    std::printf("%-52s %12s %14s\n", "", "ms/read", "M chars/s");
    qint64 ns[3] = {};
    for (int i = 0; i < 3; ++i) {
        ns[i] = quickest_ns(cases[i], 10);
        if (ns[i] < 0) {
            std::fprintf(stderr, "%s: read wrongly\n", cases[i].name);
            return 1;
        }
        std::printf("%-52s %12.3f %14.1f\n", cases[i].name, ns[i] / 1e6,
                    ns[i] > 0 ? (cases[i].text.size() / 1e6) / (ns[i] / 1e9) : 0.0);
    }
    std::printf(
        "\n8 M over 1 M characters: %.1f (one pass: about 8; a copy of the rest each item: 64)\n",
        ns[1] > 0 ? static_cast<double>(ns[2]) / ns[1] : 0.0);
    return 0;
}
