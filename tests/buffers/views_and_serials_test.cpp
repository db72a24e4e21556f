// The hex views, Save File and the serial-number fields through the window.

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QWheelEvent>

#include "buffers_fixture.h"
#include "platform/dialogs.h"
#include "shell/lifecycle.h"
#include "support/serial_number_texts.h"

namespace vrq {
namespace {

class HexViews : public BuffersForm {
  protected:
    void SetUp() override {
        BuffersForm::SetUp();
        FileBuffer& b = f().buffers.code_file;
        const std::uint8_t line[16] = {0x02, 0x00, 0x03, 0x75, 0x81, 0x07, 0x12, 0x00,
                                       0x0B, 0x80, 0xFE, 0x22, 0x5C, 0x00, 0x00, 0x00};
        std::copy(line, line + 16, b.data.begin() + 0x10);
        c("vscFile", 0).set_value(0);
        vscFile_Change(f(), 0);
    }

    platform::Control& view() { return c("txtBuffer2"); }
    // The position of the high digit of a byte drawn on the line of `line_address`.
    int digit(int line_address, int k) {
        const QString head = QStringLiteral(" %1   ").arg(line_address, 6, 16, QLatin1Char('0'));
        return static_cast<int>(view().text().indexOf(head.toUpper())) + 10 + 3 * k;
    }
    void type(char key) {
        int k = key;
        hex_edit_key_press(f(), k, f().buffers.code_file);
        EXPECT_EQ(k, 0);  // the locked view never takes the key itself
    }
};

TEST_F(HexViews, LinesShowAddressAndBytesAndTheHeldLength) {
    const QString text = view().text();
    EXPECT_TRUE(text.startsWith("\r\n\r\n 000000   00 00 "));
    EXPECT_TRUE(
        text.contains("\r\n 000010   02 00 03 75 81 07 12 00 0B 80 FE 22 5C 00 00 00 \r\n"));
    // The box's height decides the lines: the design height gives 18.
    const int lines = static_cast<int>(text.count("\r\n")) - 2;
    EXPECT_EQ(lines, qRound(c("txtBuffer").height() / 194.0));
    EXPECT_EQ(c("txt_length").text(), "400");  // held range 0 to 3FF
}

// Each column number of the header stands over its bytes, whatever pixels
// the font gives a character, and "Address" over the address field.
TEST_F(HexViews, HeaderStandsOverTheColumnsItNames) {
    f().window.show();
    QCoreApplication::processEvents();
    auto* lines = static_cast<QPlainTextEdit*>(view().widget());
    const QString text = lines->toPlainText();
    const int line = static_cast<int>(text.indexOf(" 000010   "));
    ASSERT_GE(line, 0);
    // Where the caret stands before a character: the middle of its rectangle,
    // in the window's pixels.
    auto line_x = [&](int pos) {
        QTextCursor cursor(lines->document());
        cursor.setPosition(pos);
        const QRectF caret = lines->cursorRect(cursor);
        return lines->viewport()->mapTo(&f().window, QPointF(caret.center().x(), 0)).x();
    };
    auto header_x = [&](int index, int pos) {
        auto* header = static_cast<QLineEdit*>(c("txtBufferAddress", index).widget());
        header->setCursorPosition(pos);
        const QRectF caret = header->inputMethodQuery(Qt::ImCursorRectangle).toRectF();
        return header->mapTo(&f().window, QPointF(caret.center().x(), 0)).x();
    };
    ASSERT_EQ(c("txtBufferAddress", 1).text().mid(1, 2), "00");
    for (int column : {0, 7, 15}) {
        SCOPED_TRACE(column);
        EXPECT_NEAR(header_x(1, 1 + 3 * column), line_x(line + 10 + 3 * column), 1);
    }
    EXPECT_NEAR(header_x(0, 0), line_x(line), 1);
    EXPECT_LE(c("txtBufferAddress", 0).widget()->geometry().right(),
              c("txtBufferAddress", 1).widget()->x())
        << "the two header boxes do not overlap";
}

TEST_F(HexViews, PagingStopsAtTheEnds) {
    platform::Control& bar = c("vscFile", 0);
    ASSERT_EQ(bar.maximum(), 64);
    bar.set_value(10);
    hex_view_key_down(f(), 33, 0, f().buffers.code_file);  // PageUp below 16: nothing moves
    EXPECT_EQ(bar.value(), 10);
    hex_view_key_down(f(), 34, 0, f().buffers.code_file);
    EXPECT_EQ(bar.value(), 26);
    EXPECT_TRUE(view().text().startsWith("\r\n\r\n 0001A0   "));
    bar.set_value(50);
    hex_view_key_down(f(), 34, 0, f().buffers.code_file);  // within 16 of the maximum
    EXPECT_EQ(bar.value(), 50);
    view().set_sel_start(1);  // on the empty top lines
    hex_view_key_down(f(), 38, 0, f().buffers.code_file);
    EXPECT_EQ(bar.value(), 49);
}

// The first address the view shows, as its first line writes it.
QString first_line(platform::Control& view) {
    return view.text().mid(4, 10);
}

// A load shows the buffer from its first line, and the bar stands where the
// view does, so an arrow moves the view one line from what it shows: also
// after a model change has emptied the buffer and drawn it from address 0.
TEST_F(HexViews, TheViewAndItsBarStartAtTheTopAfterALoadAndAReset) {
    select_model("VRQ48N474");  // code 0 to 3FF
    ASSERT_EQ(load_file_into_buffer(f(), data_path("blink.ihx"), f().buffers.code_file),
              LoadResult::Loaded);
    auto* bar = static_cast<QScrollBar*>(c("vscFile", 0).widget());
    EXPECT_EQ(bar->maximum(), 28);  // (511 - 0) \ 16 - 3: a load holds at least 512 bytes
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(first_line(view()), " 000000   ");
    EXPECT_EQ(view().text().count("\r\n") - 2, qRound(c("txtBuffer").height() / 194.0))
        << "as many lines as the box holds";
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);  // the down arrow
    EXPECT_EQ(first_line(view()), " 000010   ");
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(first_line(view()), " 000000   ");

