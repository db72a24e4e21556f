// The INI text of the settings file read and written in memory: what it
// reads is what QSettings reads of the same bytes, what it writes is what
// QSettings writes of the same values, and a change of one key keeps every
// other byte.
#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <iterator>
#include <map>
#include <random>

#include "platform/ini_text.h"

using platform::IniText;

namespace {

using Values = std::map<QString, QString>;

// A key QSettings can look up as it lists it (no empty part of a path).
bool plain_key(const QString& key) {
    return !key.isEmpty() && !key.startsWith('/') && !key.endsWith('/') && !key.contains("//");
}

Values plain(const Values& values) {
    Values out;
    for (const auto& [key, value] : values)
        if (plain_key(key)) out[key] = value;
    return out;
}

// QSettings of its own, each on a file name of its own (it keeps what it
// read of a name for the whole process).
class QtIni {
  public:
    // The values QSettings reads of `bytes`, as texts (a list joined by
    // commas, as the settings store always read them).
    Values read(const QByteArray& bytes) {
        const QString name = next_name();
        QFile file(name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        const QSettings ini(name, QSettings::IniFormat);
        Values out;
        for (const QString& key : ini.allKeys()) {
            if (!plain_key(key)) continue;
            const QVariant value = ini.value(key);
            out[key] = value.userType() == QMetaType::QStringList ? value.toStringList().join(',')
                                                                  : value.toString();
        }
        return out;
    }
    // The bytes QSettings writes of `values`, on a new file.
    QByteArray write(const Values& values) {
        const QString name = next_name();
        {
            QSettings ini(name, QSettings::IniFormat);
            for (const auto& [key, value] : values) ini.setValue(key, value);
        }
        QFile file(name);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

  private:
    QString next_name() { return dir_.filePath(QString::number(++count_) + ".ini"); }
    QTemporaryDir dir_;
    int count_ = 0;
};

std::string shown(const QByteArray& bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F && c != '\\') {
            out += c;
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", u);
            out += code;
        }
    }
    return out;
}

}  // namespace

// Inputs a hand edit, another program or a damaged disk leaves.
TEST(IniText, ReadsOddTextsAsQSettingsDoes) {
    const QByteArray inputs[] = {
        // Escapes, quotes and lists.
        "[S]\na=\\x41\\x4g\\101\\q\\\nb=1\nc=\\u0041\nd=a\\\n b\ne=x ; comment\n",
        "[S]\nf=\"a;b\"\ng=\"a\nb\"\nh=  sp  \ni=x,\nk=,\nl=\"  q  \" , r\nm=a  \\",
        "[S]\na=\\0\\x0\\0001\nb=\\x1F600\nc=\\xD800\nd=\\x10000\ne=a\\\r\nb\nf=\\x",
        "[S]\na=1;c\nb=\"x;y\" ;c\nc=\"un\nd=2\ne=\\\"q\n",
        "[S]\na=x, y ,z\nb=\"x, y\"\nc=\\t\\\"\\\\\\?\\'\\a\\b\\f\\v\\r\\n\nd=\"\"\ne=\" \"",
        // Values of QSettings' own forms.
        "[S]\nc=@ByteArray(abc)\nd=@String(ab)\ne=@Invalid()\nf=@@x\ni=@x\nj=@String(a\n"
        "k=@@a,@@b\nl=\"@@,x\"",
        // Keys and sections.
        "[S]\n k%20y = v\nk%U4E2D=1\nk%zz=2\nk%=3\nk%U12=4\n[s%2Fx]\ny=1\n[ General ]\ng=1\n"
        "[%general]\nh=1\n[bad\nz=1\n;c\n  ;c2\nnoeq\n",
        "\xef\xbb\xbf[S]\na=1\n[S]\nb=2\na=3\n\r\n[T]\r\nx=\xff\xfe\x80ok\n",
        "top=1\n[S]\nk\xc3\xa9=1\nk%E9=2\n[Z%U4E2D]\n%U5B89%U5168=0\n[s]\na=lower\n",
        // Unicode, a lone surrogate, a NUL after a comma.
        "[S]\nd=\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\nnote=\xed\xa0\x80\nx=a,\x00\x00\x00\n",
        QByteArray("[Ports]\nCOM7=/dev/pts/3\n[S]\nx=a,\0\0", 34),
        "\x01\x02garbage[[[\n=\n[Settings\nMainWidth\n\xff\xfe",
        "",
    };
    QtIni qt;
    for (const QByteArray& input : inputs) {
        SCOPED_TRACE(shown(input));
        EXPECT_EQ(plain(IniText(input).values()), qt.read(input));
    }
}