    bar->setValue(20);
    ASSERT_TRUE(apply_model(f(), "VRQ48N474"));
    EXPECT_EQ(first_line(view()), " 000000   ");
    EXPECT_EQ(bar->value(), 0);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(first_line(view()), " 000010   ");
}

// A wheel turn over a view moves its bar as a turn over the bar itself does;
// the text never scrolls inside its box, away from the header above it.
TEST_F(HexViews, TheWheelOverAViewMovesItsBar) {
    f().window.show();  // the boxes' own sizes decide whether their text could scroll
    QCoreApplication::processEvents();
    for (const int index : {0, 1}) {
        platform::Control& shown = c(index == 0 ? "txtBuffer2" : "tetDataFlash2");
        SCOPED_TRACE(shown.full_name().toStdString());
        auto* box = static_cast<QPlainTextEdit*>(shown.widget());
        auto* bar = static_cast<QScrollBar*>(c("vscFile", index).widget());
        ASSERT_EQ(bar->value(), 0);
        auto turn = [&](int notches) {
            const QPointF at(20, 20);
            QWheelEvent wheel(at, box->viewport()->mapToGlobal(at), QPoint(),
                              QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(box->viewport(), &wheel);
        };
        const int lines = QApplication::wheelScrollLines();
        turn(-1);  // towards the user: on down the buffer
        EXPECT_EQ(bar->value(), lines);
        EXPECT_EQ(first_line(shown),
                  QStringLiteral(" %1   ").arg(lines * 16, 6, 16, QLatin1Char('0')).toUpper());
        EXPECT_EQ(box->verticalScrollBar()->value(), 0);
        turn(2);  // a turn past the top stops there
        EXPECT_EQ(bar->value(), 0);
        EXPECT_EQ(first_line(shown), " 000000   ");
    }
}

// A view made taller after it was first shown (the window maximised) draws
// as many lines as it now holds, on from the line it showed. A field that
// comes into sight is highlighted, as a drawing at that size highlights it;
// a digit the user had selected stays selected instead.
TEST_F(HexViews, AViewMadeTallerDrawsTheLinesThatNowFit) {
    testsupport::tick_serial_field(f(), false, "2F4", "4", "305419896", "1", AutoIncrease::Hex);
    ASSERT_TRUE(f().buffers.code_auto_increase.valid) << messages().join("|").toStdString();
    f().window.show();
    QCoreApplication::processEvents();
    const QSize first_size = f().window.size();
    struct View {
        const char* drawing;
        const char* display;
        int first_line;
    };
    const View views[] = {{"txtBuffer", "txtBuffer2", 0x10}, {"txtDataFlash1", "tetDataFlash2", 0}};
    auto lines_fitting = [&](const View& v) { return qRound(c(v.drawing).height() / 194.0); };
    auto expect_all_lines_drawn = [&] {
        for (const View& v : views) {
            SCOPED_TRACE(v.display);
            const int fit = lines_fitting(v);
            ASSERT_GE(fit, 50);
            const QString text = c(v.display).text();
            EXPECT_EQ(text.count("\r\n") - 2, fit);
            const QString last = QStringLiteral(" %1   ")
                                     .arg(v.first_line + 16 * (fit - 1), 6, 16, QLatin1Char('0'))
                                     .toUpper();
            EXPECT_EQ(text.mid(4 + 60 * (fit - 1), 10), last);
            EXPECT_EQ(c(v.drawing).text(), text);
        }
    };
    auto enlarge = [&] {
        f().window.resize(1920, 1080);
        QCoreApplication::processEvents();
    };

    c("vscFile", 0).set_value(1);  // the code view from 000010 on
    for (const View& v : views) ASSERT_LT(lines_fitting(v), 40) << "the first size holds few";
    ASSERT_FALSE(view().text().contains(" 0002F0   ")) << "the field is out of sight";
    enlarge();
    expect_all_lines_drawn();
    EXPECT_EQ(view().text().mid(view().sel_start(), view().sel_length()), "12 34 56 78");

    f().window.resize(first_size);
    QCoreApplication::processEvents();
    c("vscFile", 0).set_value(0);
    c("vscFile", 0).set_value(1);
    const int selected = digit(0x10, 3);
    view().set_selection(selected, 1);
    enlarge();
    expect_all_lines_drawn();
    EXPECT_EQ(view().sel_start(), selected);
    EXPECT_EQ(view().sel_length(), 1);
}

TEST_F(HexViews, FieldIsHighlightedAcrossALineEnd) {
    // A 4-byte field whose last byte is 0x13: its anchor 0x0F ends the first line.
    c("texAuto_Increase", 0).set_text("13");
    c("texAuto_Increase", 1).set_text("4");
    c("texAuto_Increase", 2).set_text("1");
    c("optAuto_Increase", 0).set_value(-1);
    c("cheAuto_Increase").set_value(1);
    ASSERT_TRUE(f().buffers.code_auto_increase.valid) << messages().join("|").toStdString();
    EXPECT_EQ(f().buffers.code_auto_increase.sel_length, 23);
    EXPECT_EQ(view().sel_start(), 4 + 58);  // the CR LF ending the line of 0x00
    EXPECT_EQ(view().sel_length(), 23);
    EXPECT_EQ(view().text().mid(view().sel_start(), 23), "\r\n 000010   00 00 00 01");
    // The field was written into the buffer, over the bytes that stood there.
    EXPECT_EQ(f().buffers.code_file.data[0x13], 0x01);
}

TEST_F(HexViews, EditingAsksOnceThenWritesDigitByDigit) {
    f().buffers.file_loaded = true;
    const int high = digit(0x10, 12);  // the pair "5C" of byte 0x1C
    view().set_selection(high, 1);
    h.dialogs.answer(platform::Answer::Yes);
    type('a');
    EXPECT_EQ(messages(), QStringList{"Update the buffer ?"});
    EXPECT_EQ(h.dialogs.shown().back().buttons, platform::Buttons::YesNo);
    EXPECT_EQ(h.dialogs.shown().back().default_answer, platform::Answer::No);
    EXPECT_EQ(f().buffers.code_file.data[0x1C], 0xAC);
    EXPECT_EQ(view().text().mid(high, 2), "AC");
    EXPECT_EQ(view().sel_start(), high + 1);  // the low digit is next
    EXPECT_EQ(view().sel_length(), 1);
    type('D');
    EXPECT_EQ(f().buffers.code_file.data[0x1C], 0xAD);
    EXPECT_EQ(view().sel_start(), high + 3);  // on to the next byte's high digit
    EXPECT_EQ(messages().size(), 1);
    // The check sum follows every edit.
    EXPECT_EQ(f().buffers.code_file.check_sum, 0xAD - 0x5C);
    EXPECT_EQ(c("txtFileCheckSum").text(), "0000051H       ");
    EXPECT_TRUE(f().timers.Timer11.enabled());

    // 20 s without a digit: the next one asks again, and No changes nothing.
    f().timers.Timer11.fire();
    EXPECT_FALSE(f().buffers.buffer_edit_confirmed);
    view().set_selection(high, 1);
    type('0');
    EXPECT_EQ(messages().size(), 2);
    EXPECT_EQ(f().buffers.code_file.data[0x1C], 0xAD);
}

TEST_F(HexViews, EditsThatNameNoByteAreIgnored) {
    h.dialogs.answer(platform::Answer::Yes);
    view().set_selection(digit(0x10, 0), 1);
    type('1');  // nothing loaded yet
    EXPECT_EQ(messages(), (QStringList{"Update the buffer ?", " Please open code file."}));
    EXPECT_EQ(f().buffers.code_file.data[0x10], 0x02);

    f().buffers.file_loaded = true;
    f().buffers.buffer_edit_confirmed = true;
    h.dialogs.clear();
    type('g');  // not a hex digit
    const int address_digit = digit(0x10, 0) - 5;
    view().set_selection(address_digit, 1);
    type('7');  // a digit of the address column
    view().set_selection(digit(0x10, 0), 2);
    type('7');  // two characters
    EXPECT_EQ(f().buffers.code_file.data[0x10], 0x02);
    EXPECT_TRUE(messages().isEmpty());
}

// Keys as the window system delivers them to the view: the keys that would
// edit go to the in-place edit, every other key does what it does in any
// read-only text.
TEST_F(HexViews, OnlyTheKeysThatEditAreTakenFromTheView) {
    QWidget* box = view().widget();
    const auto press = [box](int key, Qt::KeyboardModifiers modifiers, const QString& text) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(box, &event);
    };
    const int first = digit(0x10, 0);
    const QString text = view().text();

    const struct {
        const char* label;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        int start;   // the caret's position after the key
        int length;  // the selection's length after it
    } moves[] = {
        {"Right", Qt::Key_Right, Qt::NoModifier, "", first + 1, 0},
        {"Left", Qt::Key_Left, Qt::NoModifier, "", first - 1, 0},
        {"Shift+Right", Qt::Key_Right, Qt::ShiftModifier, "", first, 1},
        {"Down", Qt::Key_Down, Qt::NoModifier, "", digit(0x20, 0), 0},
        {"Ctrl+A", Qt::Key_A, Qt::ControlModifier, QString(QChar(1)), 0,
         static_cast<int>(text.size())},
        {"Ctrl+A with a plain letter", Qt::Key_A, Qt::ControlModifier, "a", 0,
         static_cast<int>(text.size())},
    };
    for (const auto& m : moves) {
        view().set_selection(first, 0);
        press(m.key, m.modifiers, m.text);
        EXPECT_EQ(view().sel_start(), m.start) << m.label;
        EXPECT_EQ(view().sel_length(), m.length) << m.label;
    }
    EXPECT_EQ(view().text(), text);
    EXPECT_TRUE(messages().isEmpty()) << "no key above may ask to edit";

    // Ctrl+C copies the selection.
    QGuiApplication::clipboard()->clear();
    view().set_selection(first, 2);
    press(Qt::Key_C, Qt::ControlModifier, QString(QChar(3)));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "02");

    // A hex digit still edits the selected digit, and other characters are swallowed.
    f().buffers.file_loaded = true;
    f().buffers.buffer_edit_confirmed = true;
    view().set_selection(first, 1);
    press(Qt::Key_G, Qt::NoModifier, "g");
    EXPECT_EQ(view().text(), text);
    press(Qt::Key_9, Qt::NoModifier, "9");
    EXPECT_EQ(f().buffers.code_file.data[0x10], 0x92);
    EXPECT_EQ(view().text().mid(first, 2), "92");
}

TEST_F(HexViews, CaretSnapsToTheNextDigit) {
    view().set_selection(digit(0x10, 0) - 8, 0);  // on the address
    hex_view_snap_caret(f(), f().buffers.code_file);
    EXPECT_EQ(view().sel_start(), digit(0x10, 0));
    EXPECT_EQ(view().sel_length(), 1);
    view().set_selection(digit(0x00, 15) + 2, 0);  // behind the line's last byte
    hex_view_snap_caret(f(), f().buffers.code_file);
    EXPECT_EQ(view().sel_start(), digit(0x10, 0));
}

class SaveFile : public BuffersForm {
  protected:
    void SetUp() override {
        BuffersForm::SetUp();
        for (int a = 0; a < 0x10000; ++a) {
            f().buffers.code_file.data[a] = static_cast<std::uint8_t>(a * 7 + (a >> 8));
        }
    }
    QByteArray saved(const QString& start, const QString& length, const QString& path) {
        c("txt_Start_Address").set_text(start);
        c("txt_length").set_text(length);
        h.dialogs.choose_file(path);
        comStoreFile_Click(f());
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
};

TEST_F(SaveFile, WritesExactlyTheRange) {
    const QByteArray whole = saved("0", "400", dir.filePath("a.bin"));
    ASSERT_EQ(whole.size(), 1024);
    EXPECT_EQ(static_cast<std::uint8_t>(whole[0x3FF]), f().buffers.code_file.data[0x3FF]);
    EXPECT_EQ(saved("FFFF", "1", dir.filePath("b.bin")).size(), 1);
    EXPECT_EQ(saved("0", "10000", dir.filePath("c.bin")).size(), 65536);
    const QByteArray tail = saved("1ABCD", "2", dir.filePath("d.bin"));  // read as ABCD
    EXPECT_EQ(static_cast<std::uint8_t>(tail[0]), f().buffers.code_file.data[0xABCD]);

    const QString existing = file("old.bin", QByteArray(4096, 'x'));
    EXPECT_EQ(saved("10", "10", existing).size(), 16);
    const auto& dialog = h.dialogs.shown().back();
    EXPECT_EQ(dialog.request.title, "Save .bin file");
    EXPECT_EQ(dialog.request.filter, "(*.bin)|*.bin|All Files (*.*)|*.*");
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(SaveFile, RangeMessages) {
    struct Case {
        const char* start;
        const char* length;
        const char* message;
    };
    for (const Case& k : {Case{"0x10", "10", "The start address is too small."},
                          Case{"10H", "10", "The start address is too small."},
                          Case{"0", "", "The file size is too small."},
                          Case{"0", "   ", "The file size is too small."},
                          Case{"0", "10001", "The file size is too big."},
                          Case{"FFFF", "2", "The file size is too big."}}) {
        h.dialogs.clear();
        EXPECT_TRUE(saved(k.start, k.length, dir.filePath("no.bin")).isEmpty());
        EXPECT_EQ(messages(), QStringList{k.message}) << k.start << " " << k.length;
        EXPECT_EQ(h.dialogs.shown().size(), 1u);  // no save dialog
    }
}

TEST_F(SaveFile, AFailedWriteIsToldAndACancelDoesNothing) {
    const QString nowhere = dir.filePath("missing/folder/out.bin");
    EXPECT_TRUE(saved("0", "10", nowhere).isEmpty());
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].startsWith("Can not save the file:\r\n" + nowhere));