// Random texts of the pieces that matter to the reader, against QSettings.
TEST(IniText, ReadsRandomTextsAsQSettingsDoes) {
    const char* pieces[] = {
        "[S]",        "[T]",
        "[%General]", "[General]",
        "\n",         "\r\n",
        "\r",         "=",
        "==",         "\"",
        "\\",         ",",
        ";",          " ",
        "\t",         "a",
        "K",          "%",
        "%2",         "%U4E2D",
        "\\x4",       "1",
        "@",          "@@",
        "\xc3\xa9",   "\xed\xa0\x80",
        "\xff",       "x=y",
        "\\n",        "]",
        "[",          "0",
    };
    std::mt19937 random(67);
    std::uniform_int_distribution<int> piece(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(1, 30);
    QtIni qt;
    for (int n = 0; n < 1500; ++n) {
        QByteArray input;
        for (int i = length(random); i > 0; --i) input += pieces[piece(random)];
        SCOPED_TRACE(shown(input));
        ASSERT_EQ(plain(IniText(input).values()), qt.read(input));
    }
}

// Values put one at a time into an empty text give, byte for byte, the file
// QSettings writes of them all; and QSettings reads them back.
TEST(IniText, WritesWhatQSettingsWrites) {
    const QString sections[] = {"Settings",
                                "Auto_Increase",
                                "Data_Auto_Increase",
                                "Ports",
                                "General",
                                "a b",
                                QString::fromUtf8("\xe4\xb8\xad")};
    const QString keys[] = {"next_value",
                            "Length",
                            "COM7",
                            "a",
                            "A",
                            "k ey%",
                            "x/y",
                            QString::fromUtf8("k\xc3\xa9"),
                            QString::fromUtf8("\xe5\xae\x89")};
    const QString values[] = {
        "",
        " ",
        "0042",
        " lead",
        "trail ",
        "5A,A5, 01",
        "q\"uo\\te;=",
        "@at",
        "@@twice",
        "tab\there",
        "\x7f\x01"
        "f",
        "a\r\nb",
        QString::fromUtf8("\xc3\xa9\xf0\x9f\x98\x80"),
        QString::fromLatin1("nul\0"
                            "1z",
                            6),
        QString::fromLatin1("@\0", 2),
        "x=y",
        "--",
        "decimal 100-102 498 1000-1045/5",
        "!#$%&'()*+-./:<>?@[]^_`{|}~",
    };
    std::mt19937 random(68);
    const auto pick = [&random](const auto& from) {
        return from[std::uniform_int_distribution<int>(0, std::size(from) - 1)(random)];
    };
    QtIni qt;
    for (int round = 0; round < 30; ++round) {
        IniText text;
        IniText at_once;
        IniText::Changes changes;
        Values put;
        for (int n = 0; n < 12; ++n) {
            const QString section = pick(sections);
            const QString key = pick(keys);
            const QString value = pick(values);
            ASSERT_TRUE(text.set(section, key, value));
            put[section + '/' + key] = value;
            changes[{section, key}] = value;
        }
        // All of them in one change, too: half into the text, half at once.
        auto half = changes.begin();
        std::advance(half, changes.size() / 2);
        for (auto c = changes.begin(); c != half; ++c)
            at_once.set(c->first.first, c->first.second, c->second);
        ASSERT_TRUE(at_once.set(IniText::Changes(half, changes.end())));
        SCOPED_TRACE(shown(text.bytes()));
        ASSERT_EQ(text.bytes(), qt.write(put));
        ASSERT_EQ(at_once.bytes(), text.bytes());
        ASSERT_EQ(qt.read(text.bytes()), put);
        ASSERT_EQ(text.values(), put);
    }
}

// A change of one key writes its line alone: every other byte stays,
// lines that are no INI, that no program reads back alike, or that lie in
// an order of their own.
TEST(IniText, AChangeKeepsEveryOtherByte) {
    const struct {
        const char* label;
        QByteArray before;
        const char* section;
        const char* key;
        const char* value;
        QByteArray after;
    } cases[] = {
        {"a line changed in place", "[S]\nz=1\na=old ; note\n  b=2\n", "S", "a", "new",
         "[S]\nz=1\na=new ; note\n  b=2\n"},
        // None left behind for a reader of the first of them.
        {"every line of a key that is there twice", "[S]\na=1 ; first\n[T]\nx=1\n[S]\na=2\n", "S",
         "a", "3", "[S]\na=3 ; first\n[T]\nx=1\n[S]\na=3\n"},
        {"a lone surrogate and a NUL kept",
         QByteArray("[N]\nnote=\\xd800\nx=a,") + '\0' + "\n[S]\nb=1\n", "S", "a", "0",
         QByteArray("[N]\nnote=\\xd800\nx=a,") + '\0' + "\n[S]\na=0\nb=1\n"},
        {"a key after the last by name", "[S]\r\na=1 ; c\r\n[T]\r\n", "S", "b", "2",
         "[S]\r\na=1 ; c\r\nb=2\n[T]\r\n"},
        {"a key before an indented one", "[S]\n  c=3\n", "S", "b", "2", "[S]\nb=2\n  c=3\n"},
        {"a key in an empty section at the end: the open last line ended first", "[S]", "S", "a",
         "1", "[S]\na=1\n"},
        {"a key after a last line with no line end", "[S]\r\nb=1", "S", "c", "2",
         "[S]\r\nb=1\nc=2\n"},
        {"a section between two", "[A]\na=1\n\n[C]\nc=1\n", "B", "b", "2",
         "[A]\na=1\n\n[B]\nb=2\n\n[C]\nc=1\n"},
        {"a section after garbage with no line end", "x\xff[", "S", "a", "1",
         "x\xff[\n\n[S]\na=1\n"},
        {"a section into an empty file", "", "S", "a", "1", "[S]\na=1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        IniText text(c.before);
        EXPECT_TRUE(text.set(c.section, c.key, c.value));
        EXPECT_EQ(shown(text.bytes()), shown(c.after));
        EXPECT_EQ(text.values().at(QString(c.section) + '/' + c.key), c.value);
    }
}

// A key named more than once (twice in its section, or in a section whose
// heading comes twice) gives every value, in the text's order; the values
// keep reading the last, as QSettings does.
TEST(IniText, EveryValueOfAKeyNamedTwiceIsRead) {
    const IniText text("[S]\na=1\nb=x\n[T]\na=9\n[S]\na=2\n[S]\na=\"3\"\n");
    EXPECT_EQ(text.values_of("S", "a"), (std::vector<QString>{"1", "2", "3"}));
    EXPECT_EQ(text.values_of("S", "b"), std::vector<QString>{"x"});
    EXPECT_EQ(text.values_of("T", "a"), std::vector<QString>{"9"});
    EXPECT_TRUE(text.values_of("S", "c").empty());
    EXPECT_EQ(text.values().at("S/a"), "3");
}