    h.dialogs.clear();
    c("txt_Start_Address").set_text("0");
    comStoreFile_Click(f());  // no file chosen
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(SaveFile, TheButtonNeedsBothBoxes) {
    c("txt_length").set_text("10");
    c("txt_Start_Address").set_text("");
    EXPECT_FALSE(c("comStoreFile").enabled());
    c("txt_Start_Address").set_text(" ");
    EXPECT_TRUE(c("comStoreFile").enabled());
}

class SerialNumbers : public BuffersForm {
  protected:
    // Sets a field's boxes and ticks its box.
    void tick_code(const char* address, const char* bytes, const char* next, const char* inc,
                   int format) {
        testsupport::tick_serial_field(f(), false, address, bytes, next, inc, format);
    }
    void tick_data(const char* address, const char* bytes, const char* next, const char* inc,
                   int format) {
        testsupport::tick_serial_field(f(), true, address, bytes, next, inc, format);
    }
    std::vector<std::uint8_t> code_bytes(int first, int count) {
        const auto& d = f().buffers.code_file.data;
        return {d.begin() + first, d.begin() + first + count};
    }
    QString stored(const char* key) { return f().settings.get("Auto_Increase", key, "?"); }
};

TEST_F(SerialNumbers, FreshSettingsShowTheDefaults) {
    EXPECT_EQ(c("texAuto_Increase", 0).text(), "FFFF");
    EXPECT_EQ(c("texAuto_Increase", 1).text(), "8");
    EXPECT_EQ(c("texAuto_Increase", 2).text(), "0000");
    EXPECT_EQ(c("texAuto_Increase", 3).text(), "1");
    EXPECT_NE(c("optData_Auto_Increase", 1).value(), 0);

    f().settings.put("Data_Auto_Increase", "numeral_system", "7");
    load_auto_increase_settings(f());
    EXPECT_NE(c("optData_Auto_Increase", 0).value(), 0);
}

TEST_F(SerialNumbers, TickingWritesTheValueAndStoresTheField) {
    tick_code("1fff", "4", "305419896", "1", AutoIncrease::Hex);
    EXPECT_TRUE(f().buffers.code_auto_increase.valid);
    EXPECT_EQ(code_bytes(0x1FFC, 4), (std::vector<std::uint8_t>{0x12, 0x34, 0x56, 0x78}));
    EXPECT_EQ(c("texAuto_Increase", 0).text(), "1FFF");
    EXPECT_FALSE(c("texAuto_Increase", 2).enabled());
    EXPECT_EQ(stored("address"), "1FFF");
    // Padded to the advance's width when ticked, which changes no byte.
    EXPECT_EQ(c("texAuto_Increase", 2).text(), "00305419896");
    EXPECT_EQ(stored("next_value"), "00305419896");
    EXPECT_EQ(stored("numeral_system"), "0");
    EXPECT_EQ(f().buffers.code_file.high_address,
              0x1FFF);  // the programmed range takes the field in

    c("cheAuto_Increase").set_value(0);
    EXPECT_FALSE(f().buffers.code_auto_increase.valid);
    EXPECT_TRUE(c("texAuto_Increase", 2).enabled());
    // Off, the field leaves the bytes it covered, not its number.
    EXPECT_EQ(code_bytes(0x1FFC, 4), (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST_F(SerialNumbers, APositionThatDoesNotFitIsRefusedAndStopsTheJob) {
    tick_code("FFFF", "8", "0000", "1", AutoIncrease::Decimal);  // beyond this model's code area
    EXPECT_EQ(messages(), QStringList{"The address of auto increament in the buffer is too big."});
    EXPECT_FALSE(f().buffers.code_auto_increase.valid);
    EXPECT_EQ(stored("address"), "?");  // nothing saved

    c("textMsg").set_text("");
    EXPECT_FALSE(auto_increase_before_job(f()));
    EXPECT_TRUE(c("textMsg").text().contains(testsupport::kCodeSerialNotWritten));
}

TEST_F(SerialNumbers, EveryChipGetsTheNextNumberAndItSurvivesARestart) {
    tick_code("2000", "2", "100", "5", AutoIncrease::Decimal);
    ASSERT_TRUE(auto_increase_before_job(f()));
    EXPECT_EQ(code_bytes(0x1FFF, 2), (std::vector<std::uint8_t>{0x01, 0x00}));
    ASSERT_TRUE(auto_increase_after_chip(f()));
    EXPECT_EQ(code_bytes(0x1FFF, 2), (std::vector<std::uint8_t>{0x01, 0x05}));
    ASSERT_TRUE(auto_increase_after_chip(f()));
    EXPECT_EQ(code_bytes(0x1FFF, 2), (std::vector<std::uint8_t>{0x01, 0x10}));
    ASSERT_TRUE(auto_increase_after_chip(f()));
    EXPECT_EQ(c("texAuto_Increase", 2).text(), "0115");
    EXPECT_TRUE(f().buffers.code_auto_increase.valid);
    EXPECT_EQ(stored("next_value"), "0115");

    h.form.reset();
    h.create();
    EXPECT_EQ(h.form->c("texAuto_Increase", 2).text(), "0115");
}

// After the last number a field holds, Next Value moves on as after every
// chip, to the number that does not fit: shown and stored, never written,
// and refused as any such value is until the field is widened.
TEST_F(SerialNumbers, ACounterAtCapacityShowsTheNumberThatNoLongerFitsAndStops) {
    const std::uint8_t own = f().buffers.code_file.data[0x100];
    tick_code("100", "1", "254", "1", AutoIncrease::Hex);
    ASSERT_TRUE(auto_increase_after_chip(f()));  // 255 still fits
    EXPECT_EQ(f().buffers.code_file.data[0x100], 0xFF);
    c("textMsg").set_text("");
    EXPECT_FALSE(auto_increase_after_chip(f()));  // 256 does not
    EXPECT_TRUE(c("textMsg").text().contains(
        "Auto increment (code file): the next serial number 256 can not be written (The number "
        "of bytes is too small.) Operation stopped."));
    EXPECT_EQ(c("texAuto_Increase", 2).text(), "256");
    EXPECT_EQ(stored("next_value"), "256");
    EXPECT_EQ(f().buffers.code_file.data[0x100], own) << "not the last chip's 255";
    EXPECT_TRUE(messages().isEmpty()) << messages().join("|").toStdString();

    // The next job refuses it as the tick does.
    c("textMsg").set_text("");
    EXPECT_FALSE(auto_increase_before_job(f()));
    EXPECT_EQ(messages(), QStringList{"The number of bytes is too small."});
    EXPECT_TRUE(c("textMsg").text().contains(testsupport::kCodeSerialNotWritten));

    // Widened, the field takes it.
    c("cheAuto_Increase").set_value(0);
    c("texAuto_Increase", 1).set_text("2");
    c("cheAuto_Increase").set_value(1);
    EXPECT_TRUE(auto_increase_before_job(f()));
    EXPECT_EQ(c("texAuto_Increase", 2).text(), "000256");
    EXPECT_EQ(code_bytes(0x0FF, 2), (std::vector<std::uint8_t>{0x01, 0x00}));
}

// A Decimal or ASCII counter whose next number needs more digits than the
// field holds stops the job as a HEX one does, instead of wrapping to zero,
// and so does a negative step that takes the count below 0.
TEST_F(SerialNumbers, DecimalAsciiAndNegativeStepsStopInsteadOfWrapping) {
    // A field that stops leaves the image's own bytes, not the last chip's number.
    const std::vector<std::uint8_t> own = f().buffers.code_file.data;
    tick_code("10", "1", "99", "1", AutoIncrease::Decimal);
    c("textMsg").set_text("");
    EXPECT_FALSE(auto_increase_after_chip(f()));
    EXPECT_TRUE(c("textMsg").text().contains(
        "Auto increment (code file): the next serial number 100 can not be written (The number "
        "of bytes is too small.) Operation stopped."))
        << c("textMsg").text().toStdString();
    EXPECT_EQ(c("texAuto_Increase", 2).text(), "100");
    EXPECT_EQ(f().buffers.code_file.data[0x10], own[0x10]);

    c("cheAuto_Increase").set_value(0);
    tick_code("20", "4", "12", "1", AutoIncrease::Ascii);
    // Padded when ticked: the first chip has the layout of every later one.
    EXPECT_EQ(c("texAuto_Increase", 2).text(), "0012");
    EXPECT_EQ(code_bytes(0x1D, 4), (std::vector<std::uint8_t>{0x30, 0x30, 0x31, 0x32}));
    ASSERT_TRUE(auto_increase_after_chip(f()));
    EXPECT_EQ(c("texAuto_Increase", 2).text(), "0013");
    EXPECT_EQ(code_bytes(0x1D, 4), (std::vector<std::uint8_t>{0x30, 0x30, 0x31, 0x33}));

    // Counting down, no number lies below 0: the count stops at the last
    // number, and says so.
    c("cheAuto_Increase").set_value(0);
    h.dialogs.clear();
    tick_code("30", "2", "3", "-2", AutoIncrease::Decimal);
    ASSERT_TRUE(messages().isEmpty()) << messages().join("|").toStdString();
    ASSERT_TRUE(auto_increase_after_chip(f()));
    EXPECT_EQ(code_bytes(0x2F, 2), (std::vector<std::uint8_t>{0x00, 0x01}));
    c("textMsg").set_text("");
    EXPECT_FALSE(auto_increase_after_chip(f()));
    EXPECT_TRUE(c("textMsg").text().contains(
        "Auto increment (code file): Next Value 0001 counted down by Inc. -2 gives no next "
        "serial number: there is none below 0. Operation stopped."))
        << c("textMsg").text().toStdString();
    EXPECT_EQ(c("texAuto_Increase", 2).text(), "0001");
    EXPECT_EQ(stored("next_value"), "0001");
    EXPECT_EQ(code_bytes(0x2F, 2), (std::vector<std::uint8_t>{own[0x2E], own[0x2F]}));
    EXPECT_TRUE(messages().isEmpty()) << messages().join("|").toStdString();
}

// The chip holds both numbers: a full code counter stops the job, but the
// EEPROM field still moves on, so its number reaches no second chip.
TEST_F(SerialNumbers, AFullCounterStopsTheJobAfterTheOtherFieldMovedOn) {
    tick_code("10", "1", "99", "1", AutoIncrease::Decimal);
    tick_data("3FF", "2", "42", "1", AutoIncrease::Decimal);
    ASSERT_TRUE(f().buffers.data_auto_increase.valid) << messages().join("|").toStdString();

    EXPECT_FALSE(auto_increase_after_chip(f()));
    EXPECT_TRUE(c("textMsg").text().contains("the next serial number 100 can not be written"));
    EXPECT_EQ(c("texAuto_Increase", 2).text(), "100");
    EXPECT_EQ(c("texData_Auto_Increase", 2).text(), "0043");
    EXPECT_EQ(f().buffers.EEPROM_file.data[0x3FF], 0x43);
    EXPECT_EQ(f().settings.get("Data_Auto_Increase", "next_value", "?"), "0043");
}

TEST_F(SerialNumbers, EEPROMFieldMarksItsBufferForProgramming) {
    tick_data("3FF", "2", "42", "1", AutoIncrease::Decimal);
    ASSERT_TRUE(f().buffers.data_auto_increase.valid) << messages().join("|").toStdString();
    EXPECT_TRUE(f().buffers.EEPROM_file.loaded);
    EXPECT_EQ(f().buffers.EEPROM_file.data[0x3FF], 0x42);
    EXPECT_EQ(f().settings.get("Data_Auto_Increase", "next_value", "?"), "0042");
}

// A file the user opens, with either button, switches both fields off; the
// program's own reload of the code file keeps both on, and the job writes
// the code field's number into the fresh image.
TEST_F(SerialNumbers, AnOpenByHandSwitchesBothFieldsOffAReloadKeepsThem) {
    const QString code = file("code.bin", QByteArray(0x1100, '\x5A'));
    const QString data = file("data.bin", QByteArray(0x400, '\xA5'));
    const auto tick_both = [this] {
        tick_code("1000", "2", "7", "1", AutoIncrease::Hex);
        tick_data("3FF", "2", "42", "1", AutoIncrease::Decimal);
        ASSERT_TRUE(f().buffers.code_auto_increase.valid) << messages().join("|").toStdString();
        ASSERT_TRUE(f().buffers.data_auto_increase.valid) << messages().join("|").toStdString();
    };
    const auto expect_both_off = [this](const char* button) {
        EXPECT_EQ(c("cheAuto_Increase").value(), 0) << button;
        EXPECT_EQ(c("cheData_Auto_Increase").value(), 0) << button;
        EXPECT_FALSE(f().buffers.code_auto_increase.valid) << button;
        EXPECT_FALSE(f().buffers.data_auto_increase.valid) << button;
        EXPECT_TRUE(c("texAuto_Increase", 0).enabled()) << button;
        EXPECT_TRUE(c("texData_Auto_Increase", 0).enabled()) << button;
    };
    h.dialogs.choose_file(code);
    testsupport::press(f(), "comLoadFile");
    h.dialogs.choose_file(data);
    testsupport::press(f(), "comLoadDataFile");
    tick_both();
    EXPECT_EQ(code_bytes(0x0FFF, 2), (std::vector<std::uint8_t>{0x00, 0x07}));
    EXPECT_EQ(f().buffers.EEPROM_file.data[0x3FF], 0x42);

    ASSERT_TRUE(reload_code_file(f()));
    EXPECT_EQ(c("cheAuto_Increase").value(), 1);
    EXPECT_EQ(c("cheData_Auto_Increase").value(), 1);
    EXPECT_FALSE(c("texAuto_Increase", 0).enabled());
    // The fresh image holds the file's bytes until the job writes the number.
    EXPECT_FALSE(f().buffers.code_auto_increase.valid);
    EXPECT_EQ(code_bytes(0x0FFF, 2), (std::vector<std::uint8_t>{0x5A, 0x5A}));
    // The EEPROM buffer was not reloaded: its number stands.
    EXPECT_TRUE(f().buffers.data_auto_increase.valid);
    EXPECT_EQ(f().buffers.EEPROM_file.data[0x3FF], 0x42);
    EXPECT_TRUE(auto_increase_before_job(f()));
    EXPECT_EQ(code_bytes(0x0FFF, 2), (std::vector<std::uint8_t>{0x00, 0x07}));
    EXPECT_TRUE(messages().isEmpty()) << messages().join("|").toStdString();

    h.dialogs.choose_file(code);
    testsupport::press(f(), "comLoadFile");
    expect_both_off("comLoadFile");
    EXPECT_EQ(code_bytes(0x0FFF, 2), (std::vector<std::uint8_t>{0x5A, 0x5A}));

    tick_both();
    h.dialogs.choose_file(data);
    testsupport::press(f(), "comLoadDataFile");
    expect_both_off("comLoadDataFile");
}

}  // namespace
}  // namespace vrq
